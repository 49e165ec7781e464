/*
 * Speaks words through a notice line of no size, kept in the window of the given widget. The first
 * call for a window makes the line, and later calls find it by its object name. Without a widget
 * nothing is said.
 */
#include "design/Spoken.h"

#include "design/Fonts.h"
#include "design/NoticeLine.h"
#include "design/Palette.h"

#include <QWidget>

namespace nolvar {

namespace {

const QString spokenName = QStringLiteral("nolvar-spoken");

} // namespace

void speak(QWidget* near, const QString& words) {
    QWidget* host = near ? near->window() : nullptr;
    if (!host)
        return;
    // Only direct children count, so a line belonging to a dialog parented to this window is not
    // picked up.
    auto* line = host->findChild<NoticeLine*>(spokenName, Qt::FindDirectChildrenOnly);
    if (!line) {
        line = new NoticeLine(systemFont(11), Palette::text, host);
        line->setObjectName(spokenName);
        line->setFixedSize(0, 0);
        line->show();
    }
    // A notification speaks as it shows: cleared first, the same words show again.
    line->tell(QString());
    line->tell(words);
}

QString addedWords(const QString& what) {
    return QStringLiteral("\u201c") + what.trimmed() + QStringLiteral("\u201d added");
}

QString removedWords(const QString& what) {
    return QStringLiteral("\u201c") + what.trimmed() + QStringLiteral("\u201d removed");
}

} // namespace nolvar
