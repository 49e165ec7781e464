#include "design/TypedInput.h"

#include <QLineEdit>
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

} // namespace

TypedInput::TypedInput(const QWidget* root) {
    if (!root)
        return;
    for (const QWidget* widget : root->findChildren<QWidget*>())
        if (const std::optional<QString> text = typedText(widget))
            m_texts.insert(widget, *text);
}

bool TypedInput::heldIn(const QWidget* root) const {
    if (!root)
        return false;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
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
