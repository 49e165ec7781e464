#pragma once

#include "ask/composer/EntryComposer.h"
#include "ask/model/Keeping.h"
#include "brain/BriefModel.h"
#include "brain/model/BrainModel.h"
#include "session/PlaceScreen.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace nolvar {

class AppModel;
class BrainList;
class BriefView;
class Empty;

class FlowLayout;
class GatheredColumn;
class IconButton;
class MButton;
class Page;
class ProjectChip;
class ReceiptView;
class Segmented;
class TokenLabel;

// The Brain place: the page "Brain" with its Add menu, the composer of a séance or a note, the receipts of
// what was kept here, the search and the filters, the project chips, and the list area: the brief of the
// chosen project, the entries in day sections and the gathered points, beside the list from 700 points of
// width and under it below. Every visit starts from the initial filters with an empty keep queue. Tab goes
// through the controls in the order they are drawn; a composer closed from the keyboard gives the focus back
// to "Add".
class BrainScreen : public QWidget, public PlaceScreen {
    Q_OBJECT
public:
    explicit BrainScreen(AppModel& app, QWidget* parent = nullptr);
    ~BrainScreen() override;

    static constexpr int wideWidth = 700;
    static constexpr int gatheredWidth = 280;

    BrainModel& model() { return m_model; }
    Keeping& keeping() { return m_keeping; }
    // The open composer's kind: "seance", "note" or empty.
    const QString& entry() const { return m_entry; }
    void showComposer(const QString& kind);
    // Takes a "seance" or "note" add request: that composer opens.
    bool take(const PlaceRequest& request) override;
    void keep(const QString& kind, const JSON& body);
    void retry(const Keeping::Receipt& receipt);
    // Whether the gathered column stands beside the list.
    bool gatheredBeside() const;

    // Pieces, for tests.
    Page* page() const { return m_page; }
    MButton* addButton() const { return m_add; }
    QMenu* addMenu() const { return m_menu; }
    EntryComposer* composer() const { return m_composer; }
    QLineEdit* searchField() const { return m_search; }
    IconButton* clearButton() const { return m_clear; }
    Segmented* kindPicker() const { return m_kindPicker; }
    Segmented* spacePicker() const { return m_spacePicker; }
    IconButton* archiveButton() const { return m_archive; }
    QList<ProjectChip*> chips() const;
    QList<ReceiptView*> receiptViews() const;
    BrainList* list() const { return m_list; }
    GatheredColumn* gathered() const { return m_gathered; }
    BriefView* brief() const { return m_brief; }
    const BriefModel& briefs() const { return m_briefs; }
    TokenLabel* readingLine() const { return m_reading; }
    Empty* emptyState() const { return m_empty; }
    QWidget* listArea() const { return m_listArea; }

    // Whether the search box stands above the filters (compact window) rather than among them.
    bool searchAbove() const { return m_searchAbove; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeSearchBox();
    void rebuildFilters();
    void rebuildChips();
    void rebuildReceipts();
    void refreshList();
    void refreshExtras();
    void arrange();
    void arrangeFilters();
    // Puts the Tab order back into the order the controls are drawn in, once the current change is done.
    void orderTabsLater();
    void orderTabs();

    AppModel& m_app;
    BrainModel m_model;
    Keeping m_keeping;
    BriefModel m_briefs;
    QString m_entry;
    // The composer shown kept what it held: closing, it hands the keys to that keep's line.
    bool m_keptFromComposer = false;
    bool m_shown = false;
    bool m_ordering = false;

    Page* m_page = nullptr;
    MButton* m_add = nullptr;
    QMenu* m_menu = nullptr;
    QWidget* m_composerPane = nullptr;
    QVBoxLayout* m_composerLayout = nullptr;
    QPointer<EntryComposer> m_composer;
    QWidget* m_receipts = nullptr;
    QVBoxLayout* m_receiptsLayout = nullptr;
    QWidget* m_filterBar = nullptr;
    QVBoxLayout* m_filterColumn = nullptr;
    QWidget* m_searchBox = nullptr;
    bool m_searchAbove = false;
    FlowLayout* m_filterFlow = nullptr;
    QLineEdit* m_search = nullptr;
    IconButton* m_clear = nullptr;
    Segmented* m_kindPicker = nullptr;
    Segmented* m_spacePicker = nullptr;
    IconButton* m_archive = nullptr;
    QWidget* m_chips = nullptr;
    FlowLayout* m_chipsFlow = nullptr;
    QWidget* m_listArea = nullptr;
    QBoxLayout* m_areaLayout = nullptr;
    BriefView* m_brief = nullptr;
    TokenLabel* m_reading = nullptr;
    Empty* m_empty = nullptr;
    BrainList* m_list = nullptr;
    GatheredColumn* m_gathered = nullptr;
};

} // namespace nolvar
