#include "settings/kit/Quiet.h"

#include "design/AccessibleRole.h"
#include "design/Fonts.h"

namespace nolvar {

Quiet::Quiet(const QString& text, QWidget* parent)
    : TokenLabel(text, systemFont(13), Palette::textMuted, parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A sentence of its own: a reader reaches it as text, not as a part of the layout.
    setAccessibleRole(this, QAccessible::StaticText);
}

} // namespace nolvar

#include "moc_Quiet.cpp"
