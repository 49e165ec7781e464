#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace nolvar {

// A plain file an entry is exported as: its bytes, the name proposed to the save dialog and its type.
struct TextFile {
    QByteArray data;
    QString name;
    QString type = QStringLiteral("text/plain"); // a MIME type name

    // The export of an entry in `format` ("md" or "txt"): named after the title made safe for a file name,
    // typed text/plain for "txt" and by the "md" extension otherwise (text/plain when unknown).
    static TextFile exported(const QByteArray& data, const QString& title, const QString& format);
    // A title as a file's base name: no folder separators, control characters or leading dots, at most
    // 120 characters; "Untitled" when nothing is left.
    static QString baseName(const QString& title);
    // A file's regular contents, empty when it has none or cannot be read; no name, plain text.
    static TextFile read(const QString& path);
    // Writes the bytes to `path` at once or not at all; the reason when it failed.
    std::optional<QString> write(const QString& path) const;

    friend bool operator==(const TextFile&, const TextFile&) = default;
};

} // namespace nolvar
