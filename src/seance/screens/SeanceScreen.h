#pragma once

#include "client/Scheduler.h"

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QMenu;
class QScrollArea;

namespace nolvar {

class AppModel;
class Dialog;
class FactChip;
class GrowingTextEdit;
class IconButton;
class Seance;
class SeanceBar;
class TextArea;
class TokenLabel;
class TranscriptPanel;

// The séance place of the main window: the header (kicker, transcript toggle, the "More" menu), the title,
// the chips (date, who, language, call or room, space), the notes, the bar with the séance's actions and,
// when the window is wide enough and the user wants it, the live transcript beside the notes. It keeps no
// séance data of its own: every value it edits is a field of the séance.
class SeanceScreen : public QWidget {
    Q_OBJECT
public:
    // `clock` gives the current moment for the date chip and the export.
    SeanceScreen(AppModel& app, Seance& seance, std::shared_ptr<Scheduler> clock = Scheduler::system(),
                 QWidget* parent = nullptr);
    ~SeanceScreen() override;

    static constexpr int wideWidth = 820;
    static constexpr int panelWidth = 340;
    static constexpr int maxColumnWidth = 760;
    // "Who is here" for blank participants, "A", "A and B", or "A and 3 others".
    static QString whoText(const QString& participants);
    // Everyone named, as a reader hears the chip's value: "A, B and C"; empty for blank participants.
    static QString whoList(const QString& participants);
    // "Today, 09:30": the day of the start (or of now) worded against today, and its clock time.
    static QString whenText(const std::optional<QDateTime>& startedAt, const QDateTime& now,
                            const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The title, the day key, then the notes and the transcript when there are any.
    static QString exportText(const Seance& seance, const QDateTime& now,
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

    // Actions.
    void toggleTranscript();
    void startListening();
    void stopListening();
    void sendSeance();
    // Opens the confirmation; deleteSeance runs when it is confirmed.
    void askToDelete();
    void deleteSeance();
    void copyExport();
    // Opens a file dialog and writes the export to the chosen file.
    void saveExport();
    // Writes the export as UTF-8 text; false when the file could not be written.
    bool writeExport(const QString& path) const;

    // Presentation state.
    bool isWide() const { return m_wide; }
    bool wantsTranscript() const { return m_transcript; }
    bool showsSidePanel() const { return m_transcript && m_wide; }
    // How far the side panel has come in, from 0 (gone) to 1 (in place); it eases when toggled.
    double sidePanelProgress() const;
    const std::optional<QString>& error() const { return m_error; }
    bool isDeleting() const;
    bool isReading() const;
    bool isEditingWho() const;
    bool isCompactLook() const { return m_compact; }

    // The views, for the shell's tests and the screenshots.
    TokenLabel* kicker() const { return m_kicker; }
    IconButton* transcriptButton() const { return m_transcriptButton; }
    // None while the séance has nothing to export or delete.
    IconButton* moreButton() const;
    QMenu* moreMenu() const { return m_moreMenu; }
    GrowingTextEdit* titleField() const { return m_title; }
    GrowingTextEdit* notesField() const { return m_notes; }
    FactChip* dateChip() const { return m_dateChip; }
    FactChip* whoChip() const { return m_whoChip; }
    FactChip* languageChip() const { return m_languageChip; }
    FactChip* whereChip() const { return m_whereChip; }
    // None unless the workspace is a team.
    FactChip* spaceChip() const;
    QMenu* languageMenu() const { return m_languageMenu; }
    QMenu* whereMenu() const { return m_whereMenu; }
    SeanceBar* bar() const { return m_bar; }
    TranscriptPanel* sidePanel() const { return m_panel; }
    TranscriptPanel* dialogPanel() const { return m_readingPanel; }
    TextArea* whoField() const { return m_whoField; }
    Dialog* deleteDialog() const { return m_deleteDialog; }
    Dialog* whoDialog() const { return m_whoDialog; }
    Dialog* readingDialog() const { return m_readingDialog; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class SidePanel;
    void build();
    void buildMenus();
    void buildDialogs();
    void makeHeaderButtons();
    void applyCompact();
    void measure();
    void refresh();
    void refreshChips();
    void refreshTitlePlaceholder();
    void setError(const std::optional<QString>& error);
    QString firstName() const;

    QCoro::Task<> runSend();
    QCoro::Task<> runDelete();

    AppModel& m_app;
    Seance& m_seance;
    std::shared_ptr<Scheduler> m_clock;

    std::optional<QString> m_error;
    bool m_transcript = true;
    bool m_wide = false;
    std::optional<bool> m_wideResult;
    bool m_compact = false;
    // Set while the user's toggle is applied, the one change of the side panel that eases.
    bool m_animateSide = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_header = nullptr;
    TokenLabel* m_kicker = nullptr;
    IconButton* m_transcriptButton = nullptr;
    IconButton* m_moreButton = nullptr;
    QMenu* m_moreMenu = nullptr;
    QAction* m_deleteAction = nullptr;
    GrowingTextEdit* m_title = nullptr;
    FactChip* m_dateChip = nullptr;
    FactChip* m_whoChip = nullptr;
    FactChip* m_languageChip = nullptr;
    FactChip* m_whereChip = nullptr;
    FactChip* m_spaceChip = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_whereMenu = nullptr;
    GrowingTextEdit* m_notes = nullptr;
    SeanceBar* m_bar = nullptr;
    SidePanel* m_side = nullptr;
    TranscriptPanel* m_panel = nullptr;
    TranscriptPanel* m_readingPanel = nullptr;
    TextArea* m_whoField = nullptr;
    Dialog* m_deleteDialog = nullptr;
    Dialog* m_whoDialog = nullptr;
    Dialog* m_readingDialog = nullptr;
};

} // namespace nolvar
