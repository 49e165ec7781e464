/*
 * Edits a comma-separated string of day numbers through a row of toggle chips. That string is the
 * single source of truth: a click builds a new one with toggled, setValue stores it, sync re-marks
 * the chips from it, and valueChanged goes out last. Reading is lenient, so unreadable pieces are
 * passed over, while a press writes the whole string anew, sorted and without duplicates.
 */
#include "ask/views/DaysField.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nolvar {

namespace {

// A decimal integer with an optional sign and nothing else, not even blanks.
std::optional<qint64> readDay(QStringView piece) {
    QStringView digits = piece;
    // The sign is set aside for the digit check alone; the conversion below reads the whole piece,
    // so "-3" gives -3 and "+2" gives 2.
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    // toLongLong would accept blanks around the number, so " 3" has to be refused here.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 n = piece.toLongLong(&ok);
    // Digits alone can still overflow a qint64; such a piece counts as unreadable.
    if (!ok)
        return std::nullopt;
    return n;
}

class DayChip : public QAbstractButton {
public:
    DayChip(const QString& letter, const QString& name, QWidget* parent)
        : QAbstractButton(parent), m_press(new PressStyle(this)) {
        setText(letter);
        setAccessibleName(name);
        setCheckable(true);
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    bool hitButton(const QPoint& pos) const override {
        // The centre is (16, 16) and the radius 16: a click at (2, 2) gives 14² + 14² = 392, over
        // 256, and misses.
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return d.x() * d.x() + d.y() * d.y() <= 16.0 * 16.0; // only the circle takes clicks
    }
    // The chip's state is the value's, not the click's: the field re-marks every chip after a toggle.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_press->opacity());
        const bool dark = Appearance::isDark(this);
        const bool on = isChecked();
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.fillPath(circle, (on ? Palette::accent : Palette::surface).resolve(dark));
        painter.setFont(systemFont(11, QFont::DemiBold));
        painter.setPen((on ? Palette::onAccent : Palette::textMuted).resolve(dark));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    PressStyle* m_press;
};

} // namespace

DaysField::DaysField(const QString& value, const QString& lang, QWidget* parent)
    : QWidget(parent), m_value(value) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::xs);
    // Sized before the loop because the slots are filled out of order, day 1 first and day 0 last.
    m_chips.resize(7, nullptr);
    for (const int day : {1, 2, 3, 4, 5, 6, 0}) {
        auto* chip = new DayChip(letters(lang).at(day), dayNames(lang).at(day), this);
        // m_value is read at the time of the click, so each press builds on the one before.
        connect(chip, &QAbstractButton::clicked, this, [this, day] { setValue(toggled(m_value, day)); });
        m_chips[day] = chip;
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    sync();
}

void DaysField::setValue(const QString& value) {
    // The text is compared, not the days: "2,1" after "1,2" counts as a change. A listener that
    // writes the same value back ends here.
    if (value == m_value)
        return;
    m_value = value;
    // The chips are marked before the signal, so a listener finds them in step with the value.
    sync();
    emit valueChanged(m_value);
}

QAbstractButton* DaysField::chip(int day) const {
    return day >= 0 && day < m_chips.size() ? m_chips.at(day) : nullptr;
}

QList<qint64> DaysField::chips(const QString& value) {
    QList<qint64> days;
    // Empty pieces are skipped: "5,,x,1,5" gives 1 and 5, and an empty value gives no days.
    for (const QStringView piece : QStringView(value).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto n = readDay(piece);
        if (n && !days.contains(*n))
            days.append(*n);
    }
    std::sort(days.begin(), days.end());
    return days;
}

// Pressing 3 turns "5,1,9" into "1,3,5,9", and pressing it again gives "1,5,9". Removing the last
// day leaves an empty string.
QString DaysField::toggled(const QString& value, int day) {
    QList<qint64> days = chips(value);
    if (days.contains(day))
        days.removeAll(day);
    else
        days.insert(std::lower_bound(days.begin(), days.end(), qint64(day)), qint64(day));
    QStringList pieces;
    for (const qint64 d : days)
        pieces.append(QString::number(d));
    return pieces.join(QLatin1Char(','));
}

const QStringList& DaysField::letters(const QString& lang) {
    // Indexed by day number, so Sunday comes first here although its chip stands last in the row.
    static const QStringList english{"S", "M", "T", "W", "T", "F", "S"};
    static const QStringList french{"D", "L", "M", "M", "J", "V", "S"};
    return lang == QLatin1String("fr") ? french : english;
}

const QStringList& DaysField::dayNames(const QString& lang) {
    static const QStringList english{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
    static const QStringList french{"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
    return lang == QLatin1String("fr") ? french : english;
}

void DaysField::sync() {
    const QList<qint64> days = chips(m_value);
    for (int day = 0; day < m_chips.size(); ++day) {
        // setChecked does not emit clicked, so marking the chips never leads back into setValue.
        // Numbers outside 0 to 6 match no chip and simply stay in m_value.
        m_chips[day]->setChecked(days.contains(day));
        m_chips[day]->update();
    }
}

} // namespace nolvar

#include "moc_DaysField.cpp"
