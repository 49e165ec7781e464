#include "design/TypedInput.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <optional>

namespace nolvar {

namespace {

// The text of a field the user can type into; none for anything else.
std::optional<QString> typedText(const QObject* object) {
    if (const auto* line = qobject_cast<const QLineEdit*>(object); line && !line->isReadOnly())
        return line->text();
    if (const auto* text = qobject_cast<const QTextEdit*>(object); text && !text->isReadOnly())
        return text->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(object); plain && !plain->isReadOnly())
        return plain->toPlainText();
    return std::nullopt;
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

} // namespace

TypedInput::TypedInput(const QWidget* root) {
    if (!root)
        return;
    for (const QWidget* widget : root->findChildren<QWidget*>())
        if (const std::optional<QString> text = typedText(widget))
            m_texts.insert(widget, *text);
}

void TypedInput::touch(const QWidget* receiver, const QWidget* root) {
    if (!root || !root->isAncestorOf(receiver))
        return;
    for (const QWidget* w = receiver; w && w != root; w = w->parentWidget()) {
        if (m_values.contains(w))
            continue;
        if (const std::optional<QVariant> value = chosenValue(w))
            m_values.insert(w, *value);
    }
}

bool TypedInput::heldIn(const QWidget* root) const {
    if (!root)
        return false;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        // A window of its own opened from the form (a file picker) holds nothing of the form's.
        if (widget->window() != root->window())
            continue;
        if (const auto before = m_values.constFind(widget); before != m_values.constEnd()) {
            if (chosenValue(widget) != std::optional<QVariant>(*before))
                return true;
            continue;
        }
        const std::optional<QString> text = typedText(widget);
        if (!text)
            continue;
        const auto kept = m_texts.constFind(widget);
        if (kept == m_texts.constEnd() ? !text->isEmpty() : *kept != *text)
            return true;
    }
    return false;
}

} // namespace nolvar
