#pragma once

#include <QChar>
#include <QStringList>

namespace nolvar::test {

// Whether `lines` show `title` with every break between words: each line is a run of the title's next
// words, or the next word alone cut short with an ellipsis.
inline bool breaksBetweenWords(const QString& title, const QStringList& lines) {
    const QStringList words = title.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype next = 0;
    for (const QString& line : lines) {
        if (line.endsWith(QChar(0x2026))) {
            if (next >= words.size() || !words[next].startsWith(line.chopped(1)))
                return false;
            ++next;
            continue;
        }
        for (const QString& word : line.split(QLatin1Char(' '))) {
            if (next >= words.size() || words[next] != word)
                return false;
            ++next;
        }
    }
    return next == words.size();
}

} // namespace nolvar::test
