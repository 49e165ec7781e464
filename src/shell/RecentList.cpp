#include "shell/RecentList.h"

#include "design/AgeGroups.h"
#include "design/Fonts.h"
#include "design/Lucide.h"
#include "design/MenuItem.h"
#include "design/Palette.h"
#include "session/AppModel.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

namespace nolvar {

namespace {

int headerHeight() {
    return QFontMetrics(systemFont(11)).height() + 4;
}

} // namespace

RecentList::RecentList(AppModel& app, QWidget* parent) : QAbstractScrollArea(parent), m_app(app) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&app, &AppModel::recentsChanged, this, &RecentList::rebuild);
    connect(&app, &AppModel::placeChanged, this, &RecentList::follow);
    follow();
    rebuild();
}

void RecentList::follow() {
    const Place& place = m_app.place();
    m_active = place.kind == Place::Kind::chat ? place.payload : std::nullopt;
    viewport()->update();
}

void RecentList::rebuild() {
    std::optional<QString> hovered = hoveredId();
    m_chats = m_app.recents();
    m_lines.clear();
    double y = 0;
    const int header = headerHeight();
    // Positions, not a search per chat: a long list rebuilds in linear time, and equal chats keep their rows.
    const QList<AgeGroupPositions> groups = ageGroupPositions(m_chats);
    m_lines.reserve(m_chats.size() + groups.size());
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0)
            y += sectionGap;
        m_lines.append({groups[g].title, -1, QRectF(0, y, 1, header)});
        y += header;
        for (const qsizetype index : groups[g].positions) {
            m_lines.append({std::nullopt, int(index), QRectF(0, y, 1, RecentRow::height)});
            y += RecentRow::height;
        }
    }
    m_height = int(std::ceil(y));
    m_hover = -1;
    if (hovered)
        for (qsizetype i = 0; i < m_chats.size(); ++i)
            if (m_chats[i].id == *hovered)
                m_hover = int(i);
    verticalScrollBar()->setRange(0, std::max(0, m_height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(RecentRow::height);
    viewport()->update();
}

QStringList RecentList::sectionTitles() const {
    QStringList titles;
    for (const Line& line : m_lines)
        if (line.header)
            titles.append(*line.header);
    return titles;
}

std::optional<QRectF> RecentList::rowRect(const QString& chatId) const {
    const int offset = verticalScrollBar()->value();
    for (const Line& line : m_lines)
        if (line.chat >= 0 && m_chats[line.chat].id == chatId)
            return QRectF(0, line.rect.top() - offset, viewport()->width(), line.rect.height());
    return std::nullopt;
}

std::optional<QString> RecentList::hoveredId() const {
    if (m_hover < 0 || m_hover >= m_chats.size())
        return std::nullopt;
    return m_chats[m_hover].id;
}

std::optional<RecentRow> RecentList::row(const QString& chatId) const {
    for (qsizetype i = 0; i < m_chats.size(); ++i)
        if (m_chats[i].id == chatId)
            return RecentRow{m_chats[i], m_active == chatId, m_hover == i};
    return std::nullopt;
}

qsizetype RecentList::firstLineBelow(double y) const {
    // Lines are laid top to bottom: the first whose bottom lies below y.
    const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), y,
                                     [](double at, const Line& line) { return at < line.rect.bottom(); });
    return it - m_lines.begin();
}

int RecentList::lineAt(const QPoint& point) const {
    const double y = point.y() + verticalScrollBar()->value();
    const qsizetype i = firstLineBelow(y);
    if (i < m_lines.size() && y >= m_lines[i].rect.top())
        return int(i);
    return -1;
}

void RecentList::setHover(int chat) {
    if (chat == m_hover)
        return;
    m_hover = chat;
    viewport()->update();
}

void RecentList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int offset = verticalScrollBar()->value();
    const QRect visible = viewport()->rect();
    const QFont headerFont = systemFont(11);
    for (qsizetype i = firstLineBelow(offset); i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        const QRectF rect(0, line.rect.top() - offset, visible.width(), line.rect.height());
        if (rect.top() > visible.height())
            break;
        if (rect.bottom() < 0)
            continue;
        if (line.header) {
            painter.setFont(headerFont);
            painter.setPen(Palette::textFaint.on(this));
            painter.drawText(
                rect.adjusted(10, 0, -10, -4), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(headerFont).elidedText(*line.header, Qt::ElideRight, visible.width() - 20));
            continue;
        }
        const ChatSummary& chat = m_chats[line.chat];
        RecentRow{chat, m_active == chat.id, m_hover == line.chat}.paint(painter, rect, this);
    }
}

void RecentList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    verticalScrollBar()->setRange(0, std::max(0, m_height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void RecentList::scrollContentsBy(int, int) {
    viewport()->update();
}

void RecentList::mouseMoveEvent(QMouseEvent* event) {
    const int line = lineAt(event->position().toPoint());
    setHover(line >= 0 ? m_lines[line].chat : -1);
}

void RecentList::leaveEvent(QEvent* event) {
    setHover(-1);
    QAbstractScrollArea::leaveEvent(event);
}

void RecentList::mousePressEvent(QMouseEvent* event) {
    m_pressed = -1;
    if (event->button() != Qt::LeftButton)
        return;
    const int line = lineAt(event->position().toPoint());
    if (line < 0 || m_lines[line].chat < 0)
        return;
    m_pressed = m_lines[line].chat;
}

void RecentList::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0)
        return;
    const QPoint point = event->position().toPoint();
    const int line = lineAt(point);
    if (line < 0 || m_lines[line].chat != pressed)
        return;
    const ChatSummary chat = m_chats[pressed];
    const std::optional<QRectF> rect = rowRect(chat.id);
    if (rect && RecentRow::optionsRect(*rect).contains(point)) {
        const QRectF options = RecentRow::optionsRect(*rect);
        showOptions(chat.id, options.bottomLeft().toPoint());
        return;
    }
    emit openRequested(chat);
}

void RecentList::contextMenuEvent(QContextMenuEvent* event) {
    const int line = lineAt(event->pos());
    if (line < 0 || m_lines[line].chat < 0)
        return;
    showOptions(m_chats[m_lines[line].chat].id, event->pos());
}

void RecentList::showOptions(const QString& chatId, const QPoint& at) {
    const auto found =
        std::find_if(m_chats.begin(), m_chats.end(), [&](const ChatSummary& c) { return c.id == chatId; });
    if (found == m_chats.end())
        return;
    const ChatSummary chat = *found;
    auto* menu = new QMenu(this);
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
    menu->popup(viewport()->mapToGlobal(at));
}

} // namespace nolvar
