#include "seance/NoteMarks.h"

#include "client/Hashing.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <vector>

namespace nolvar::NoteMarks {

JSON Stamp::toJSON() const {
    JSON json = JSON::object({});
    if (t)
        json.set(QStringLiteral("t"), *t);
    return json;
}

std::optional<Stamp> Stamp::fromJSON(const JSON& json) {
    if (!json.isObject())
        return std::nullopt;
    const JSON* t = json.objectValue().find(QStringLiteral("t"));
    if (!t || t->isNull())
        return Stamp{};
    if (!t->isNumber())
        return std::nullopt;
    return Stamp{t->numberValue()};
}

size_t qHash(const Stamp& stamp, size_t seed) noexcept {
    return hashOptional(stamp.t, seed);
}

namespace {

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isSpaceOrTab(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Offsets removed from the old lines and inserted into the new ones, from a longest common subsequence.
struct Difference {
    std::vector<int> removals;
    std::vector<int> insertions;
};

Difference difference(const QStringList& from, const QStringList& to) {
    const int n = int(from.size());
    const int m = int(to.size());
    int prefix = 0;
    while (prefix < n && prefix < m && from[prefix] == to[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && from[n - 1 - suffix] == to[m - 1 - suffix])
        ++suffix;
    const int a = n - prefix - suffix;
    const int b = m - prefix - suffix;
    // Lengths of the common subsequences of the tails of the middle parts.
    std::vector<int> table(size_t(a + 1) * size_t(b + 1), 0);
    auto at = [&](int i, int j) -> int& { return table[size_t(i) * size_t(b + 1) + size_t(j)]; };
    for (int i = a - 1; i >= 0; --i)
        for (int j = b - 1; j >= 0; --j)
            at(i, j) = from[prefix + i] == to[prefix + j] ? at(i + 1, j + 1) + 1
                                                          : std::max(at(i + 1, j), at(i, j + 1));
    Difference diff;
    int i = 0;
    int j = 0;
    while (i < a || j < b) {
        if (i < a && j < b && from[prefix + i] == to[prefix + j]) {
            ++i;
            ++j;
        } else if (j < b && (i == a || at(i, j + 1) >= at(i + 1, j))) {
            diff.insertions.push_back(prefix + j);
            ++j;
        } else {
            diff.removals.push_back(prefix + i);
            ++i;
        }
    }
    return diff;
}

void fit(QList<Stamp>& stamps, qsizetype count) {
    if (stamps.size() > count)
        stamps.resize(count);
    while (stamps.size() < count)
        stamps.append(Stamp{});
}

} // namespace

QStringList lines(const QString& text) {
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            result.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    result.append(text.mid(start));
    return result;
}

QString trimmedOfSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QList<Stamp> realign(const QList<Stamp>& stamps, const QString& oldText, const QString& newText,
                     std::optional<double> time) {
    const QStringList oldLines = lines(oldText);
    const QStringList newLines = lines(newText);
    QList<Stamp> result = stamps;
    fit(result, oldLines.size());

    const Difference diff = difference(oldLines, newLines);
    QMap<int, Stamp> removed;
    for (int offset : diff.removals)
        if (offset < result.size())
            removed.insert(offset, result[offset]);
    for (auto it = removed.keyValueEnd(); it != removed.keyValueBegin();) {
        --it;
        result.removeAt(it->first);
    }
    for (int offset : diff.insertions) {
        const Stamp stamp = removed.value(offset, Stamp{});
        if (offset >= result.size())
            result.append(stamp);
        else
            result.insert(offset, stamp);
    }
    fit(result, newLines.size());

    if (time) {
        for (qsizetype i = 0; i < result.size(); ++i)
            if (!result[i].t && !trimmedOfSpaces(newLines[i]).isEmpty())
                result[i].t = *time;
    }
    return result;
}

} // namespace nolvar::NoteMarks
