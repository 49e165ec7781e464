#pragma once

#include "design/Dialog.h"

#include "client/ChatSummary.h"
#include "client/JSON.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPainter;

namespace nolvar {

class AppModel;
class IconButton;
class NoticeLine;
class PaletteList;
class PaletteTabs;
class SearchModel;
class SpaceMark;
struct Lucide;

// The search-and-command palette: one field, six tabs and a list of rows. With an empty field it offers
// things to do and recent material; as the user types it lists the matching commands and the service's
// results. Made fresh each time it opens; it closes itself after running a row (but "New workspace").
class SearchPalette : public QWidget {
    Q_OBJECT
public:
    // One row of the list. Rows compare by their data; what they run and draw in place of the icon is
    // left out of the comparison.
    struct Item {
        QString id;
        const Lucide* icon = nullptr;
        // Drawn in place of the icon (a workspace's mark), in a 20-point square.
        std::function<void(QPainter&, const QRectF&, const QWidget*)> lead;
        QString label;
        QString hint;
        QString trailing;
        bool checked = false;
        bool danger = false;
        bool done = false;
        std::function<void()> run;

        friend bool operator==(const Item& a, const Item& b) {
            return a.id == b.id && a.icon == b.icon && bool(a.lead) == bool(b.lead) && a.label == b.label &&
                   a.hint == b.hint && a.trailing == b.trailing && a.checked == b.checked &&
                   a.danger == b.danger && a.done == b.done;
        }
    };

    struct Tab {
        QString key;
        QString label;
    };
    // All, Chats, Brain, Tasks, People, Calendar.
    static const QList<Tab>& tabs();

    static constexpr int searchDelayMs = 160;

    explicit SearchPalette(AppModel& app, QWidget* parent = nullptr);

    // State.
    const QString& query() const { return m_q; }
    void setQuery(const QString& q);
    const QString& tab() const { return m_tab; }
    void setTab(const QString& tab);
    int lit() const { return m_lit; }
    void setLit(int lit);
    const JSONArray& results() const;
    const QHash<QString, JSONArray>& lists() const;
    // Whether the rows shown may still change for the words and scope: a search or a scope's list on its way.
    bool waiting() const;
    const std::optional<QString>& asking() const { return m_asking; }

    // The rows for the current state.
    QList<Item> items() const;
    // Runs a row: closes the palette first (but for "new-workspace"), then runs it. Out of range: nothing.
    void runItem(int index);
    // In the field: Up and Down move in the rows, Ctrl+Tab and Ctrl+Shift+Tab (Ctrl+Page Down and Up) switch
    // the scope, Escape closes; true when handled. Plain Tab is left to walk the controls.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    // Rows and commands.
    static QStringList queryWords(const QString& q);
    // Lower case with diacritics folded away.
    static QString fold(const QString& text);
    // The ranges of `label` that match the query words (first occurrence of each, ignoring case and accents).
    static QList<std::pair<int, int>> highlights(const QString& label, const QStringList& words);
    QList<Item> chatActions() const;
    QList<Item> quickActions() const;
    QList<Item> commands() const;
    Item chatItem(const ChatSummary& chat) const;

    // Results and tab lists.
    static JSON listEntryAsResult(const JSON& entry, const QString& tab);
    Item resultItem(const JSON& result) const;
    void openResult(const QString& kind, const QString& id);
    // The trailing wording of an "at" text against today's day key.
    static QString atWording(const QString& at, const QString& today);

    QLineEdit* field() const { return m_field; }
    PaletteList* list() const { return m_list; }
    PaletteTabs* tabStrip() const { return m_tabs; }
    Dialog* workspaceDialog() const { return m_workspaceDialog; }

    QSize sizeHint() const override;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Moves the scope by `step` tabs, round the ends.
    void stepTab(int step);
    // The controls Tab goes round, in the order drawn: the field, "Close", the scopes.
    QList<QWidget*> stops() const;
    // Rebuilds the rows; the lit one stays lit wherever it moved, as Return acts on it.
    void refresh();
    // Rebuilds the rows for new words or a new scope, lighting the first.
    void refreshFromTop();
    void buildMarks();
    void startSearch();
    void runSearch();
    void loadTabList();
    void ask(const QString& what);
    void close();
    // Says a sentence to a reader while the keys stay in the field.
    void say(const QString& words);
    AppModel& m_app;
    QString m_q;
    QString m_tab = QStringLiteral("all");
    int m_lit = 0;
    // The rows shown, made at the last refresh; keys and Return use them.
    QList<Item> m_rows;
    // The workspaces' marks, made once per profile rather than per row list.
    QHash<QString, std::shared_ptr<SpaceMark>> m_marks;
    std::optional<QString> m_asking;
    bool m_reported = false;

    QTimer m_debounce;

    QLineEdit* m_field;
    PaletteTabs* m_tabs;
    PaletteList* m_list;
    IconButton* m_close;
    // What changes away from the keys (the scope picked from the field, an empty result), said to a reader.
    NoticeLine* m_spoken;
    // The empty result said since rows last showed.
    QString m_saidEmpty;
    SearchModel* m_search;
    QPointer<Dialog> m_workspaceDialog;
    // The form closed itself (created or cancelled): the palette closes with it.
    bool m_formDone = false;
};

} // namespace nolvar
