#include "design/TypedInput.h"

#include "design/HeldInput.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace nolvar {

namespace {

// The value a control held before the user first worked it, or as last given or saved.
constexpr const char* baselineProperty = "nolvar.baseline";
// The user changed the text since the last look at a change of it.
constexpr const char* editedProperty = "nolvar.edited";
// A look at a change of the text is on its way.
constexpr const char* lookingProperty = "nolvar.looking";
// The field's changes are followed.
constexpr const char* followedProperty = "nolvar.followed";

QTextDocument* documentOf(const QObject* object) {
    if (const auto* text = qobject_cast<const QTextEdit*>(object); text && !text->isReadOnly())
        return text->document();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(object); plain && !plain->isReadOnly())
        return plain->document();
    return nullptr;
}

bool isTextField(const QObject* object) {
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

// The value a control other than a text field declares the user sets; none for anything else (a button
// that does not switch declares its checked state, which never moves).
std::optional<QVariant> chosenValue(const QObject* object) {
    if (isTextField(object))
        return std::nullopt;
    const QMetaProperty property = object->metaObject()->userProperty();
    if (!property.isValid())
        return std::nullopt;
    if (const auto* button = qobject_cast<const QAbstractButton*>(object);
        button && !button->isCheckable() && qstrcmp(property.name(), "checked") == 0)
        return std::nullopt;
    return property.read(object);
}

std::optional<QVariant> valueOf(const QWidget* control) {
    if (const std::optional<QString> text = TypedInput::textOf(control))
        return QVariant(*text);
    return chosenValue(control);
}

// Once the change (and what the app wrote into the field while it was made) is over: a change the user
// made keeps the baseline; one the owner made alone gives the field its new value.
void look(QWidget* field) {
    field->setProperty(lookingProperty, QVariant());
    bool edited = field->property(editedProperty).toBool();
    if (const QTextDocument* document = documentOf(field))
        edited = edited || document->isModified();
    field->setProperty(editedProperty, QVariant());
    if (!edited)
        field->setProperty(baselineProperty, QVariant());
}

void changed(QWidget* field) {
    if (field->property(lookingProperty).toBool())
        return;
    field->setProperty(lookingProperty, true);
    QTimer::singleShot(0, field, [field] { look(field); });
}

// From the user's first touch on, a change the owner makes alone is told from the user's.
void follow(QWidget* field) {
    if (field->property(followedProperty).toBool())
        return;
    field->setProperty(followedProperty, true);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        QObject::connect(line, &QLineEdit::textEdited, line,
                         [line] { line->setProperty(editedProperty, true); });
        QObject::connect(line, &QLineEdit::textChanged, line, [line] { changed(line); });
    } else if (QTextDocument* document = documentOf(field)) {
        QObject::connect(document, &QTextDocument::contentsChanged, field, [field] { changed(field); });
    }
}

} // namespace

std::optional<QString> TypedInput::textOf(const QWidget* control) {
    if (const auto* line = qobject_cast<const QLineEdit*>(control); line && !line->isReadOnly())
        return line->text();
    if (const QTextDocument* document = documentOf(control))
        return document->toPlainText();
    return std::nullopt;
}

bool TypedInput::keptByOwner(const QWidget* control) {
    return isTextField(control) && HeldInput::keeping(control) == HeldInput::Keeping::byOwner;
}

void TypedInput::touchText(QWidget* receiver) {
    // A text edit's menu and drops reach its viewport.
    QWidget* field = textOf(receiver) ? receiver : receiver->parentWidget();
    if (!field || !textOf(field))
        return;
    follow(field);
    if (!field->property(baselineProperty).isValid())
        field->setProperty(baselineProperty, *textOf(field));
}

void TypedInput::touchPicks(QWidget* receiver, const QWidget* root) {
    if (!root || !root->isAncestorOf(receiver))
        return;
    for (QWidget* w = receiver; w && w != root; w = w->parentWidget()) {
        if (w->property(baselineProperty).isValid())
            continue;
        if (const std::optional<QVariant> value = chosenValue(w))
            w->setProperty(baselineProperty, *value);
    }
}

bool TypedInput::differs(const QWidget* control) {
    if (!control || keptByOwner(control))
        return false;
    const QVariant baseline = control->property(baselineProperty);
    if (!baseline.isValid())
        return false;
    const std::optional<QVariant> value = valueOf(control);
    return value && *value != baseline;
}

QList<QWidget*> TypedInput::heldIn(const QWidget* root) {
    QList<QWidget*> held;
    if (!root)
        return held;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // A window of its own opened from the form (a file picker) holds nothing of the form's.
        if (widget->window() == root->window() && differs(widget))
            held.append(widget);
    }
    return held;
}

TypedInput::Reading TypedInput::sending(const QWidget* root) {
    Reading reading;
    if (!root)
        return reading;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QVariant before = widget->property(baselineProperty);
        if (!before.isValid())
            continue;
        if (const std::optional<QVariant> value = valueOf(widget)) {
            reading.controls.append(widget);
            reading.values.append(*value);
            reading.before.append(before);
            widget->setProperty(baselineProperty, *value);
        }
    }
    return reading;
}

void TypedInput::refused(const Reading& reading) {
    for (qsizetype i = 0; i < reading.controls.size(); ++i) {
        QWidget* control = reading.controls[i];
        if (control && control->property(baselineProperty) == reading.values[i])
            control->setProperty(baselineProperty, reading.before[i]);
    }
}

void TypedInput::forget(const QWidget* root) {
    if (!root)
        return;
    const_cast<QWidget*>(root)->setProperty(baselineProperty, QVariant());
    for (QWidget* widget : root->findChildren<QWidget*>())
        widget->setProperty(baselineProperty, QVariant());
}

bool TypedInput::give(QWidget* control, const std::function<void()>& put) {
    if (!control || differs(control) || !heldIn(control).isEmpty())
        return false;
    put();
    forget(control);
    return true;
}

QString TypedInput::nameOf(const QWidget* control) {
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    // A field drawn in a box of its own is named on the box.
    const QWidget* box = control->parentWidget();
    if (box && box->focusProxy() == control && !box->accessibleName().isEmpty())
        return box->accessibleName();
    if (const auto* line = qobject_cast<const QLineEdit*>(control))
        return line->placeholderText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->placeholderText();
    if (const auto* text = qobject_cast<const QTextEdit*>(control))
        return text->placeholderText();
    return {};
}

} // namespace nolvar
