#pragma once

#include "ask/composer/EntryDraft.h"

#include <QList>
#include <QUrl>

#include <variant>

namespace nolvar {

// Reading files into the séance's slots: local regular files only, at most 15 MiB, read with a bound (so
// neither an unknown size nor a file that grows gets past the limit), decoded as UTF-8, else Latin-1.
namespace EntryImport {

inline constexpr qint64 sizeLimit = 15'728'640;

enum class Refusal { tooBig, notAFile, unreadable };
using Outcome = std::variant<NamedText, Refusal>;

// The sentence shown for a refusal; none for an unreadable file, which shows nothing.
QString refusalText(Refusal refusal);
Outcome read(const QUrl& url);
// The size of a local regular file; 0 for anything else.
qint64 fileSize(const QUrl& url);
// A drop's files as (url, slot): the first two dropped, the larger first ("transcript" then "summary");
// one file goes to "summary" when a transcript is already there.
QList<std::pair<QUrl, QString>> routeDrop(const QList<QUrl>& urls, bool hasTranscript);

} // namespace EntryImport

} // namespace nolvar
