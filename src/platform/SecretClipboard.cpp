/*
 * Offers the text and its secrecy hint in one QMimeData, which the clipboard then owns; with no
 * clipboard the call does nothing.
 */
#include "platform/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace nolvar {

void copySecret(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(secretHintType), QByteArray(secretHintValue));
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

} // namespace nolvar
