#include "settings/kit/Quiet.h"

#include "design/Fonts.h"

namespace nolvar {

Quiet::Quiet(const QString& text, QWidget* parent)
    : TokenLabel(text, systemFont(13), Palette::textMuted, parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

} // namespace nolvar
