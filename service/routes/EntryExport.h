#pragma once

#include <QJsonObject>

#include <string>

namespace nolvar::service {

// What an export holds: the summary with the analysis, notes, decisions and action points; the transcript;
// in Markdown or as plain text.
struct ExportChoice {
    bool summary = true;
    bool transcript = false;
    bool markdown = true;
};

// An entry, as its page shows it (the page's "memory"), written out as a file: its title, then each chosen
// part that holds something.
std::string exportedEntry(const QJsonObject& memory, const ExportChoice& choice);

} // namespace nolvar::service
