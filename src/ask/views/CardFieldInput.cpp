/*
 * Builds the editor for a single card field and reports what the user does with it as text. The
 * constructor picks a control from the field's edit kind, seeds it with the starting value and
 * connects its change signal to write, which drops repeats and emits valueChanged. The value is
 * stored before any control exists, so it stays whole even when the editor shows only a cut
 * beginning. Plain text goes into a small frame that paints its own surface and border around a
 * bare line edit.
 */
#include "ask/views/CardFieldInput.h"

#include "ask/views/DaysField.h"
#include "design/DayPicker.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Popover.h"
#include "design/SelectField.h"
#include "design/Shapes.h"
#include "design/TextArea.h"
#include "design/TimeField.h"
#include "design/TokenLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>

namespace nolvar {

namespace {

// One line of text on the surface, in a border that shows focus and hover.
class TextLine : public QWidget {
public:
    explicit TextLine(const QString& text, QWidget* parent)
        : QWidget(parent), m_edit(new QLineEdit(text, this)) {
        m_edit->setFrame(false);
        m_edit->setFont(systemFont(13));
        m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
        QPalette palette = m_edit->palette();
        // The frame paints the rounded surface itself; an opaque base in the line edit would cover
        // it with a square block.
        palette.setColor(QPalette::Base, Qt::transparent);
        m_edit->setPalette(palette);
        // Keyboard focus lands on the inner line edit, so the frame learns of it only through this
        // filter.
        m_edit->installEventFilter(this);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(Spacing::smPlus, 0, Spacing::smPlus, 0);
        layout->addWidget(m_edit);
        setFixedHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
    }

    QLineEdit* edit() const { return m_edit; }

protected:
    // The update is merely scheduled, so the border is painted after the focus has settled. The
    // event is passed on, and the line edit still handles it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }
    // Moving the pointer from the frame onto the line edit inside it sends the frame no Leave, so
    // the hover border holds across the whole field.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            m_hover = event->type() == QEvent::Enter;
            update();
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.fillPath(roundedPath(r, Radius::control), Palette::surface.on(this));
        if (const Token* border = CardFieldInput::textBorder(m_edit->hasFocus(), m_hover)) {
            p.setPen(QPen(border->on(this), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(innerBorderPath(r, Radius::control));
        }
    }

private:
    QLineEdit* m_edit;
    bool m_hover = false;
};

} // namespace

CardFieldInput::CardFieldInput(const Card::Field& field, const QString& lang, const QString& value,
                               QWidget* parent)
    : QWidget(parent), m_value(value) {
    setAccessibleName(field.label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString& edit = field.edit;
    // A text of exactly Card::shownLength still counts as whole and stays editable; one more
    // character makes it read-only.
    const bool isCut = value.size() > Card::shownLength;
    // What goes into the layout. It differs from m_control when a suffix puts the control inside a
    // row of its own.
    QWidget* shown = nullptr;
    if (edit == QLatin1String("select")) {
        QList<SelectOption> options;
        for (const auto& choice : field.choices)
            options.append({choice.v, choice.t});
        auto* select = new SelectField(options, value, false, this);
        // This signal carries a QVariant, so a lambda turns it into text; the other editors
        // connect straight to write.
        connect(select, &SelectField::valueChanged, this, [this](const QVariant& v) { write(v.toString()); });
        m_control = shown = select;
    } else if (edit == QLatin1String("date")) {
        auto* date =
            new DateField(value, QStringLiteral("Pick a day"), std::nullopt, std::nullopt, false, this);
        connect(date, &DayPicker::valueChanged, this, &CardFieldInput::write);
        // The card's fields read in one size: the day as the texts beside it.
        for (TokenLabel* text : date->findChildren<TokenLabel*>())
            text->setFont(systemFont(13));
        m_control = shown = date;
    } else if (edit == QLatin1String("time")) {
        auto* time = new TimeField(value, std::nullopt, std::nullopt, field.label, this);
        time->editor()->setFont(systemFont(13));
        connect(time, &TimeField::valueChanged, this, &CardFieldInput::write);
        m_control = time;
        shown = withSuffix(time, field.suffix);
    } else if (edit == QLatin1String("days")) {
        auto* days = new DaysField(value, lang, this);
        connect(days, &DaysField::valueChanged, this, &CardFieldInput::write);
        m_control = shown = days;
    } else if (edit == QLatin1String("textarea")) {
        auto* area = new TextArea(QString(), 72, false, this);
        // Filled before the connection below is made: otherwise loading a cut text would reach
        // write and replace the whole value.
        area->setText(Card::shownValue(value));
        // A text shown cut is read, not edited: an edit would send the cut text back in its place.
        area->editor()->setReadOnly(isCut);
        connect(area, &TextArea::textChanged, this, &CardFieldInput::write);
        m_control = shown = area;
    } else {
        auto* line = new TextLine(Card::shownValue(value), this);
        m_line = line->edit();
        m_line->setAccessibleName(field.label);
        m_line->setReadOnly(isCut);
        connect(m_line, &QLineEdit::textChanged, this, &CardFieldInput::write);
        m_control = line;
        shown = withSuffix(line, field.suffix);
    }
    layout->addWidget(shown);
}

// Closing the window moves the focus out of a time field, which then commits its draft: by then this
// object is half destroyed, so its controls no longer reach it.
CardFieldInput::~CardFieldInput() {
    // The search is recursive, so it also finds a control that withSuffix moved into a row.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// Focus wins over hover, so a focused field keeps the accent while the pointer is on it.
const Token* CardFieldInput::textBorder(bool focused, bool hover) {
    // Always a field to type in, never plain text: a resting border, stronger under the pointer.
    if (focused)
        return &Palette::accent;
    if (hover)
        return &Palette::lineStrong;
    return &Palette::line;
}

// Compares with the last value reported, not the starting one: from "12", typing 3 emits "123",
// and deleting it emits "12" again.
void CardFieldInput::write(const QString& value) {
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}

// Without a suffix the control comes back as it is. Otherwise it moves into a new row, where its
// stretch of 1 gives it the width the fixed label leaves.
QWidget* CardFieldInput::withSuffix(QWidget* control, const QString& suffix) {
    if (suffix.isEmpty())
        return control;
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::sm);
    control->setParent(row);
    layout->addWidget(control, 1, Qt::AlignVCenter);
    auto* label = new TokenLabel(suffix, systemFont(13), Palette::textMuted, row);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    return row;
}

} // namespace nolvar

#include "moc_CardFieldInput.cpp"
