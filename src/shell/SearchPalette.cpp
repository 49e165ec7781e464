/*
 * Turns the typed words, the chosen scope and arriving data into one list of rows, and runs the
 * lit one. Words come in through setQuery() and scopes through setTab(); both can start a delayed
 * search in SearchModel, whose signals lead back to refresh() or refreshFromTop(). A refresh
 * stores what items() returns in m_rows and gives the same rows to the list, so hover, arrow keys
 * and Return act on what is shown. A search must be started before the refresh that follows it,
 * because refresh() asks waiting() whether an empty list is final.
 */
#include "shell/SearchPalette.h"

#include "client/Reading.h"
#include "client/Track.h"
#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/KeysLanding.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/NoticeLine.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"
#include "design/SpaceMark.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"
#include "session/SearchModel.h"
#include "shell/NewWorkspaceForm.h"
#include "shell/PaletteList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace nolvar {

namespace {

// A line with the search icon and the field, 56 points high.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::line.on(this));
    }
};

} // namespace

// Built once, on first use. The order is the one stepTab() walks, and the key, not the label, is
// what setTab() takes and the search is given: "events" is shown as "Calendar".
const QList<SearchPalette::Tab>& SearchPalette::tabs() {
    static const QList<Tab> all = {
        {QStringLiteral("all"), QStringLiteral("All")},
        {QStringLiteral("chats"), QStringLiteral("Chats")},
        {QStringLiteral("brain"), QStringLiteral("Brain")},
        {QStringLiteral("tasks"), QStringLiteral("Tasks")},
        {QStringLiteral("people"), QStringLiteral("People")},
        {QStringLiteral("events"), QStringLiteral("Calendar")},
    };
    return all;
}

SearchPalette::SearchPalette(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_field(new QLineEdit), m_tabs(new PaletteTabs), m_list(new PaletteList),
      m_close(new IconButton(Lucide::named(u"x"), QStringLiteral("Close"), ControlSize::sm)),
      m_spoken(new NoticeLine(systemFont(13), Palette::textMuted, this)), m_search(new SearchModel(this)) {
    setMaximumWidth(672);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A reader hears it as a dialog of its own as its field takes the keys, by what it is for.
    setAccessibleRole(this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("Search and commands"));

    auto* header = new QWidget;
    header->setFixedHeight(56);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(Spacing::lg, 0, Spacing::lg, 0);
    headerLayout->setSpacing(Spacing::md);
    headerLayout->addWidget(new Icon(Lucide::named(u"search"), 20, iconWeight, Palette::textFaint));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search or do something"));
    // It takes the focus as the palette opens: a reader announces it by this name.
    m_field->setAccessibleName(QStringLiteral("Search"));
    HeldInput::setKeeping(m_field, HeldInput::Keeping::byOwner);
    styleEditor(m_field, 18);
    headerLayout->addWidget(m_field, 1);
    headerLayout->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_tabs);
    layout->addWidget(new Divider);
    layout->addWidget(m_list);
    // Heard, not seen: the rows and the strip show what it says.
    m_spoken->setFixedSize(0, 0);

    // Single shot, so that one pause in typing leads to one search.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(searchDelayMs);
    connect(&m_debounce, &QTimer::timeout, this, &SearchPalette::runSearch);
    connect(m_field, &QLineEdit::textChanged, this, &SearchPalette::setQuery);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { runItem(m_lit); });
    // The filter sees the field's keys before the field does, which lets the arrows move the lit
    // row while the focus stays in the text.
    m_field->installEventFilter(this);
    connect(m_close, &QAbstractButton::clicked, this, &SearchPalette::close);
    connect(m_tabs, &PaletteTabs::picked, this, &SearchPalette::setTab);
    connect(m_list, &PaletteList::hovered, this, &SearchPalette::setLit);
    m_list->setKeysFrom(m_field);
    connect(m_list, &PaletteList::activated, this, &SearchPalette::runItem);
    connect(&app, &AppModel::recentsChanged, this, &SearchPalette::refresh);
    connect(m_search, &SearchModel::resultsChanged, this, &SearchPalette::refreshFromTop);
    connect(m_search, &SearchModel::searchFailed, this, &SearchPalette::refresh);
    connect(m_search, &SearchModel::listsChanged, this, &SearchPalette::refresh);
    // The current chat's rows come first.
    connect(&app, &AppModel::placeChanged, this, &SearchPalette::refresh);
    connect(&app, &AppModel::meChanged, this, [this] {
        buildMarks();
        refresh();
    });
    buildMarks();
    refresh();
}

const JSONArray& SearchPalette::results() const {
    return m_search->results();
}

const QHash<QString, JSONArray>& SearchPalette::lists() const {
    return m_search->lists();
}

// Rebuilt whenever the profile changes. Without a profile the table is left empty. The marks are
// held by shared pointer, so a copy taken elsewhere outlives the clearing here.
void SearchPalette::buildMarks() {
    m_marks.clear();
    if (!m_app.me())
        return;
    for (const Space& space : m_app.me()->workspaces) {
        auto mark = std::make_shared<SpaceMark>(space, m_app.me(), 20);
        mark->resize(20, 20);
        m_marks.insert(space.id, std::move(mark));
    }
}

QSize SearchPalette::sizeHint() const {
    // The header's 56, the strip, the divider's 1 and the list. The vertical size policy is fixed,
    // so this height is the one a layout gives, and refresh() calls updateGeometry() when the rows
    // change.
    return {672, 56 + m_tabs->sizeHint().height() + 1 + m_list->sizeHint().height()};
}

void SearchPalette::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_field->setFocus();
    // Reported once for each palette object, even if it is hidden and shown again.
    if (!m_reported) {
        m_reported = true;
        Track::event(QStringLiteral("search_opened"));
    }
}

void SearchPalette::close() {
    emit closeRequested();
}

void SearchPalette::setQuery(const QString& q) {
    // Called both by the field's textChanged and from code. Setting the text from code comes back
    // here through the signal, and the second check then stops the outer call from doing the work
    // twice.
    if (m_field->text() != q)
        m_field->setText(q);
    if (q == m_q)
        return;
    m_q = q;
    // Started before the refresh: the running delay makes waiting() true, so "Nothing matches." is
    // not spoken while the answer is still to come.
    startSearch();
    refresh();
}

void SearchPalette::setTab(const QString& tab) {
    const bool changed = tab != m_tab;
    m_tab = tab;
    m_tabs->setSelected(tab);
    if (changed) {
        // The strip tells the scope it picks with the keys; picked from the field, it is said.
        if (!m_tabs->hasFocus())
            for (const Tab& scope : tabs())
                if (scope.key == tab)
                    say(scope.label);
        loadTabList();
        startSearch();
    }
    // Picking the current scope again starts no new load or search, but still moves the light back
    // to the first row.
    refreshFromTop();
}

void SearchPalette::setLit(int lit) {
    if (lit == m_lit)
        return;
    m_lit = lit;
    m_list->setLit(lit, true);
}

void SearchPalette::refreshFromTop() {
    m_lit = 0;
    // With no old rows refresh() finds no id to follow, so the light stays on the first row
    // instead of going after the one lit before.
    m_rows.clear();
    refresh();
}

void SearchPalette::refresh() {
    const QString trimmed = m_q.trimmed();
    // A chat named or a list arriving moves the rows under the lit one.
    const QString litId = m_lit >= 0 && m_lit < m_rows.size() ? m_rows[m_lit].id : QString();
    m_rows = items();
    const auto lit =
        std::find_if(m_rows.cbegin(), m_rows.cend(), [&](const Item& row) { return row.id == litId; });
    // The light follows the row's id, not its position: if row 2 was lit and a new row arrives
    // above it, m_lit becomes 3. An empty id identifies no row and is not followed.
    if (!litId.isEmpty() && lit != m_rows.cend())
        m_lit = int(lit - m_rows.cbegin());
    const QString empty =
        trimmed.isEmpty() ? QStringLiteral("Nothing here yet.") : QStringLiteral("Nothing matches.");
    m_list->setRows(m_rows, queryWords(m_q), empty);
    m_list->setLit(m_lit, false);
    updateGeometry();
    // The empty result is said once it is the answer, not while the search for it is on its way.
    if (!m_rows.isEmpty()) {
        // Once rows have shown, the next empty result is news again, even in the same words.
        m_saidEmpty.clear();
    } else if (empty != m_saidEmpty && !waiting() && isVisible()) {
        // Remembered so that repeated refreshes do not repeat the sentence. The refresh in the
        // constructor says nothing, as the palette is not visible yet.
        m_saidEmpty = empty;
        say(empty);
    }
}

bool SearchPalette::waiting() const {
    // With words typed, the answer is open during the delay and during the search itself. With a
    // blank field it depends on the scope's list, for the scopes that have one.
    if (!m_q.trimmed().isEmpty())
        return m_debounce.isActive() || m_search->searching();
    return SearchModel::hasList(m_tab) && !lists().contains(m_tab);
}

void SearchPalette::say(const QString& words) {
    // A notification speaks as it shows: cleared first, the same words show again.
    m_spoken->tell(QString());
    m_spoken->tell(words);
}

void SearchPalette::runItem(int index) {
    // With no rows m_lit can still be 0, so Return in an empty list ends here.
    if (index < 0 || index >= m_rows.size())
        return;
    // A copy, because closing or running can lead to a refresh that replaces m_rows, and with it
    // the function being run.
    const Item item = m_rows[index];
    if (item.id != QLatin1String("new-workspace"))
        close();
    if (item.run)
        item.run();
}

bool SearchPalette::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    const int n = int(m_rows.size());
    switch (key) {
    case Qt::Key_Down:
        // Wraps at the ends: with 5 rows, Down from 4 gives 5 % 5 = 0, and Up from 0 gives (0 + 5
        // - 1) % 5 = 4. Without rows the key is still taken, and the modulo by zero is avoided.
        if (n > 0)
            setLit((m_lit + 1) % n);
        return true;
    case Qt::Key_Up:
        if (n > 0)
            setLit((m_lit + n - 1) % n);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // Tab walks the controls; Ctrl+Tab and Ctrl+Page Down switch the scope from the field, as they
        // switch tabs elsewhere on the desktop.
        if (!modifiers.testFlag(Qt::ControlModifier))
            return false;
        // Shift+Tab usually arrives as Backtab, but Shift is tested as well, so a Tab sent with
        // Shift also goes back.
        const bool back =
            key == Qt::Key_Backtab || key == Qt::Key_PageUp || modifiers.testFlag(Qt::ShiftModifier);
        stepTab(back ? -1 : 1);
        return true;
    }
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

void SearchPalette::stepTab(int step) {
    const auto& all = tabs();
    const int n = int(all.size());
    int i = 0;
    for (int k = 0; k < n; ++k)
        if (all[k].key == m_tab)
            i = k;
    // The remainder of a negative number is negative in C++, hence the second + n: from the first
    // of six tabs, a step of -1 gives (-1 + 6) % 6 = 5, the last. A scope not in the list counts
    // as the first.
    setTab(all[((i + step) % n + n) % n].key);
}

QList<QWidget*> SearchPalette::stops() const {
    QList<QWidget*> out;
    // The list is left out on purpose of the round: its rows are reached with the arrow keys from
    // the field. Visibility is asked relative to the palette, so the answer does not depend on the
    // palette itself being shown.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_field), static_cast<QWidget*>(m_close), static_cast<QWidget*>(m_tabs)})
        if (widget->isVisibleTo(this) && widget->isEnabled())
            out.append(widget);
    return out;
}

bool SearchPalette::focusNextPrevChild(bool next) {
    if (KeysLanding::holdForPress())
        return true;
    // The palette holds the keys as a dialog does: Tab and Shift+Tab go round its own controls.
    const QList<QWidget*> all = stops();
    if (all.isEmpty())
        return false;
    QWidget* focused = QApplication::focusWidget();
    const int at = int(all.indexOf(focused));
    const int n = int(all.size());
    // When the focus is on none of the stops, Tab enters at the first and Shift+Tab at the last.
    // Otherwise it wraps: with three stops, Tab from index 2 goes to 0.
    const int to = at < 0 ? (next ? 0 : n - 1) : ((at + (next ? 1 : -1)) % n + n) % n;
    all[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Returning true tells Qt the move is done, so the focus does not go on to widgets outside the
    // palette.
    return true;
}

void SearchPalette::keyPressEvent(QKeyEvent* event) {
    // Escape from any of its controls closes it.
    if (event->key() == Qt::Key_Escape) {
        // Escape in the field is handled earlier, by the event filter; this serves the other
        // controls, whose unhandled keys come up to their parent.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SearchPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (handleKey(key->key(), key->modifiers()))
                return true;
        } else if (event->type() == QEvent::ShortcutOverride) {
            // Ctrl+K reaches the window's Search command (which closes the palette) instead of the field.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_K && key->modifiers() == Qt::ControlModifier) {
                // An ignored ShortcutOverride lets the key go on as a shortcut, and returning true
                // keeps the line edit from claiming it for its own editing.
                event->ignore();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchPalette::startSearch() {
    // Each change starts the wait over, so letters typed at 0, 100 and 200 ms lead to a single
    // search at 360 ms. A blank query asks for nothing and clears the old results at once.
    m_debounce.stop();
    if (m_q.trimmed().isEmpty()) {
        m_search->clearResults();
        return;
    }
    m_search->stopSearch();
    m_debounce.start();
}

void SearchPalette::runSearch() {
    // The scope and words are read when the delay ends, so the search is made for the latest
    // state.
    m_search->search(m_tab, m_q.trimmed());
}

void SearchPalette::loadTabList() {
    m_search->loadList(m_tab);
}

void SearchPalette::ask(const QString& what) {
    m_asking = what;
    // While a workspace dialog exists, asking again does not make a second one.
    if (what != QLatin1String("workspace") || m_workspaceDialog)
        return;
    auto* form = new NewWorkspaceForm(m_app);
    m_formDone = false;
    auto* dialog = new Dialog(this, QStringLiteral("New workspace"), std::nullopt, false, form);
    m_workspaceDialog = dialog;
    connect(form, &NewWorkspaceForm::closeRequested, this, [this, dialog] {
        // Set before dismissing, because the handler below reads it to tell the form's own closing
        // from a dismissal by other means.
        m_formDone = true;
        dialog->dismiss();
    });
    connect(dialog, &Dialog::presentedChanged, this, [this, dialog](bool presented) {
        if (presented)
            return;
        m_asking.reset();
        // Deleted later because this handler runs inside the dialog's own signal. The QPointer
        // becomes null once the dialog is gone, and ask() can then open a new one.
        dialog->deleteLater();
        // Closed by the dialog host, the palette stays; closed by the form, it goes too.
        if (m_formDone)
            close();
        else
            m_field->setFocus();
    });
    dialog->present();
}

void SearchPalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    // The fill goes first, so the border drawn inside the same rounded shape stays visible on top
    // of it.
    painter.fillPath(roundedPath(shape, Radius::sheet), Palette::surface.on(this));
    painter.setPen(QPen(Palette::line.on(this), 1));
    painter.drawPath(innerBorderPath(shape, Radius::sheet));
}

} // namespace nolvar

#include "moc_SearchPalette.cpp"
