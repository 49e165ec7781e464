#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace nolvar {

// Hands a link to the desktop through xdg-open, judged by how xdg-open ends rather than by its start: it
// reports failure (exit status 3 or 4) when no program takes the link. Where xdg-open runs the chosen program
// in the foreground it only ends with that program, so one still running after `patienceMs` took the link.
class XdgOpen {
public:
    static constexpr int patienceMs = 8000;

    // True when xdg-open ended well or still runs after `patience`; false when it could not be started or
    // ended in failure. The caller checks the link first: any scheme is handed on.
    static QCoro::Task<bool> open(QUrl link, int patience = patienceMs);

    // The desktop entry that opens links of this scheme (xdg-mime's answer for x-scheme-handler/<scheme>):
    // empty when none does, none when xdg-mime cannot tell.
    static QCoro::Task<std::optional<QString>> schemeHandler(QString scheme);
};

} // namespace nolvar
