#include "people/views/TaskLine.h"

#include "design/Appearance.h"
#include "design/ErasingText.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Format.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MenuItem.h"
#include "design/Palette.h"
#include "design/PressStyle.h"
#include "design/TickLeave.h"
#include "design/TickMark.h"
#include "design/TokenLabel.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace nolvar {

namespace {

constexpr int tickSize = 18;

QString todayKey() {
    return dayKey(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}

// The link to the Brain entry a task was taken from: a small file icon and the entry's title.
class EntryLink : public QAbstractButton {
public:
    EntryLink(const QString& text, QWidget* parent = nullptr) : QAbstractButton(parent), m_press(this) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override {
        return {12 + 4 + QFontMetrics(systemFont(11)).horizontalAdvance(text()) + 1,
                QFontMetrics(systemFont(11)).height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_press.opacity());
        const QColor color = Palette::textMuted.on(this);
        paintIcon(painter, Lucide::named(u"file-text"), QRectF(0, (height() - 12) / 2.0, 12, 12), iconWeight,
                  color);
        painter.setFont(systemFont(11));
        painter.setPen(color);
        painter.drawText(rect().adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    PressStyle m_press;
};

} // namespace

// The round tick button: an empty circle for an open task, a green check for a done one, and the
// animated tick while the task is being ticked off.
class TaskLine::TickButton : public QAbstractButton {
public:
    TickButton(TaskLine* line, QWidget* parent) : QAbstractButton(parent), m_line(line), m_press(this) {
        setFixedSize(tickSize, tickSize);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    void setTicking(bool ticking) {
        if (ticking && !m_mark) {
            m_mark = new TickMark(tickSize, this);
            m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_mark->show();
        } else if (!ticking && m_mark) {
            delete m_mark;
            m_mark = nullptr;
        }
        setEnabled(!ticking);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_mark)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_press.opacity());
        const bool open = m_line->row().isOpen();
        const Token& color =
            !open ? Palette::success : (m_line->isHovered() ? Palette::brandText : Palette::textFaint);
        paintIcon(painter, Lucide::named(open ? u"circle" : u"circle-check"), QRectF(rect()), iconWeight,
                  color.on(this));
    }

private:
    TaskLine* m_line;
    PressStyle m_press;
    TickMark* m_mark = nullptr;
};

QAbstractButton* TaskLine::tickButton() const {
    return m_tick;
}

TaskLine::TaskLine(const TaskRow& row, bool ticking, bool own, QWidget* parent)
    : QWidget(parent), m_row(row), m_ticking(ticking), m_own(own), m_leave(new TickLeave(this, ticking)) {
    setAttribute(Qt::WA_Hover);
    rebuild();
}

QStringList TaskLine::factsOf(const TaskRow& row, const QString& today) {
    QStringList facts;
    if (!row.owner.isEmpty())
        facts.append(row.owner);
    if (!row.due.isEmpty())
        facts.append(dayLabel(row.due, today));
    if (!row.project.isEmpty())
        facts.append(row.project);
    if (!row.memoryId.isEmpty())
        facts.append(row.memoryTitle.isEmpty() ? QStringLiteral("From a séance") : row.memoryTitle);
    if (const std::optional<QDateTime> done = JSON::readDate(row.doneAt))
        facts.append(QStringLiteral("Done ") + dayMonthTextOfDate(*done));
    return facts;
}

QStringList TaskLine::facts() const {
    return factsOf(m_row, m_today);
}

bool TaskLine::dueIsLate() const {
    return m_row.isOpen() && !m_row.due.isEmpty() && m_row.due < m_today;
}

void TaskLine::setRow(const TaskRow& row, bool own) {
    if (row == m_row && own == m_own)
        return;
    m_row = row;
    m_own = own;
    rebuild();
}

void TaskLine::setTicking(bool ticking) {
    if (ticking == m_ticking)
        return;
    m_ticking = ticking;
    // The button that asked for the tick may still be in its click: change it, never replace it.
    m_tick->setTicking(ticking);
    QWidget* title = makeTitle();
    m_titleRow->replaceWidget(m_title, title);
    m_title->hide();
    m_title->deleteLater();
    m_title = title;
    m_leave->setOn(ticking);
}

void TaskLine::rebuild() {
    m_today = todayKey();
    delete m_body;
    delete layout();

    m_body = new QWidget(this);
    m_tick = new TickButton(this, m_body);
    m_tick->setAccessibleName(m_row.isOpen() ? QStringLiteral("Mark done") : QStringLiteral("Mark not done"));
    m_tick->setTicking(m_ticking);
    connect(m_tick, &QAbstractButton::clicked, this, &TaskLine::toggleRequested);

    // The title row, then the facts and the quote.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_titleRow = titleRow;
    m_title = makeTitle();
    titleRow->addWidget(m_title);
    if (m_own) {
        auto* lock = new Icon(Lucide::named(u"lock"), 12, iconWeight, Palette::textFaint);
        lock->setAccessibleName(QStringLiteral("Personal"));
        titleRow->addWidget(lock);
    }
    titleRow->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addLayout(titleRow);

    const QFont factFont = systemFont(11);
    auto* factsBox = new QWidget;
    auto* facts = new FlowLayout(8, std::nullopt, FlowAlignment::leading, factsBox);
    facts->setContentsMargins(0, 0, 0, 0);
    const auto addFact = [&](const QString& text, const Token& color) {
        auto* label = new TokenLabel(text, factFont, color);
        label->setObjectName(QStringLiteral("fact"));
        facts->addWidget(label);
    };
    if (!m_row.owner.isEmpty())
        addFact(m_row.owner, Palette::textMuted);
    if (!m_row.due.isEmpty())
        addFact(dayLabel(m_row.due, m_today), dueIsLate() ? Palette::danger : Palette::textMuted);
    if (!m_row.project.isEmpty())
        addFact(m_row.project, Palette::textMuted);
    if (!m_row.memoryId.isEmpty()) {
        auto* link =
            new EntryLink(m_row.memoryTitle.isEmpty() ? QStringLiteral("From a séance") : m_row.memoryTitle);
        connect(link, &QAbstractButton::clicked, this, &TaskLine::openRequested);
        facts->addWidget(link);
    }
    if (const std::optional<QDateTime> done = JSON::readDate(m_row.doneAt))
        addFact(QStringLiteral("Done ") + dayMonthTextOfDate(*done), Palette::textMuted);
    if (facts->count() > 0)
        column->addWidget(factsBox);
    else
        delete factsBox;

    if (!m_row.said.isEmpty()) {
        QFont quoteFont = systemFont(11);
        quoteFont.setItalic(true);
        auto* quote = new TokenLabel(QStringLiteral("\u201C") + m_row.said + QStringLiteral("\u201D"),
                                     quoteFont, Palette::textMuted);
        quote->setWordWrap(true);
        quote->setObjectName(QStringLiteral("quote"));
        column->addWidget(quote);
    }

    m_options = new IconButton(Lucide::named(u"pencil"), QStringLiteral("Task options"), ControlSize::sm,
                               false, ButtonVariant::ghost);
    QSizePolicy keep = m_options->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_options->setSizePolicy(keep);
    m_options->setVisible(m_hover);
    connect(m_options, &QAbstractButton::clicked, this, &TaskLine::showOptions);

    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(m_tick, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);
    row->addWidget(m_options, 0, Qt::AlignVCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_body);
    m_body->show();
    updateGeometry();
    update();
}

QWidget* TaskLine::makeTitle() const {
    QFont font = systemFont(15);
    if (m_ticking)
        return new ErasingText(m_row.title, font, Palette::textMuted);
    const bool open = m_row.isOpen();
    font.setStrikeOut(!open);
    auto* title = new TokenLabel(m_row.title, font, open ? Palette::text : Palette::textMuted);
    title->setObjectName(QStringLiteral("title"));
    return title;
}

void TaskLine::setHover(bool hover) {
    if (hover == m_hover)
        return;
    m_hover = hover;
    if (m_options)
        m_options->setVisible(hover);
    if (m_tick)
        m_tick->update();
    update();
}

void TaskLine::paintEvent(QPaintEvent*) {
    if (!m_hover)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, Palette::surface.on(this));
}

void TaskLine::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHover(true);
}

void TaskLine::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHover(false);
}

void TaskLine::popup(QMenu* menu, const QPoint& at) {
    if (m_menu)
        m_menu->close();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    menu->popup(at);
}

void TaskLine::showOptions() {
    auto* menu = new QMenu(this);
    QPointer<TaskLine> self(this);
    MenuItem::add(menu, QStringLiteral("Edit"), &Lucide::named(u"pencil"), MenuItem::Role::plain, [self] {
        if (self)
            emit self->editRequested();
    });
    MenuItem::add(menu, QStringLiteral("Delete"), &Lucide::named(u"trash-2"), MenuItem::Role::destructive,
                  [self] {
                      if (self)
                          emit self->deleteRequested();
                  });
    popup(menu, m_options->mapToGlobal(QPoint(0, m_options->height())));
}

void TaskLine::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    QPointer<TaskLine> self(this);
    const QString mark = m_row.isOpen() ? QStringLiteral("Mark done") : QStringLiteral("Mark not done");
    MenuItem::add(menu, mark, &Lucide::named(u"circle-check"), MenuItem::Role::plain, [self] {
        if (self)
            emit self->toggleRequested();
    });
    MenuItem::add(menu, QStringLiteral("Edit"), &Lucide::named(u"pencil"), MenuItem::Role::plain, [self] {
        if (self)
            emit self->editRequested();
    });
    MenuItem::add(menu, QStringLiteral("Delete"), &Lucide::named(u"trash-2"), MenuItem::Role::destructive,
                  [self] {
                      if (self)
                          emit self->deleteRequested();
                  });
    popup(menu, event->globalPos());
}

} // namespace nolvar
