/*
 * Shows a day as words inside a sentence and lets the user change it through a picker. The picker
 * holds the value, and DayBlank keeps no copy of its own. A picked value comes back through
 * valueChanged, which rewrites the words in refresh() and then passes the day on as dayChanged.
 */
#include "ask/composer/DayBlank.h"

#include "design/DayPicker.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Popover.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimeZone>

namespace nolvar {

namespace {

// The picker's face: the wording over a 1-point line.
class Underlined : public QWidget {
public:
    explicit Underlined(TokenLabel* label) {
        auto* layout = new QHBoxLayout(this);
        // The bottom margin leaves room under the words for the line that paintEvent draws.
        layout->setContentsMargins(Spacing::xxs, 0, Spacing::xxs, Spacing::hairline);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::lineStrong.on(this));
    }
};

} // namespace

DayBlank::DayBlank(const QString& day, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::xs);
    m_on = new TokenLabel(QStringLiteral("on"), systemFont(15), Palette::textMuted);
    row->addWidget(m_on);
    m_label = new TokenLabel(QString(), systemFont(15), Palette::text);
    m_picker = new DayPicker(new Underlined(m_label), day, std::nullopt, todayKey(), false);
    m_picker->setAccessibleName(QStringLiteral("Day it happened"));
    row->addWidget(m_picker);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_picker, &DayPicker::valueChanged, this, [this](const QString& value) {
        // The words are refreshed before the signal goes out, so a listener that asks for
        // wording() gets the new day's.
        refresh();
        emit dayChanged(value);
    });
    refresh();
}

QString DayBlank::day() const {
    return m_picker->value();
}

void DayBlank::setDay(const QString& day) {
    m_picker->setValue(day);
}

void DayBlank::setTodayProvider(std::function<QString()> today) {
    m_picker->setTodayProvider(std::move(today));
    // A new today can change the words without any change of day, for instance from "today" to
    // "yesterday".
    refresh();
}

QString DayBlank::wordingOf(const QString& day, const QString& today) {
    const QString label = dayLabel(day, today);
    // These two labels are lowercased to read inside a sentence; others keep dayLabel's own case.
    if (label == QLatin1String("Today") || label == QLatin1String("Yesterday"))
        return label.toLower();
    return label;
}

QString DayBlank::wording() const {
    return m_label->text();
}

bool DayBlank::showsOn() const {
    // isHidden reflects the label's own flag, whereas isVisible would be false until the parent
    // window is shown.
    return !m_on->isHidden();
}

void DayBlank::refresh() {
    const QString today = m_picker->today();
    const QString words = wordingOf(day(), today);
    m_label->setText(words);
    // The button carries the day it shows.
    m_picker->setAccessibleDescription(dayLabel(day(), today));
    m_on->setVisible(words != QLatin1String("today") && words != QLatin1String("yesterday"));
    // The size hints are renewed from the inside out, since the new words may be wider or narrower
    // and this widget's size is fixed to its hint.
    m_label->updateGeometry();
    m_picker->updateGeometry();
    updateGeometry();
}

} // namespace nolvar

#include "moc_DayBlank.cpp"
