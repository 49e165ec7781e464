#include "design/TimeField.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/FocusRing.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/MenuAnchor.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Popover.h"
#include "design/Shapes.h"
#include "design/TabularDigits.h"
#include "design/wording/Format.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace nolvar {

namespace {

// One row of the list: the time, and its duration from `from` at the right.
class TimeRow : public QAbstractButton {
public:
    TimeRow(const TimeOption& option, bool current, QWidget* parent)
        : QAbstractButton(parent), m_option(option), m_current(current) {
        static std::once_flag once;
        std::call_once(once, [] { QAccessible::installFactory(rowFactory); });
        setFixedHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(option.label);
        setAccessibleDescription(option.note);
        // The keys reach the rows from the field only: the arrows walk them, not Tab.
        setFocusPolicy(Qt::ClickFocus);
    }
    const TimeOption& option() const { return m_option; }
    bool isCurrent() const { return m_current; }
    // The row a reader hears selected: the one with the keys, as in a select's list, so the time they are
    // on is the one Return picks; the field's time while the keys are elsewhere.
    bool isSelected() const {
        if (hasFocus())
            return true;
        const QList<TimeRow*> all = rows();
        return m_current &&
               std::none_of(all.begin(), all.end(), [](const TimeRow* row) { return row->hasFocus(); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier) {
            switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (!event->isAutoRepeat())
                    click();
                return;
            case Qt::Key_Up:
                return moveBy(-1);
            case Qt::Key_Down:
                return moveBy(1);
            case Qt::Key_PageUp:
                return moveBy(-pageRows());
            case Qt::Key_PageDown:
                return moveBy(pageRows());
            case Qt::Key_Home:
                return moveBy(-rows().size());
            case Qt::Key_End:
                return moveBy(rows().size());
            default:
                break;
            }
        }
        QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        tellSelection();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        tellSelection();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool dark = Appearance::isDark(this);
        // Where the keys are, when they brought it there.
        if (FocusRing::showsKeyboardFocus(this))
            p.fillPath(roundedPath(QRectF(rect()), Radius::control / 2.0), Palette::fill.resolve(dark));
        const QRectF inner = QRectF(rect()).adjusted(10, 0, -10, 0);
        p.setFont(systemFont(13, m_current ? semibold : QFont::Normal));
        p.setPen((m_current ? Palette::brandText : Palette::text).resolve(dark));
        drawTabular(p, inner, Qt::AlignLeft | Qt::AlignVCenter, m_option.label);
        if (!m_option.note.isEmpty()) {
            p.setFont(systemFont(11));
            p.setPen(Palette::textMuted.resolve(dark));
            p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, m_option.note);
        }
    }

private:
    QList<TimeRow*> rows() const {
        return parentWidget()->findChildren<TimeRow*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QScrollArea* area() const {
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                return scroll;
        return nullptr;
    }
    qsizetype pageRows() const {
        const QScrollArea* scroll = area();
        return scroll ? std::max(1, scroll->viewport()->height() / height() - 1) : 1;
    }
    void moveBy(qsizetype step) {
        const QList<TimeRow*> all = rows();
        const qsizetype at = std::clamp(all.indexOf(this) + step, qsizetype(0), all.size() - 1);
        TimeRow* next = all.value(at);
        if (!next || next == this)
            return;
        if (QScrollArea* scroll = area())
            scroll->ensureWidgetVisible(next, 0, 0);
        next->setFocus(Qt::TabFocusReason);
    }

    // The keys came or went: this row's selection changed, and the field's time row's with it.
    void tellSelection() {
        for (TimeRow* row : rows()) {
            if (row != this && !row->isCurrent())
                continue;
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(row, changed);
            QAccessible::updateAccessibility(&event);
        }
    }

    static QAccessibleInterface* rowFactory(const QString&, QObject* object);

    TimeOption m_option;
    bool m_current;
};

// A row reads as an item of the list, selected when it has the keys; pressing it picks it.
class TimeRowAccessible : public QAccessibleWidget {
public:
    explicit TimeRowAccessible(TimeRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<TimeRow*>(widget())->isSelected();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList(pressAction()) << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            static_cast<TimeRow*>(widget())->animateClick();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* TimeRow::rowFactory(const QString&, QObject* object) {
    auto* row = dynamic_cast<TimeRow*>(object);
    return row ? new TimeRowAccessible(row) : nullptr;
}

// The typed time. Outside typing its digits take equal widths, so times line up from field to field and
// row to row; while the user types, the editor lays the text out itself (its caret follows that layout).
class ClockEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (hasFocus() || text().isEmpty()) {
            QLineEdit::paintEvent(event);
            return;
        }
        QPainter p(this);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
        // The editor keeps 2 points between its contents' edge and the text.
        const QRect area =
            style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
        p.setFont(font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        drawTabular(p, QRectF(area).adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

QString clock(qint64 minutes) {
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes / 60),
                             static_cast<long long>(minutes % 60));
}

} // namespace

TimeField::Commit TimeField::commitDraft(const QString& draft, const QString& value,
                                         const std::optional<QString>& from,
                                         const std::optional<QString>& empty) {
    const std::optional<QString> parsed = parseTypedTime(draft);
    const Commit refused{value, value};
    if (!parsed)
        return refused;
    if (parsed->isEmpty())
        return empty ? Commit{QString(), QString()} : refused;
    if (from && minutesFromClock(*from) >= minutesFromClock(*parsed))
        return refused; // not strictly after `from`
    return {*parsed, *parsed};
}

QList<TimeOption> TimeField::timeOptions(const std::optional<QString>& from,
                                         const std::optional<QString>& empty) {
    QList<TimeOption> rows;
    if (empty)
        rows.append({QString(), *empty, QString()});
    const qint64 base = from ? minutesFromClock(*from) : 0;
    if (base > 1439)
        return rows; // nothing is left after `from` today
    qint64 first = from ? base + 15 : 0;
    if (first < 0)
        first += ((-first + 14) / 15) * 15; // a `from` below zero lists from its first step after midnight
    for (qint64 t = first; t < 1440; t += 15) {
        rows.append({clock(t), clock(t), from ? durationText(t - base) : QString()});
    }
    return rows;
}

std::optional<QString> TimeField::nearestTime(const QList<TimeOption>& options, const QString& value,
                                              const std::optional<QString>& from, int currentHour) {
    const QString reference = !value.isEmpty() ? value
                              : from           ? *from
                                               : QString::asprintf("%02d:00", currentHour);
    const qint64 target = minutesFromClock(reference);
    std::optional<QString> best;
    qint64 bestDistance = 0;
    for (const TimeOption& option : options) {
        if (option.value.isEmpty())
            continue;
        const qint64 distance = std::abs(minutesFromClock(option.value) - target);
        if (!best || distance < bestDistance) {
            best = option.value;
            bestDistance = distance;
        }
    }
    return best;
}

TimeField::TimeField(const QString& value, std::optional<QString> from, std::optional<QString> empty,
                     const QString& label, QWidget* parent)
    : FieldBox(parent, Radius::control, 38), m_value(value), m_from(std::move(from)),
      m_empty(std::move(empty)), m_label(label), m_edit(new ClockEdit), m_clock(nullptr) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit->setParent(row);
    m_edit->setFrame(false);
    styleEditor(m_edit, 15);
    m_edit->setPlaceholderText(m_empty.value_or(QString()));
    m_edit->setText(value);
    m_edit->setAccessibleName(label);
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit, 1);
    // The clock: a 16-point icon in a 28-point square. A click takes no focus, so the typed text stays put
    // until the list opens, which commits it; Tab stops at it.
    // Named by its field too: a form's two clocks ("From", "To") are told apart.
    const QString pick = QStringLiteral("Pick a time");
    m_clock = new IconButton(Lucide::named(u"clock"),
                             label.isEmpty() ? pick : label + QStringLiteral(", ") + pick.toLower(),
                             ControlSize::sm, false, ButtonVariant::ghost, row);
    m_clock->setToolTip(QString());
    m_clock->setFixedSize(28, 28);
    m_clock->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_clock);
    setContent(row, QMargins(Spacing::md, 0, Spacing::sm, 0));
    setFocusProxy(m_edit);
    tellValue();
    connect(m_edit, &QLineEdit::returnPressed, this, &TimeField::commit);
    connect(m_clock, &QAbstractButton::clicked, this, &TimeField::openList);
}

TimeField::~TimeField() {
    delete m_popover;
}

void TimeField::setValue(const QString& value) {
    if (value == m_value)
        return;
    m_edit->setText(value); // the draft follows every change of the value
    store(value);
}

void TimeField::store(const QString& value) {
    if (value == m_value)
        return;
    m_value = value;
    tellValue();
    emit valueChanged(m_value);
}

void TimeField::tellValue() {
    // The clock says the field's time: the keys come back to it after a pick, and a reader hears the new one
    // there (setting it tells the reader it changed).
    m_clock->setAccessibleDescription(m_value.isEmpty() ? m_empty.value_or(QString()) : m_value);
}

void TimeField::setFrom(std::optional<QString> from) {
    m_from = std::move(from);
}

void TimeField::setEmpty(std::optional<QString> empty) {
    m_empty = std::move(empty);
    m_edit->setPlaceholderText(m_empty.value_or(QString()));
    tellValue();
}

QString TimeField::draft() const {
    return m_edit->text();
}

bool TimeField::isOpen() const {
    return m_popover && m_popover->isVisible();
}

void TimeField::commit() {
    const Commit result = commitDraft(m_edit->text(), m_value, m_from, m_empty);
    m_edit->setText(result.draft);
    store(result.value);
}

bool TimeField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        commit(); // whatever takes the focus away, what was typed is read
    return FieldBox::eventFilter(watched, event);
}

void TimeField::pick(const QString& value) {
    if (m_popover)
        m_popover->withdraw();
    syncLook();
    m_edit->setText(value);
    // Stored before the keys go back, so the clock they land on says the new time.
    store(value);
    giveKeysBack();
}

void TimeField::giveKeysBack() {
    // The keys that opened the list go back where they were, with the ring, once it closes.
    QWidget* back = m_keysBack;
    m_keysBack = nullptr;
    if (!back || !back->isVisible() || !back->isEnabled())
        return;
    // Taken anew, so that the ring shows again.
    if (back->hasFocus())
        back->clearFocus();
    back->setFocus(Qt::TabFocusReason);
}

void TimeField::syncLook() {
    setFocusedOverride(isOpen() ? std::optional<bool>(true) : std::nullopt);
}

void TimeField::openList() {
    if (isOpen())
        return;
    // Opened from the keys, the list gives them back to its clock; else Qt puts the focus back as it was.
    m_keysBack = m_clock->hasFocus() ? m_clock : nullptr;
    if (m_edit->hasFocus())
        commit();
    delete m_popover;
    const QList<TimeOption> options = timeOptions(m_from, m_empty);
    auto* scroll = new QScrollArea;
    scroll->setFixedSize(180, 240);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The rows take the keys, not the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    setAccessibleRole(list, QAccessible::List);
    list->setAccessibleName(m_label);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::xs, Spacing::xs);
    column->setSpacing(0);
    QWidget* target = nullptr;
    const std::optional<QString> nearest = nearestTime(options, m_value, m_from, QTime::currentTime().hour());
    for (const TimeOption& option : options) {
        auto* row = new TimeRow(option, option.value == m_value, list);
        connect(row, &QAbstractButton::clicked, this, [this, v = option.value] { pick(v); });
        column->addWidget(row);
        if ((nearest && option.value == *nearest) || (!nearest && option.value.isEmpty() && !target))
            target = row;
    }
    column->addStretch();
    scroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turns it on; the popover's surface shows through
    m_popover = new Popover(scroll, Popover::Mode::grabbing, this);
    connect(m_popover, &Popover::dismissed, this, [this] {
        syncLook();
        giveKeysBack();
    });
    m_popover->present();
    // In the reader's tree as the clock's list while it shows.
    MenuAnchor::anchor(m_clock, m_popover);
    syncLook();
    // Centre the nearest row, without animation, once the list is laid out.
    list->adjustSize();
    if (target) {
        const int centre = target->y() + target->height() / 2 - scroll->viewport()->height() / 2;
        scroll->verticalScrollBar()->setValue(centre);
    }
    // The keys start on that row: the arrows move from it, Return or Space picks, Escape closes.
    if (!target)
        target = list->findChild<TimeRow*>(QString(), Qt::FindDirectChildrenOnly);
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

} // namespace nolvar

#include "moc_TimeField.cpp"
