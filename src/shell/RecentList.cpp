/*
 * Shows the model's recent chats under age headers and reports what the user picks as signals,
 * changing no chat itself. rebuild() copies the chats into m_chats and derives the lines of
 * m_rows, each holding its chat's index as `record`, or -1 for a header. Look measures and paints
 * from both, so they must change together. Ids become rows through chatRow(), and rows become
 * chats through `record`. follow() keeps m_active, the id of the open chat, apart from the
 * keyboard's current row.
 */
#include "shell/RecentList.h"

#include "design/AgeGroups.h"
#include "design/FocusRing.h"
#include "design/Fonts.h"
#include "design/KeysLanding.h"
#include "design/Lucide.h"
#include "design/MenuItem.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "session/AppModel.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace nolvar {

namespace {

// The 4 extra points are the strip under the text that Look::paint() takes off again.
int headerHeight() {
    return QFontMetrics(systemFont(11)).height() + 4;
}

} // namespace

RecentList::RecentList(AppModel& app, QWidget* parent) : ListView(Sizing::scrolls, parent), m_app(app) {
    setAccessibleName(QStringLiteral("Recent chats"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Set before the delegate is installed, as Look reads the rows and chats through this pointer.
    m_look.list = this;
    setModel(&m_rows);
    setDelegate(&m_look);
    connect(&app, &AppModel::recentsChanged, this, &RecentList::rebuild);
    connect(&app, &AppModel::placeChanged, this, &RecentList::follow);
    connect(this, &ListView::activated, this, [this](int row) {
        // A header has record -1 and opens nothing.
        const int chat = m_rows.line(row).record;
        if (chat >= 0)
            emit openRequested(m_chats[chat]);
    });
    follow();
    rebuild();
}

// m_active is empty for any place but a chat, and for a new chat without an id. Going from chat A
// to chat B reports both rows as changed; going from A to Brain reports only A's.
void RecentList::follow() {
    const Place& place = m_app.place();
    const std::optional<QString> was =
        std::exchange(m_active, place.kind == Place::Kind::chat ? place.payload : std::nullopt);
    update();
    if (was == m_active)
        return;
    if (was)
        tellSelection(chatRow(*was));
    if (m_active)
        tellSelection(chatRow(*m_active));
}

bool RecentList::isSelectedRow(int row) const {
    // The test for row >= 0 matters: chatRow() gives -1 for an open chat that is not in the list,
    // which would otherwise match row -1.
    return m_active && row >= 0 && row == chatRow(*m_active);
}

void RecentList::rebuild() {
    // The id is read before m_chats is replaced, because the current row's record points into the
    // old list. It is the id, not the row number, that finds the chat again afterwards.
    const std::optional<QString> current =
        currentRow() >= 0 ? std::optional(m_chats[m_rows.line(currentRow()).record].id) : std::nullopt;
    m_chats = m_app.recents();
    // Positions, not a search per chat: a long list rebuilds in linear time, and equal chats keep their rows.
    const QList<AgeGroupPositions> groups = ageGroupPositions(m_chats);
    // With chats 0 and 1 in one group and chat 2 in the next, the lines are header, 0, 1, header,
    // 2, so chat 2 stands in row 4.
    QList<ListRows::Line> lines;
    lines.reserve(m_chats.size() + groups.size());
    for (const AgeGroupPositions& group : groups) {
        lines.append({group.title, true, -1});
        for (const qsizetype index : group.positions)
            lines.append({m_chats[index].title, false, int(index)});
    }
    m_rows.reset(std::move(lines));
    // The keyboard stays on its chat; when that chat went, on the row now in its place.
    if (const int row = current ? chatRow(*current) : -1; row >= 0)
        setCurrentRow(row, false);
}

void RecentList::focusInEvent(QFocusEvent* event) {
    // Tab comes into the list on the open chat, wherever the keys last were in it; keys given back (after a
    // row's Rename) stay on the row they left.
    if (FocusRing::byKeyboard(event->reason()) && !KeysLanding::givingBack() && m_active)
        if (const int row = chatRow(*m_active); row >= 0)
            setCurrentRow(row);
    ListView::focusInEvent(event);
}

// Returns one rectangle per line, in row order. The section gap goes above each header but the
// first. If headers were 18 high, rows 30 and the gap 12, the lines header, chat, chat, header
// would start at 0, 18, 48 and 90.
QList<QRectF> RecentList::Look::layOut(const QAbstractItemModel&, int width) const {
    QList<QRectF> out;
    const QList<ListRows::Line>& lines = list->m_rows.lines();
    out.reserve(lines.size());
    const int header = headerHeight();
    double y = 0;
    for (const ListRows::Line& line : lines) {
        if (line.header) {
            if (!out.isEmpty())
                y += sectionGap;
            out.append(QRectF(0, y, width, header));
            y += header;
        } else {
            out.append(QRectF(0, y, width, RecentRow::height));
            y += RecentRow::height;
        }
    }
    return out;
}

void RecentList::Look::paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                             const ListItemState& state, const QWidget* on) const {
    const ListRows::Line& line = list->m_rows.line(index.row());
    // Headers must return before the lookup below, as their record of -1 is no index into m_chats.
    if (line.header) {
        const QFont font = systemFont(11);
        painter.setFont(font);
        painter.setPen(Palette::textFaint.on(on));
        // The text is shortened to the width less 20, the two side margins of 10.
        painter.drawText(rect.adjusted(10, 0, -10, -4), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(line.text, Qt::ElideRight, int(rect.width()) - 20));
        return;
    }
    const ChatSummary& chat = list->m_chats[line.record];
    RecentRow{chat, list->m_active == chat.id, state.hover}.paint(painter, rect, on);
}

// The outline is drawn in by 0.75 on each side to stay within the row.
QPainterPath RecentList::Look::ring(const QModelIndex&, const QRectF& rect) const {
    return roundedPath(rect.adjusted(0.75, 0.75, -0.75, -0.75));
}

// Gives the row, which counts headers too, of the first chat with this id, or -1 when the list has
// none.
int RecentList::chatRow(const QString& chatId) const {
    for (qsizetype i = 0; i < m_chats.size(); ++i)
        if (m_chats[i].id == chatId)
            return m_rows.rowOf(int(i));
    return -1;
}

QStringList RecentList::sectionTitles() const {
    QStringList titles;
    for (const ListRows::Line& line : m_rows.lines())
        if (line.header)
            titles.append(line.text);
    return titles;
}

std::optional<QRectF> RecentList::rowRect(const QString& chatId) const {
    const int row = chatRow(chatId);
    if (row < 0)
        return std::nullopt;
    return itemRect(row);
}

std::optional<QString> RecentList::hoveredId() const {
    if (hoveredRow() < 0)
        return std::nullopt;
    return m_chats[m_rows.line(hoveredRow()).record].id;
}

std::optional<RecentRow> RecentList::row(const QString& chatId) const {
    const int row = chatRow(chatId);
    if (row < 0)
        return std::nullopt;
    return RecentRow{m_chats[m_rows.line(row).record], m_active == chatId, hoveredRow() == row};
}

void RecentList::clickRow(int row, const QPointF& at) {
    const ChatSummary chat = m_chats[m_rows.line(row).record];
    const QRectF options = RecentRow::optionsRect(itemRect(row));
    // The options button lies inside the row, so it is tested first; a click on it opens the menu
    // and not the chat.
    if (options.contains(at)) {
        showOptions(chat.id, options.bottomLeft().toPoint());
        return;
    }
    emit openRequested(chat);
}

void RecentList::openRowMenu(int row, const QPoint& at) {
    showOptions(m_chats[m_rows.line(row).record].id, at);
}

// False for a header, where nothing is deleted. For a chat, true means only that the request was
// emitted.
bool RecentList::deleteRow(int row) {
    const int record = m_rows.line(row).record;
    if (record < 0)
        return false;
    emit deleteRequested(m_chats[record]);
    return true;
}

// `at` is in the list's own coordinates. A chat no longer in the list gets no menu.
void RecentList::showOptions(const QString& chatId, const QPoint& at) {
    const auto found =
        std::find_if(m_chats.begin(), m_chats.end(), [&](const ChatSummary& c) { return c.id == chatId; });
    if (found == m_chats.end())
        return;
    // popup() returns at once, and the list may be rebuilt or destroyed while the menu is open.
    // Each entry therefore holds its own copy of the chat and a guarded pointer to the list.
    const ChatSummary chat = *found;
    auto* menu = new QMenu(this);
    // Without this, every closed menu would stay as a child of the list for as long as the list
    // lives.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Chat options"));
    QPointer<RecentList> self(this);
    MenuItem::add(menu, QStringLiteral("Share"), &Lucide::named(u"link-2"), MenuItem::Role::plain,
                  [self, chat] {
                      if (self)
                          emit self->shareRequested(chat);
                  });
    MenuItem::add(menu, QStringLiteral("Rename"), &Lucide::named(u"pencil"), MenuItem::Role::plain,
                  [self, chat] {
                      if (self)
                          emit self->renameRequested(chat);
                  });
    MenuItem::add(menu, QStringLiteral("Delete"), &Lucide::named(u"trash-2"), MenuItem::Role::destructive,
                  [self, chat] {
                      if (self)
                          emit self->deleteRequested(chat);
                  });
    menu->popup(mapToGlobal(at));
}

} // namespace nolvar

#include "moc_RecentList.cpp"
