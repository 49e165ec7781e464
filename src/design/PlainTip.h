#pragma once

#include <QString>
#include <QTextDocument>

namespace nolvar {

// Qt reads a tooltip as rich text when it looks like markup; text from outside ("Take <name> off") is shown
// as it stands: escaped when it could be taken for markup, unchanged otherwise.
inline QString plainTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace nolvar
