#pragma once

#include "client/Scheduler.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>

#include <memory>
#include <utility>

#include <QFileDialog>
#include <QMenu>
class QVBoxLayout;

namespace nolvar {

class ActionCard;
class AnalysisView;
class AppModel;
class EntryDialogs;
class EntryModel;
class EntryVoices;
class FreeText;
class IconButton;
class JSON;
class Section;
class MButton;
class TranscriptToggle;
class PointsEditor;
class RowSurfaceFlat;
class TranscriptLines;
class VoiceNaming;

// The page of one Brain entry: the toolbar, the header, the title, the picture, the summary and its
// analysis sections, the transcript, the entries kept with it and the related ones, in that order and each
// only when it has something to show. It is rebuilt from the model's reply after every load; the quote
// jump scrolls to the lit transcript line. A failed load shows its sentence and the way back to the Brain.
class EntryPage : public QScrollArea {
    Q_OBJECT
public:
    EntryPage(AppModel& app, const QString& id, std::shared_ptr<Scheduler> clock = Scheduler::system(),
              QWidget* parent = nullptr);
    ~EntryPage() override;

    static constexpr int maxColumnWidth = 760;

    EntryModel* model() const { return m_model; }
    EntryDialogs* dialogs() const { return m_dialogs; }
    // The desktop's own save dialog (the portal where there is one); off, Qt's dialog (tests).
    void setNativeSaveDialog(bool native) { m_nativeSave = native; }
    QFileDialog* saveDialog() const { return m_saveDialog; }

    // What shows now, for tests.
    QWidget* column() const { return m_column; }
    QStringList sectionTitles() const;
    MButton* backButton() const { return m_back; }
    MButton* shareButton() const { return m_share; }
    IconButton* exportButton() const { return m_export; }
    IconButton* moreButton() const { return m_more; }
    QMenu* moreMenu() const { return m_menu; }
    FreeText* titleText() const { return m_title; }
    FreeText* summaryText() const { return m_summary; }
    PointsEditor* decisions() const { return m_decisions; }
    PointsEditor* actionPoints() const { return m_actions; }
    EntryVoices* voices() const { return m_voices; }
    TranscriptToggle* transcriptToggle() const { return m_toggle; }
    TranscriptLines* transcriptLines() const { return m_lines; }
    MButton* cardsButton() const { return m_cardsButton; }
    // The follow-up cards shown now, in the service's order.
    QList<ActionCard*> followUpCards() const;
    MButton* failureButton() const { return m_failureBack; }
    QList<RowSurfaceFlat*> keptRows() const { return m_keptRows; }
    QList<RowSurfaceFlat*> relatedRows() const { return m_relatedRows; }
    // Opens the More menu as a click on its button does.
    void openMoreMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void rebuild();
    // While a rebuild waits for an edit to end, the other blocks follow the entry as saved.
    void followSaved();
    bool typingInside() const;
    // The analysis as this build shows it; null when it shows none.
    AnalysisView* shownAnalysis() const;
    // Gives the keys to `control`, shown by then, when the page itself still holds them.
    void takeKeys(QWidget* control);
    void clear();
    QWidget* toolbar();
    QWidget* header();
    QWidget* pictureBlock();
    QWidget* summaryBlock();
    void addAnalysisSections();
    QWidget* followUpContent();
    QWidget* transcriptBlock();
    QWidget* keptRow(const JSON& item);
    QWidget* relatedRow(const JSON& item);
    void add(QWidget* block, int spaceAfter);
    void addSection(const QString& title, QWidget* content, int overhang = 0);
    void keepCardViews();
    void dropStaleCardViews();
    void followLit();
    void followTranscript();
    void offerExport();

    AppModel& m_app;
    EntryModel* m_model;
    EntryDialogs* m_dialogs;
    VoiceNaming* m_naming;
    QWidget* m_column;
    QVBoxLayout* m_blocks;
    QVariantAnimation m_scroll;
    bool m_nativeSave = true;
    bool m_rebuildLater = false;
    // A rebuild asked for while a mouse button was down, made once it is released.
    bool m_rebuildOnRelease = false;
    // A build has shown controls: from then on the keys stay wherever the page holds them.
    bool m_hadControls = false;
    // The key of the text the page holds the keys for while it is built again: what is typed meanwhile
    // waits for that text's editor.
    QString m_keysFor;
    QMetaObject::Connection m_focusWatch;
    QPointer<QFileDialog> m_saveDialog;
    QPointer<QMenu> m_menu;

    MButton* m_back = nullptr;
    MButton* m_share = nullptr;
    IconButton* m_export = nullptr;
    IconButton* m_more = nullptr;
    FreeText* m_title = nullptr;
    FreeText* m_summary = nullptr;
    PointsEditor* m_decisions = nullptr;
    PointsEditor* m_actions = nullptr;
    EntryVoices* m_voices = nullptr;
    TranscriptToggle* m_toggle = nullptr;
    TranscriptLines* m_lines = nullptr;
    MButton* m_cardsButton = nullptr;
    MButton* m_failureBack = nullptr;
    QList<RowSurfaceFlat*> m_keptRows;
    QList<RowSurfaceFlat*> m_relatedRows;
    QList<Section*> m_sections;
    // The follow-up cards live across rebuilds, keyed by card id, so that a decision under way, its
    // edits and its settled face outlast a reload of the entry; between two layouts they wait here.
    QHash<QString, QPointer<ActionCard>> m_cardViews;
    QWidget* m_cardShelf = nullptr;
    // The cards asked for by the button: their number is told as they show, and the keys the button had
    // go to the first.
    bool m_cardsAsked = false;
    bool m_keysToCards = false;
    // Where the analysis was clicked or selected when its edit was asked for, in its text as written.
    std::pair<int, int> m_analysisAt{-1, -1};
};

} // namespace nolvar
