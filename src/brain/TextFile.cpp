/*
 * Makes the file an entry is exported as and moves its bytes to and from disk. exported builds
 * name and type from the title and the format, with baseName cleaning the title first; write then
 * puts the bytes at the path the caller chose. The name is only a proposal: write looks at the
 * path it is given and at the data.
 */
#include "brain/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QTextBoundaryFinder>

namespace nolvar {

QString TextFile::baseName(const QString& title) {
    QString clean;
    clean.reserve(title.size());
    for (QChar c : title) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            clean.append(QLatin1Char('-'));
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            clean.append(c);
    }
    clean = clean.trimmed();
    // Trimming alone would leave ". .plan" hidden by its dot; the loop takes dots and spaces in
    // any mixture and leaves "plan".
    while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char(' ')))
        clean.remove(0, 1);
    // At most 120 user-perceived characters, never cutting one in two.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, clean);
    int count = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++count == 120) {
            clean.truncate(finder.position());
            break;
        }
    }
    // The cut at 120 can fall just after a space, so the end is trimmed once more.
    clean = clean.trimmed();
    return clean.isEmpty() ? QStringLiteral("Untitled") : clean;
}

TextFile TextFile::exported(const QByteArray& data, const QString& title, const QString& format) {
    TextFile file;
    file.data = data;
    file.name = baseName(title) + QLatin1Char('.') + format;
    if (format != QLatin1String("txt")) {
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("x.md"), QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault())
            file.type = type.name();
    }
    return file;
}

TextFile TextFile::read(const QString& path) {
    TextFile file;
    QFile in(path);
    // The isFile check keeps folders out before anything is opened.
    if (QFileInfo(path).isFile() && in.open(QIODevice::ReadOnly))
        file.data = in.readAll();
    return file;
}

std::optional<QString> TextFile::write(const QString& path) const {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    // QSaveFile writes beside the target and replaces it only in commit, so each early return
    // leaves an existing file as it was.
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        return out.errorString();
    }
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

} // namespace nolvar
