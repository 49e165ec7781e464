/*
 * Draws a calendar of one month's days, or the twelve months of a year, and reports the chosen day
 * through the picked signal. What is shown follows from one day key, the anchor: m_focus once the
 * user has moved, else the value or today, held within the bounds. Navigation changes m_focus or
 * m_years and then calls refresh, which gives the title, the cells and the buttons their new
 * state. The cells read the grid's state as they paint and hand clicks and keys back to it.
 * Picking leaves m_value unchanged here, so acting on the pick is up to the listener.
 */
#include "design/MonthGrid.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressStyle.h"
#include "design/Shapes.h"
#include "design/TabularDigits.h"
#include "design/TokenLabel.h"
#include "design/Transition.h"
#include "design/wording/Format.h"
#include "design/wording/NumberText.h"

#include <QAbstractButton>
#include <QDate>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nolvar {

namespace {

// Seven columns of cellSide: 7 * 36 = 252, so the day columns fill the width exactly.
constexpr int gridWidth = 252;
constexpr int cellSide = 36;

// Text that is no whole number, or one outside the range of int, gives `fallback`; the range is
// tested before the cast, which would otherwise change the value.
int numberOr(QStringView text, int fallback) {
    const auto n = readWholeNumber(text);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return fallback;
    return int(*n);
}

// A cell of the grid: a button drawn by hand with the press feedback; Return and Enter pick it too.
class CellButton : public QAbstractButton {
public:
    explicit CellButton(QWidget* parent) : QAbstractButton(parent), m_press(this) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // Readies the painter: antialiased, at `opacity` times the press feedback.
    void beginPaint(QPainter& p, double opacity = 1.0) const {
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity * m_press.opacity());
    }
    // A day or month: its label centred in `color` over the rounded `fill` if any, semibold when `strong`.
    // Day numbers take digits of equal width, so the columns of a month line up.
    void paintLabel(QPainter& p, const QString& label, const std::optional<Token>& fill, const Token& color,
                    bool strong, bool tabular = false) const {
        const bool dark = Appearance::isDark(this);
        if (fill)
            p.fillPath(roundedPath(QRectF(rect())), fill->resolve(dark));
        p.setPen(color.resolve(dark));
        p.setFont(systemFont(13, strong ? semibold : QFont::Normal));
        if (tabular)
            drawTabular(p, QRectF(rect()), Qt::AlignCenter, label);
        else
            p.drawText(rect(), Qt::AlignCenter, label);
    }

private:
    PressStyle m_press;
};

} // namespace

class MonthGrid::DayCell : public CellButton {
public:
    explicit DayCell(MonthGrid* grid) : CellButton(grid), m_grid(grid) {
        setFixedSize(cellSide, cellSide);
        connect(this, &QAbstractButton::clicked, grid, [this] { m_grid->chooseDay(m_key); });
    }

    // Called by refresh once the grid's anchor is settled, since the focus policy, the enabled
    // state and the spoken name all depend on the grid's state at that time.
    void setKey(const QString& key) {
        m_key = key;
        // The anchor's cell alone takes the focus: the days are one Tab stop, walked with the arrows.
        setFocusPolicy(key == m_grid->anchor() ? Qt::StrongFocus : Qt::NoFocus);
        setEnabled(!MonthGrid::outOfBounds(key, m_grid->m_min, m_grid->m_max));
        setAccessibleName(dayLabel(key, m_grid->m_today));
        update();
    }
    QString key() const { return m_key; }
    bool isSelected() const { return m_key == m_grid->m_value; }
    bool isToday() const { return m_key == m_grid->m_today; }
    bool isOutside() const {
        return !m_key.startsWith(QString::asprintf("%04d-%02d", m_grid->shownYear(), m_grid->shownMonth()));
    }

protected:
    // Arrows and Page keys act on the grid's anchor, not on this cell's key; the two agree while
    // the focus sits on the anchor's cell.
    void keyPressEvent(QKeyEvent* event) override {
        const int days = MonthGrid::arrowDays(event, isRightToLeft());
        if (days != 0) {
            m_grid->moveByDays(days);
            return;
        }
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
            if (event->key() == Qt::Key_PageUp)
                m_grid->previous();
            else
                m_grid->next();
            // The cells now carry other days, so the focus has to move to the one that holds the
            // new anchor.
            m_grid->focusAnchor();
            return;
        }
        CellButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        beginPaint(p, isEnabled() ? 1.0 : 0.4);
        const bool selected = isSelected();
        const bool today = isToday();
        // Selection comes before today, and in the colour below today comes before a day outside
        // the month.
        const std::optional<Token> fill = selected ? std::optional(Palette::brand)
                                          : today  ? std::optional(Palette::brandSoft)
                                                   : std::nullopt;
        const Token& color = selected      ? Palette::onBrand
                             : today       ? Palette::brandText
                             : isOutside() ? Palette::textFaint
                                           : Palette::text;
        paintLabel(p, QString::number(numberOr(QStringView(m_key).right(2), 0)), fill, color,
                   selected || today, true);
    }

private:
    MonthGrid* m_grid;
    QString m_key;
};

class MonthGrid::MonthCell : public CellButton {
public:
    MonthCell(MonthGrid* grid, int month) : CellButton(grid), m_grid(grid), m_month(month) {
        setFixedHeight(40);
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(MonthGrid::monthName(month, true));
        connect(this, &QAbstractButton::clicked, grid, [this] { m_grid->chooseMonth(m_month); });
    }
    QString monthKey() const { return QString::asprintf("%04d-%02d", m_grid->shownYear(), m_month); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        beginPaint(p);
        // A prefix test: the value 2025-03-14 starts with 2025-03, while an empty value matches no
        // month.
        const bool selected = m_grid->m_value.startsWith(monthKey());
        const bool current = m_grid->m_today.startsWith(monthKey());
        const Token& color = selected ? Palette::onBrand : current ? Palette::brandText : Palette::text;
        paintLabel(p, MonthGrid::monthName(m_month, false),
                   selected ? std::optional(Palette::brand) : std::nullopt, color, selected || current);
    }

private:
    MonthGrid* m_grid;
    int m_month;
};

// The header's title: the month and year (or the year alone) in the heading serif, with a chevron that
// turns over while the months are shown.
class MonthGrid::Title : public CellButton {
public:
    explicit Title(MonthGrid* grid) : CellButton(grid), m_turn(this) {
        setFixedHeight(30);
        connect(this, &QAbstractButton::clicked, grid, &MonthGrid::toggleMonths);
    }
    void setTitle(const QString& title, bool months, bool animate) {
        setText(title);
        setAccessibleName(months ? QStringLiteral("Back to the days") : QStringLiteral("Choose a month"));
        m_turn.setTarget(months ? 1.0 : 0.0, animate);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const double textWidth = QFontMetricsF(serifFont(TextStep::lg)).horizontalAdvance(text());
        // Left edge, text, gap, chevron and right edge, 30 points beyond the text; paintEvent
        // places things by the same numbers, so change both together.
        return {int(std::ceil(6 + textWidth + 4 + 14 + 6)), 30};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        beginPaint(p);
        const bool dark = Appearance::isDark(this);
        const QFont font = serifFont(TextStep::lg);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
        p.setFont(font);
        p.setPen(Palette::text.resolve(dark));
        p.drawText(QRectF(6, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        const QRectF chevron(6 + textWidth + 4, (height() - 14) / 2.0, 14, 14);
        // Rotation works about the origin, so the chevron's centre is moved there, turned and
        // moved back.
        p.translate(chevron.center());
        p.rotate(180.0 * m_turn.value());
        p.translate(-chevron.center());
        paintIcon(p, Lucide::named(u"chevron-down"), chevron, iconWeight, Palette::textMuted.resolve(dark));
    }

private:
    Transition m_turn;
};

MonthGrid::MonthGrid(const QString& value, std::optional<QString> min, std::optional<QString> max,
                     bool clearable, const QString& today, QWidget* parent)
    : QWidget(parent), m_value(value), m_min(std::move(min)), m_max(std::move(max)), m_clearable(clearable),
      m_today(today) {
    setFixedWidth(gridWidth);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(Spacing::sm);

    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::xs);
    m_title = new Title(this);
    m_previous = new IconButton(Lucide::named(u"chevron-left"), QStringLiteral("Previous month"),
                                ControlSize::sm, false, ButtonVariant::ghost, this);
    m_next = new IconButton(Lucide::named(u"chevron-right"), QStringLiteral("Next month"), ControlSize::sm,
                            false, ButtonVariant::ghost, this);
    connect(m_previous, &QAbstractButton::clicked, this, &MonthGrid::previous);
    connect(m_next, &QAbstractButton::clicked, this, &MonthGrid::next);
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_previous);
    header->addWidget(m_next);
    root->addLayout(header);

    m_daysBody = new QWidget(this);
    auto* days = new QGridLayout(m_daysBody);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(0);
    const char* weekdays[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    for (int c = 0; c < 7; ++c) {
        auto* label =
            new TokenLabel(QString::fromLatin1(weekdays[c]), systemFont(11), Palette::textMuted, m_daysBody);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(cellSide, 28);
        days->addWidget(label, 0, c);
    }
    for (int i = 0; i < 42; ++i) {
        auto* cell = new DayCell(this);
        m_dayCells.append(cell);
        days->addWidget(cell, 1 + i / 7, i % 7);
    }
    m_monthsBody = new QWidget(this);
    auto* months = new QGridLayout(m_monthsBody);
    months->setContentsMargins(0, 0, 0, 0);
    months->setHorizontalSpacing(Spacing::xs);
    months->setVerticalSpacing(Spacing::xs);
    for (int m = 1; m <= 12; ++m) {
        auto* cell = new MonthCell(this, m);
        m_monthCells.append(cell);
        months->addWidget(cell, (m - 1) / 3, (m - 1) % 3);
    }
    // The stack is as high as its taller page: the days need 28 + 6 * 36 = 244 points, the months
    // 4 * 40 + 3 * 4 = 172. This empty row takes the difference, so the month rows stay together
    // at the top.
    months->setRowStretch(4, 1);
    auto* bodyHost = new QWidget(this);
    m_bodies = new QStackedLayout(bodyHost);
    m_bodies->addWidget(m_daysBody);
    m_bodies->addWidget(m_monthsBody);
    root->addWidget(bodyHost);

    auto* footer = new QHBoxLayout;
    m_todayButton =
        new MButton(QStringLiteral("Today"), nullptr, ButtonVariant::ghost, ControlSize::sm, this);
    m_clearButton =
        new MButton(QStringLiteral("Clear"), nullptr, ButtonVariant::ghost, ControlSize::sm, this);
    connect(m_todayButton, &QAbstractButton::clicked, this, &MonthGrid::chooseToday);
    connect(m_clearButton, &QAbstractButton::clicked, this, &MonthGrid::clear);
    footer->addWidget(m_todayButton);
    footer->addStretch();
    footer->addWidget(m_clearButton);
    root->addLayout(footer);

    refresh();
}

// Forty-two keys, six Monday-first weeks, hold the whole month wherever its 1st falls: at most 6
// leading days and 31 of its own make 37. A year and month that give no date return an empty list,
// on which refresh hides the cells.
QStringList MonthGrid::monthDays(int year, int month) {
    const auto first = dateFromDayKey(QString::asprintf("%04d-%02d-01", year, month));
    if (!first)
        return {};
    // Qt counts weekdays from Monday (1) to Sunday (7): the days before the 1st in a Monday-first week.
    const int leading = first->date().dayOfWeek() - 1;
    // For May 2025 the 1st is a Thursday (4), so leading is 3 and the keys run from 2025-04-28 to
    // 2025-06-08.
    QStringList keys;
    keys.reserve(42);
    // Whole days of 86400 seconds are added and keyed in UTC, where no clock change makes a day
    // shorter or longer.
    for (int i = 0; i < 42; ++i)
        keys.append(dayKey(first->addSecs(qint64(i - leading) * 86400), QTimeZone::utc()));
    return keys;
}

// An impossible month falls back on the length of the current month, so callers can take the
// minimum with a day without testing for zero.
int MonthGrid::daysInMonth(int year, int month) {
    const QDate date(year, month, 1);
    if (date.isValid())
        return date.daysInMonth();
    const int current = QDate::currentDate().daysInMonth();
    return current > 0 ? current : 30;
}

// Moves a day key by whole months and cuts the day to the new month's length: 2025-01-31 and 1
// give 2025-02-28. The cut is not remembered, so going back one month gives 2025-01-28. Parts that
// cannot be read count as 2026, 1 and 1.
QString MonthGrid::shiftMonths(const QString& key, int delta) {
    const int year = numberOr(QStringView(key).left(4), 2026);
    const int month = numberOr(QStringView(key).mid(5, 2), 1);
    const int day = numberOr(QStringView(key).right(2), 1);
    const qint64 g = qint64(month) - 1 + delta;
    // C++ division rounds towards zero, hence the negative branch: 2025-01 with -1 gives g = -1
    // and years = -(12 / 12) = -1, and the remainder below makes month 12, so 2024-12. With -13,
    // years is -(24 / 12) = -2 and the result 2023-12.
    const qint64 years = g >= 0 ? g / 12 : -((-g + 11) / 12); // towards minus infinity
    const int newYear = int(year + years);
    const int newMonth = int(((g % 12) + 12) % 12) + 1;
    const int newDay = std::min(day, daysInMonth(newYear, newMonth));
    return QString::asprintf("%04d-%02d-%02d", newYear, newMonth, newDay);
}

QString MonthGrid::monthName(int month, bool full) {
    if (month < 1 || month > 12)
        return {};
    // The locale is fixed, so the names stay English whatever language the system uses.
    static const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    return british.standaloneMonthName(month, full ? QLocale::LongFormat : QLocale::ShortFormat);
}

// Keys are zero-padded and run from year to day, so comparing them as text compares them as dates.
// Both bounds are inclusive, and an absent one sets no limit.
bool MonthGrid::outOfBounds(const QString& key, const std::optional<QString>& min,
                            const std::optional<QString>& max) {
    return (min && key < *min) || (max && key > *max);
}

// Returns 0 for a key that is no plain arrow, which the caller then handles itself. The keypad
// modifier is let through because it can come with arrow keys. Up and Down move by a week, one row
// of the grid.
int MonthGrid::arrowDays(const QKeyEvent* event, bool rightToLeft) {
    if (event->modifiers() & ~Qt::KeypadModifier)
        return 0;
    switch (event->key()) {
    case Qt::Key_Left:
        return rightToLeft ? 1 : -1;
    case Qt::Key_Right:
        return rightToLeft ? -1 : 1;
    case Qt::Key_Up:
        return -7;
    case Qt::Key_Down:
        return 7;
    default:
        return 0;
    }
}

QString MonthGrid::clamped(const QString& key) const {
    if (m_min && key < *m_min)
        return *m_min;
    if (m_max && key > *m_max)
        return *m_max;
    return key;
}

// The one source for the month shown and for the day that takes the focus. m_focus is returned as
// stored, so whoever sets it must keep it within the bounds, by clamped or by a test as in
// moveByDays.
QString MonthGrid::anchor() const {
    if (!m_focus.isEmpty())
        return m_focus;
    return clamped(m_value.isEmpty() ? m_today : m_value);
}

int MonthGrid::shownYear() const {
    return numberOr(QStringView(anchor()).left(4), 2026);
}

int MonthGrid::shownMonth() const {
    const QString a = anchor();
    return a.size() >= 7 ? numberOr(QStringView(a).mid(5, 2), 1) : 1;
}

// Goes back a month, or a year while the months are shown. With a minimum of 2025-03-10, going
// back from 2025-04-05 gives 2025-03-05, which is clamped to 2025-03-10.
void MonthGrid::previous() {
    m_focus = clamped(shiftMonths(anchor(), m_years ? -12 : -1));
    refresh();
}

void MonthGrid::next() {
    m_focus = clamped(shiftMonths(anchor(), m_years ? 12 : 1));
    refresh();
}

void MonthGrid::toggleMonths() {
    m_years = !m_years;
    refresh(true);
}

// Keeps the anchor's day where the month allows: from 2025-03-31, choosing 2 gives 2025-02-28.
// Month cells stay enabled beyond the bounds; there the clamp decides, so with a minimum of
// 2025-03-10 choosing January lands on 2025-03-10 and shows March.
void MonthGrid::chooseMonth(int month) {
    const int year = shownYear();
    const int day = std::min(numberOr(QStringView(anchor()).right(2), 1), daysInMonth(year, month));
    m_focus = clamped(QString::asprintf("%04d-%02d-%02d", year, month, day));
    m_years = false;
    // A month picked by keyboard hands the focus on to its day, not to whatever follows a hidden cell.
    const bool fromMonthCell = std::any_of(m_monthCells.begin(), m_monthCells.end(),
                                           [](const MonthCell* cell) { return cell->hasFocus(); });
    refresh();
    if (fromMonthCell)
        focusAnchor();
}

void MonthGrid::chooseDay(const QString& key) {
    emit picked(key);
}

// A step beyond the bounds is dropped, not clamped, so the focus stays where it is. The refresh
// must come before focusAnchor, which finds the cell by the key that refresh gave it.
void MonthGrid::moveByDays(int days) {
    const QString key = shiftDayKey(anchor(), days);
    if (key == anchor() || outOfBounds(key, m_min, m_max))
        return;
    m_focus = key;
    refresh();
    focusAnchor();
}

void MonthGrid::focusAnchor() {
    // A Tab reason: the ring follows the keyboard from cell to cell.
    if (QAbstractButton* cell = anchorCell())
        cell->setFocus(Qt::TabFocusReason);
}

// Null while the months are shown or when no cell has the anchor's key. isHidden tells only
// whether the cell itself was hidden, so the search also works before the grid is on screen.
QAbstractButton* MonthGrid::anchorCell() const {
    if (m_years)
        return nullptr;
    const QString key = anchor();
    for (DayCell* cell : m_dayCells)
        if (!cell->isHidden() && cell->key() == key)
            return cell;
    return nullptr;
}

void MonthGrid::chooseToday() {
    emit picked(m_today);
}

void MonthGrid::clear() {
    emit picked(QString());
}

QAbstractButton* MonthGrid::titleButton() const {
    return m_title;
}

QList<QAbstractButton*> MonthGrid::dayCells() const {
    return {m_dayCells.begin(), m_dayCells.end()};
}

QList<QAbstractButton*> MonthGrid::monthCells() const {
    return {m_monthCells.begin(), m_monthCells.end()};
}

// While there is neither m_focus nor a value, the anchor rests on today, so a new day can also
// change the month shown.
void MonthGrid::setToday(const QString& today) {
    if (today == m_today)
        return;
    m_today = today;
    refresh();
}

// Call it after changing m_focus, m_years or m_today; until then the cells keep their old keys,
// and anchorCell can miss the anchor.
void MonthGrid::refresh(bool animateBody) {
    const int year = shownYear();
    const int month = shownMonth();
    m_title->setTitle(m_years ? QString::number(year)
                              : monthName(month, true) + QLatin1Char(' ') + QString::number(year),
                      m_years, animateBody);
    m_previous->setLabel(m_years ? QStringLiteral("Previous year") : QStringLiteral("Previous month"));
    m_next->setLabel(m_years ? QStringLiteral("Next year") : QStringLiteral("Next month"));

    const QStringList keys = monthDays(year, month);
    for (int i = 0; i < m_dayCells.size(); ++i) {
        DayCell* cell = m_dayCells[i];
        // A month that is no date shows no cells at all.
        cell->setVisible(i < keys.size());
        if (i < keys.size())
            cell->setKey(keys[i]);
    }
    // Month cells keep no copy of the year: they work it out from the anchor as they paint, so a
    // repaint is enough.
    for (MonthCell* cell : m_monthCells)
        cell->update();

    QWidget* body = m_years ? m_monthsBody : m_daysBody;
    if (m_bodies->currentWidget() != body) {
        m_bodies->setCurrentWidget(body);
        if (animateBody) {
            auto* fade = new QGraphicsOpacityEffect(body);
            body->setGraphicsEffect(fade);
            auto* animation = new QPropertyAnimation(fade, "opacity", body);
            animation->setDuration(quickMs);
            animation->setEasingCurve(easeOut());
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            connect(animation, &QPropertyAnimation::finished, body,
                    [body] { body->setGraphicsEffect(nullptr); });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    // This is what keeps Today within the bounds, since chooseToday makes no test itself.
    m_todayButton->setEnabled(!outOfBounds(m_today, m_min, m_max));
    m_clearButton->setVisible(m_clearable && !m_value.isEmpty());
}

} // namespace nolvar

#include "moc_MonthGrid.cpp"
