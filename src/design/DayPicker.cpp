#include "design/DayPicker.h"

#include "design/Field.h"
#include "design/FieldBox.h"
#include "design/FocusRing.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "design/MonthGrid.h"
#include "design/Popover.h"
#include "design/Today.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <mutex>

namespace nolvar {

namespace {

// A button whose value is the chosen day in words; without a description of its own, that is its
// description too, which the bus carries where a button's value is not read.
class DayPickerAccessible : public QAccessibleWidget {
public:
    explicit DayPickerAccessible(DayPicker* picker) : QAccessibleWidget(picker, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return picker()->spokenValue();
        if (t == QAccessible::Description && picker()->accessibleDescription().isEmpty())
            return picker()->spokenValue();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && picker()->isEnabled())
            picker()->click();
    }

private:
    DayPicker* picker() const { return static_cast<DayPicker*>(widget()); }
};

QAccessibleInterface* dayPickerFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("nolvar::DayPicker") && object && object->isWidgetType())
        return new DayPickerAccessible(static_cast<DayPicker*>(object));
    return nullptr;
}

} // namespace

DayPicker::DayPicker(QWidget* label, const QString& value, std::optional<QString> min,
                     std::optional<QString> max, bool clearable, QWidget* parent)
    : QAbstractButton(parent), m_label(label), m_value(value), m_min(std::move(min)), m_max(std::move(max)),
      m_clearable(clearable) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(dayPickerFactory); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    // The whole label is the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(label->sizePolicy());
    connect(this, &QAbstractButton::clicked, this, &DayPicker::open);
    // Past midnight "Today" and "Tomorrow" name other days.
    connect(&Today::shared(), &Today::turned, this, [this] {
        valueDidChange();
        tellValue();
        if (MonthGrid* shown = grid())
            shown->setToday(today());
    });
}

DayPicker::~DayPicker() {
    delete m_popover;
}

void DayPicker::setValue(const QString& value) {
    if (value == m_value)
        return;
    m_value = value;
    valueDidChange();
    tellValue();
    emit valueChanged(value);
}

void DayPicker::tellValue() {
    QAccessibleValueChangeEvent changed(this, spokenValue());
    QAccessible::updateAccessibility(&changed);
    // A reader keeps the description it read until told it changed; the bridge carries no value change
    // of a button, so a picker whose description is its day says so, or the day picked is heard as the old.
    if (accessibleDescription().isEmpty()) {
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

QString DayPicker::spokenValue() const {
    return m_value.isEmpty() ? QString() : dayLabel(m_value, today());
}

bool DayPicker::isOpen() const {
    return m_popover && m_popover->isVisible();
}

MonthGrid* DayPicker::grid() const {
    return m_popover ? qobject_cast<MonthGrid*>(m_popover->content()->findChild<MonthGrid*>()) : nullptr;
}

void DayPicker::setTodayProvider(std::function<QString()> today) {
    m_today = std::move(today);
    valueDidChange();
}

QString DayPicker::today() const {
    return m_today ? m_today() : Today::shared().key();
}

QSize DayPicker::sizeHint() const {
    return m_label->sizeHint();
}

QSize DayPicker::minimumSizeHint() const {
    return m_label->minimumSizeHint();
}

void DayPicker::paintEvent(QPaintEvent*) {}

void DayPicker::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    // Closed, the arrows move the day as they do in the open grid: a day sideways, a week up or down.
    const int days = MonthGrid::arrowDays(event, isRightToLeft());
    if (days != 0 && !isOpen()) {
        // From no day, the first press lands on today.
        const QString key = m_value.isEmpty() ? today() : shiftDayKey(m_value, days);
        if (!MonthGrid::outOfBounds(key, m_min, m_max))
            setValue(key);
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void DayPicker::takeBackFocus() {
    // The ring followed the keyboard into the grid; a Tab reason brings it back to the picker. Taken
    // while the popover is open, closing it hands the focus back as it is; a popover already closed
    // (Escape) has given it back without the ring, so it is taken anew.
    if (!isVisible() || !isEnabled() || !(focusPolicy() & Qt::TabFocus))
        return;
    if (hasFocus())
        clearFocus();
    setFocus(Qt::TabFocusReason);
}

void DayPicker::open() {
    if (isOpen())
        return;
    delete m_popover;
    // A fresh grid each time: it opens on the value's month (or today's), showing the days.
    auto* content = new QWidget;
    auto* padding = new QVBoxLayout(content);
    padding->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    auto* grid = new MonthGrid(m_value, m_min, m_max, m_clearable, today(), content);
    padding->addWidget(grid);
    m_popover = new Popover(content, Popover::Mode::grabbing, this);
    connect(grid, &MonthGrid::picked, this, [this](const QString& key) {
        setValue(key);
        takeBackFocus();
        if (m_popover)
            m_popover->withdraw();
    });
    connect(m_popover, &Popover::dismissed, this, &DayPicker::takeBackFocus);
    m_popover->present();
    grid->focusAnchor();
}

class DateField::Face : public FieldBox {
public:
    Face() : FieldBox(nullptr, Radius::control, 38) {
        setFocusedOverride(false);
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(Spacing::sm);
        text = new TokenLabel(QString(), systemFont(15), Palette::text, row);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(text, 1);
        layout->addWidget(new Icon(Lucide::named(u"calendar-days"), 16, iconWeight, Palette::textMuted, row));
        setContent(row, QMargins(Spacing::md, 0, Spacing::md, 0));
    }
    QSize sizeHint() const override { return {200, 38}; }
    TokenLabel* text;
};

DateField::DateField(const QString& value, const QString& placeholder, std::optional<QString> min,
                     std::optional<QString> max, bool clearable, QWidget* parent)
    : DateField(new Face, value, placeholder, std::move(min), std::move(max), clearable, parent) {}

DateField::DateField(Face* face, const QString& value, const QString& placeholder, std::optional<QString> min,
                     std::optional<QString> max, bool clearable, QWidget* parent)
    : DayPicker(face, value, std::move(min), std::move(max), clearable, parent), m_face(face),
      m_placeholder(placeholder) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    valueDidChange();
}

QString DateField::shownText() const {
    return value().isEmpty() ? m_placeholder : shortDayLabel(value(), today());
}

void DateField::valueDidChange() {
    m_face->text->setText(shownText());
    m_face->text->setColor(value().isEmpty() ? Palette::textFaint : Palette::text);
    // Read as its day, unless a label or its caller named it; then the day is its description.
    nameByShown(this, shownText());
    setAccessibleDescription(shownText());
}

} // namespace nolvar

#include "moc_DayPicker.cpp"
