/*
 * Reads a chosen or dropped file into a NamedText, or says why it was refused. read checks the
 * path, opens it, checks the open handle, then reads and decodes; the first failed step decides
 * the refusal. routeDrop comes before that and pairs dropped files with slots by comparing their
 * sizes.
 */
#include "ask/composer/EntryImport.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>

#include <algorithm>

namespace nolvar::EntryImport {

QString refusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::tooBig:
        return QStringLiteral("That file is too big. Keep it under 15 MB of text.");
    case Refusal::notAFile:
        return QStringLiteral("Something went wrong. Try again.");
    case Refusal::unreadable:
        break;
    }
    return {};
}

qint64 fileSize(const QUrl& url) {
    if (!url.isLocalFile())
        return 0;
    const QFileInfo info(url.toLocalFile());
    return info.isFile() ? info.size() : 0;
}

Outcome read(const QUrl& url) {
    if (!url.isLocalFile())
        return Refusal::notAFile;
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isFile())
        return Refusal::notAFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Refusal::unreadable;
    // What was opened is checked again, so a path swapped for a pipe or a device after the first look is
    // refused too.
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode))
        return Refusal::notAFile;
    // Asks for one byte past the limit: a file of exactly 15,728,640 bytes passes, while a longer
    // one yields 15,728,641 and is refused without being read whole.
    const QByteArray bytes = file.read(sizeLimit + 1);
    if (bytes.size() > sizeLimit)
        return Refusal::tooBig;
    if (file.error() != QFileDevice::NoError)
        return Refusal::unreadable;
    // Stateless makes a sequence cut off at the end count as an error too. The Latin-1 fallback
    // cannot fail, since each byte maps to one character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return NamedText{QFileInfo(path).fileName(), text};
}

QList<std::pair<QUrl, QString>> routeDrop(const QList<QUrl>& urls, bool hasTranscript) {
    QList<QUrl> taken = urls.mid(0, 2);
    // Stable, so files of equal size keep their drop order; anything that is not a local regular
    // file counts as 0 and sorts last.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const QUrl& a, const QUrl& b) { return fileSize(a) > fileSize(b); });
    if (taken.size() == 2)
        return {{taken[0], QStringLiteral("transcript")}, {taken[1], QStringLiteral("summary")}};
    if (taken.size() == 1)
        return {{taken[0], hasTranscript ? QStringLiteral("summary") : QStringLiteral("transcript")}};
    return {};
}

} // namespace nolvar::EntryImport
