#include "design/NoticeLine.h"

#include "design/AccessibleRole.h"

#include <QAccessible>

namespace nolvar {

NoticeLine::NoticeLine(const QFont& font, const Token& color, QWidget* parent)
    : TokenLabel(QString(), font, color, parent) {
    setAccessibleRole(this, QAccessible::Notification);
}

void NoticeLine::tell(const QString& text) {
    const bool again = isVisible() && !text.isEmpty() && text != this->text();
    setText(text);
    if (!again)
        return;
    // A shown line says nothing by changing its words: it shows again for the reader.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace nolvar

#include "moc_NoticeLine.cpp"
