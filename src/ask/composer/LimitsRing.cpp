/*
 * Shows how much of the usage limits is spent, as a small ring with a popover that lists each
 * limit. UsageLimits delivers the data to setLimits, which sizes the widget, sets its focus policy
 * and rebuilds an open popover. The ring is drawn from the highest part among the rows, the
 * popover from all of them. Reading is driven by showEvent and setBusy through load: nothing is
 * read while busy, and a read missed while hidden is made up at the next show.
 */
#include "ask/composer/LimitsRing.h"

#include "ask/model/ComposerReads.h"
#include "client/Reading.h"
#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Popover.h"
#include "design/Shapes.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolvar {

namespace {

constexpr int area = 30;
constexpr double ringSide = 14;
constexpr double stroke = 2.5;

TokenLabel* label(const QString& text, int size, const Token& color) {
    auto* l = new TokenLabel(text, systemFont(size), color);
    return l;
}

// A limit's bar: a capsule track and, when something is used, its fill from the leading edge.
class LimitBar : public QWidget {
public:
    explicit LimitBar(double part) : m_part(part) { setFixedHeight(6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = Appearance::isDark(this);
        const QRectF track(rect());
        p.fillPath(roundedPath(track, Radius::gauge), Palette::fill.resolve(dark));
        // The length uses the raised and capped share, while the colour below is chosen from the
        // raw part.
        const double share = LimitsRing::barFraction(m_part);
        if (share > 0) {
            const QRectF fill(track.left(), track.top(), track.width() * share, track.height());
            p.fillPath(roundedPath(fill, Radius::gauge), LimitsRing::levelColor(m_part).resolve(dark));
        }
    }

private:
    double m_part;
};

} // namespace

LimitsRing::LimitsRing(QWidget* parent)
    : QAbstractButton(parent), m_press(this), m_reads(new UsageLimits(this)) {
    connect(m_reads, &UsageLimits::loaded, this, &LimitsRing::setLimits);
    setAccessibleName(QStringLiteral("Usage limits"));
    // No stop until it has rows to show.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(0, 0);
    connect(this, &QAbstractButton::clicked, this, &LimitsRing::openPopover);
}

LimitsRing::~LimitsRing() {
    if (m_popover)
        m_popover->deleteLater();
}

// Anything but an object gives no rows, which the callers treat as nothing to show: no size, no
// painting, no popover.
JSONArray LimitsRing::rows(const JSON& limits) {
    if (!limits.isObject())
        return {};
    return readList(limits["rows"]);
}

double LimitsRing::part(const JSON& row) {
    // A row without a readable number counts as 0, so it still gets its line in the popover.
    const auto value = readNumber(row["part"]);
    return value.value_or(0);
}

double LimitsRing::peak(const JSON& limits) {
    const JSONArray list = rows(limits);
    double best = 0;
    // The flag lets the first row set the peak even when it is negative: parts of -0.2 and -0.1
    // give -0.1, not 0. Without rows the result is 0.
    bool first = true;
    for (const JSON& row : list) {
        const double p = part(row);
        if (first || p > best)
            best = p;
        first = false;
    }
    return best;
}

const Token& LimitsRing::levelColor(double fraction) {
    if (fraction >= 1)
        return Palette::danger;
    if (fraction >= 0.8)
        return Palette::warning;
    return Palette::accent;
}

double LimitsRing::arcFraction(double peak) {
    // Written as a negation so that NaN ends here as well as zero and negatives. Any real use is
    // then raised to at least minimumArc, so that it shows, and capped at a full circle.
    if (!(peak > 0))
        return 0;
    return std::min(std::max(peak, minimumArc), 1.0);
}

double LimitsRing::barFraction(double part) {
    if (!(part > 0))
        return 0;
    return std::min(std::max(part, minimumBar), 1.0);
}

// Rounds to a whole percentage, so 0.125 gives "13%". Converting a double outside the range of
// long long is undefined, so NaN becomes 0 and huge values are pinned before the cast.
QString LimitsRing::percentText(double part) {
    const double hundredfold = std::round(part * 100); // half away from zero
    long long value = 0;
    if (std::isnan(hundredfold))
        value = 0;
    else if (hundredfold >= 9.2e18)
        value = std::numeric_limits<long long>::max();
    else if (hundredfold <= -9.2e18)
        value = std::numeric_limits<long long>::min();
    else
        value = static_cast<long long>(hundredfold);
    return QString::number(value) + QLatin1Char('%');
}

// Gives an empty string when the row has no readable date. From a day ahead it names the weekday
// and time in the system's zone; below that it counts down. With 7,530 seconds left, two whole
// hours leave 330 seconds, or 5.5 minutes, so the text is "Resets in 2 hr 6 min".
QString LimitsRing::resetText(const JSON& row, const QDateTime& now) {
    const auto at = readDate(row["resets_at"]);
    if (!at)
        return {};
    const double s = double(now.msecsTo(*at)) / 1000.0;
    if (s <= 0)
        return QStringLiteral("Resets now");
    if (s >= 86400)
        return QStringLiteral("Resets ") +
               QLocale(QLocale::English, QLocale::UnitedKingdom)
                   .toString(at->toTimeZone(QTimeZone::systemTimeZone()), "ddd HH:mm");
    const long long whole = static_cast<long long>(std::floor(s));
    const long long hours = whole / 3600;
    long long minutes = static_cast<long long>(std::ceil(std::fmod(s, 3600.0) / 60.0));
    // Rounding up can reach 60, as with 3,570 seconds left; it is held at 59 so the text never
    // says "60 min".
    if (minutes == 60)
        minutes = 59;
    QString text = QStringLiteral("Resets in ");
    if (hours >= 1)
        text += QString::number(hours) + QStringLiteral(" hr ");
    return text + QString::number(minutes) + QStringLiteral(" min");
}

QSize LimitsRing::sizeHint() const {
    return rows(m_limits).empty() ? QSize(0, 0) : QSize(area, area);
}

void LimitsRing::setLimits(const JSON& limits) {
    m_limits = limits;
    const QSize size = sizeHint();
    setFixedSize(size);
    // Shown, a Tab stop (Return or Space opens the popover) that a click leaves the keys in the field beside;
    // without rows it takes no room and no stop.
    const bool empty = size.isEmpty();
    // Focus moves on while the ring can still hand it over, before the policy below takes away its
    // stop.
    if (empty && hasFocus())
        focusNextChild();
    setFocusPolicy(empty ? Qt::NoFocus : Qt::TabFocus);
    updateGeometry();
    update();
    // An open popover still holds widgets built from the old rows, so it is replaced. With no rows
    // left, openPopover returns early and it stays closed.
    if (m_popover && m_popover->isVisible()) {
        m_popover->withdraw();
        openPopover();
    }
    emit limitsChanged();
}

bool LimitsRing::isOpen() const {
    return m_popover && m_popover->isVisible();
}

void LimitsRing::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // The first show reads the limits; later shows read again only if a change was missed while
    // hidden.
    if (!m_shownOnce || m_stale) {
        m_shownOnce = true;
        load();
    }
}

// Becoming busy goes through load, which stops a running read. Becoming idle reads afresh if the
// ring is visible; otherwise the read is put off by marking the limits stale.
void LimitsRing::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    // A ring out of sight (the composer of a screen in the background) reads the limits when it shows.
    if (!busy && !isVisible()) {
        m_reads->stop();
        m_stale = true;
        return;
    }
    load();
}

void LimitsRing::load() {
    if (m_busy) {
        m_reads->stop();
        return;
    }
    // Cleared only once a read really starts, so a ring shown while busy stays stale until it is
    // idle.
    m_stale = false;
    m_reads->load();
}

void LimitsRing::paintEvent(QPaintEvent*) {
    if (rows(m_limits).empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_press.opacity());
    const bool dark = Appearance::isDark(this);
    // The pen straddles its path, so the box is inset by half the stroke: 14 minus 2.5 gives a
    // side of 11.5, and the outer edge measures 14.
    const QRectF box((width() - ringSide) / 2 + stroke / 2, (height() - ringSide) / 2 + stroke / 2,
                     ringSide - stroke, ringSide - stroke);
    p.setPen(QPen(Palette::line.resolve(dark), stroke, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(box);
    const double peakValue = peak(m_limits);
    const double arc = arcFraction(peakValue);
    if (arc > 0) {
        p.setPen(QPen(levelColor(peakValue).resolve(dark), stroke, Qt::SolidLine, Qt::RoundCap));
        if (arc >= 1)
            p.drawEllipse(box);
        else
            p.drawArc(box, 90 * 16, -int(std::lround(arc * 360 * 16)));
    }
}

// Returns a widget without a parent, which the caller must hand to an owner; openPopover gives it
// to the Popover. The rows are a snapshot, so new limits need new content.
QWidget* LimitsRing::makeContent() const {
    auto* content = new QWidget;
    content->setFixedWidth(320);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    column->setSpacing(Spacing::lg);
    column->addWidget(
        label(QStringLiteral("Plan usage limits · ") + readText(m_limits["label"]), 13, Palette::textMuted));
    for (const JSON& row : rows(m_limits)) {
        // Each limit is a stop the keys reach, read whole: its name, percentage and reset line.
        auto* stop = new QWidget;
        stop->setFocusPolicy(Qt::TabFocus);
        setAccessibleRole(stop, QAccessible::StaticText);
        const QString reset = resetText(row);
        stop->setAccessibleName(readText(row["label"]) + QStringLiteral(", ") + percentText(part(row)) +
                                (reset.isEmpty() ? QString() : QStringLiteral(", ") + reset));
        auto* block = new QVBoxLayout(stop);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(Spacing::xs);
        auto* line = new QHBoxLayout;
        line->addWidget(label(readText(row["label"]), 13, Palette::text));
        line->addStretch(1);
        auto* percent = label(percentText(part(row)), 13, Palette::textMuted);
        percent->setObjectName(QStringLiteral("percent"));
        line->addWidget(percent);
        block->addLayout(line);
        block->addWidget(new LimitBar(part(row)));
        if (!reset.isEmpty())
            block->addWidget(label(reset, 11, Palette::textMuted));
        column->addWidget(stop);
    }
    return content;
}

void LimitsRing::openPopover() {
    if (rows(m_limits).empty())
        return;
    if (m_popover)
        m_popover->deleteLater();
    // Opened from the keys, the keys go on into the limits; Escape brings them back to the ring.
    const bool byKeys = hasFocus();
    // Comes after the focus check above, because showing the popover and focusing a row take focus
    // from the ring.
    m_popover = new Popover(makeContent(), Popover::Mode::grabbing, this);
    m_popover->present();
    const QList<QWidget*> stops = m_popover->content()->findChildren<QWidget*>();
    // Picks a limit row, as those are the widgets makeContent gives Qt::TabFocus. The reason
    // passed on tells Qt whether the focus came from the keyboard.
    const auto first =
        std::find_if(stops.begin(), stops.end(), [](QWidget* w) { return w->focusPolicy() == Qt::TabFocus; });
    if (first != stops.end())
        (*first)->setFocus(byKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
    // The ring sits at the foot of the window: when the screen has no room below it, the popover goes above.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (m_popover->frameGeometry().bottom() > area.bottom()) {
            const int top = mapToGlobal(QPoint(0, 0)).y() - m_popover->height() + Popover::margin;
            // Puts the popover's foot near the ring's top edge, but no higher than the top of the
            // available screen, so a tall list does not start out of view.
            m_popover->move(m_popover->x(), std::max(area.top(), top));
        }
    }
}

} // namespace nolvar

#include "moc_LimitsRing.cpp"
