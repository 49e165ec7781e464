#include "seance/NoteMarks.h"

#include "client/Hashing.h"

#include <QHash>

#include <algorithm>
#include <limits>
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

bool isBlank(const QString& line) {
    return std::all_of(line.begin(), line.end(), isSpaceOrTab);
}

// The most work, in steps along the diagonals of the edit graph, spent looking for the fewest changes:
// about what a few thousand changed lines of each side cost, tens of milliseconds. Past it, what is left
// is taken as replaced in place, so that a huge paste over many lines stays quick.
constexpr qint64 searchBudget = qint64(1) << 24;

// A longest common subsequence of two sequences of line numbers, by Myers' O(ND) search for the middle of
// a shortest edit path from both ends, in space linear in the lengths.
class Alignment {
public:
    Alignment(const std::vector<int>& a, const std::vector<int>& b)
        : m_a(a), m_b(b), m_forward(a.size() + b.size() + 3), m_backward(a.size() + b.size() + 3),
          m_partner(b.size(), -1) {}

    // For each line of b, the line of a it keeps, or -1.
    std::vector<int> run() {
        struct Box {
            int x0, x1, y0, y1;
        };
        // A stack rather than recursion: past the budget, the halves need not shrink by half.
        std::vector<Box> boxes{{0, int(m_a.size()), 0, int(m_b.size())}};
        while (!boxes.empty()) {
            Box box = boxes.back();
            boxes.pop_back();
            while (box.x0 < box.x1 && box.y0 < box.y1 && m_a[size_t(box.x0)] == m_b[size_t(box.y0)])
                m_partner[size_t(box.y0++)] = box.x0++;
            while (box.x0 < box.x1 && box.y0 < box.y1 && m_a[size_t(box.x1 - 1)] == m_b[size_t(box.y1 - 1)])
                m_partner[size_t(--box.y1)] = --box.x1;
            if (box.x0 == box.x1 || box.y0 == box.y1 || m_work > searchBudget)
                continue;
            const auto [x, y] = middle(box.x0, box.x1, box.y0, box.y1);
            boxes.push_back({x, box.x1, y, box.y1});
            boxes.push_back({box.x0, x, box.y0, y});
        }
        return std::move(m_partner);
    }

private:
    // A point of a shortest edit path through a[x0, x1) × b[y0, y1), whose first and last lines differ,
    // that splits its changes in two halves; past the budget, the point either search has come furthest.
    std::pair<int, int> middle(int x0, int x1, int y0, int y1) {
        // Diagonal k holds the points with x - y == k; each array keeps the furthest x reached on each.
        const int kmin = x0 - y1;
        const int kmax = x1 - y0;
        const int fmid = x0 - y0;
        const int bmid = x1 - y1;
        const bool odd = (fmid - bmid) % 2 != 0;
        int* fd = m_forward.data() + m_b.size() + 1;
        int* bd = m_backward.data() + m_b.size() + 1;
        fd[fmid] = x0;
        bd[bmid] = x1;
        int fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
        for (;;) {
            // One more change from the start, on every diagonal it can reach.
            if (fmin > kmin)
                fd[--fmin - 1] = -1;
            else
                ++fmin;
            if (fmax < kmax)
                fd[++fmax + 1] = -1;
            else
                --fmax;
            for (int k = fmax; k >= fmin; k -= 2) {
                int x = std::max(fd[k - 1] + 1, fd[k + 1]);
                int y = x - k;
                const int from = x;
                while (x < x1 && y < y1 && m_a[size_t(x)] == m_b[size_t(y)]) {
                    ++x;
                    ++y;
                }
                m_work += 1 + x - from;
                fd[k] = x;
                if (odd && bmin <= k && k <= bmax && bd[k] <= x)
                    return {x, y};
            }
            // One more change from the end.
            if (bmin > kmin)
                bd[--bmin - 1] = std::numeric_limits<int>::max();
            else
                ++bmin;
            if (bmax < kmax)
                bd[++bmax + 1] = std::numeric_limits<int>::max();
            else
                --bmax;
            for (int k = bmax; k >= bmin; k -= 2) {
                int x = std::min(bd[k - 1], bd[k + 1] - 1);
                int y = x - k;
                const int from = x;
                while (x > x0 && y > y0 && m_a[size_t(x - 1)] == m_b[size_t(y - 1)]) {
                    --x;
                    --y;
                }
                m_work += 1 + from - x;
                bd[k] = x;
                if (!odd && fmin <= k && k <= fmax && x <= fd[k])
                    return {x, y};
            }
            if (m_work > searchBudget)
                return furthest(x0, x1, y0, y1, fd, fmin, fmax, bd, bmin, bmax);
        }
    }

    // The point of either search that has gone furthest towards the other end, held inside the box.
    static std::pair<int, int> furthest(int x0, int x1, int y0, int y1, const int* fd, int fmin, int fmax,
                                        const int* bd, int bmin, int bmax) {
        int forwardSum = -1, forwardX = x0;
        for (int k = fmax; k >= fmin; k -= 2) {
            int x = std::min(fd[k], x1);
            int y = x - k;
            if (y > y1) {
                x = y1 + k;
                y = y1;
            }
            if (x + y > forwardSum) {
                forwardSum = x + y;
                forwardX = x;
            }
        }
        int backwardSum = std::numeric_limits<int>::max(), backwardX = x1;
        for (int k = bmax; k >= bmin; k -= 2) {
            int x = std::max(bd[k], x0);
            int y = x - k;
            if (y < y0) {
                x = y0 + k;
                y = y0;
            }
            if (x + y < backwardSum) {
                backwardSum = x + y;
                backwardX = x;
            }
        }
        if ((x1 + y1) - backwardSum < forwardSum - (x0 + y0))
            return {forwardX, forwardSum - forwardX};
        return {backwardX, backwardSum - backwardX};
    }

    const std::vector<int>& m_a;
    const std::vector<int>& m_b;
    std::vector<int> m_forward;
    std::vector<int> m_backward;
    std::vector<int> m_partner;
    qint64 m_work = 0;
};

} // namespace

std::vector<int> keptLines(const QStringList& from, const QStringList& to) {
    const int n = int(from.size());
    const int m = int(to.size());
    std::vector<int> partner(size_t(m), -1);
    int prefix = 0;
    while (prefix < n && prefix < m && from[prefix] == to[prefix]) {
        partner[size_t(prefix)] = prefix;
        ++prefix;
    }
    int suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && from[n - 1 - suffix] == to[m - 1 - suffix]) {
        partner[size_t(m - 1 - suffix)] = n - 1 - suffix;
        ++suffix;
    }
    // The changed middles as numbers, one per distinct line; a line found on one side only is changed
    // whatever the alignment, and is left out of the search.
    QHash<QStringView, int> numbers;
    std::vector<int> oldNumbers;
    oldNumbers.reserve(size_t(n - prefix - suffix));
    for (int i = prefix; i < n - suffix; ++i) {
        auto found = numbers.find(QStringView(from[i]));
        if (found == numbers.end())
            found = numbers.insert(QStringView(from[i]), int(numbers.size()));
        oldNumbers.push_back(*found);
    }
    std::vector<char> inNew(numbers.size(), 0);
    std::vector<int> b, bAt;
    for (int j = prefix; j < m - suffix; ++j) {
        const auto found = numbers.constFind(QStringView(to[j]));
        if (found == numbers.cend())
            continue;
        inNew[size_t(*found)] = 1;
        b.push_back(*found);
        bAt.push_back(j);
    }
    std::vector<int> a, aAt;
    for (int i = prefix; i < n - suffix; ++i) {
        const int number = oldNumbers[size_t(i - prefix)];
        if (inNew[size_t(number)]) {
            a.push_back(number);
            aAt.push_back(i);
        }
    }
    const std::vector<int> kept = Alignment(a, b).run();
    for (size_t j = 0; j < kept.size(); ++j)
        if (kept[j] >= 0)
            partner[size_t(bAt[j])] = aAt[size_t(kept[j])];
    return partner;
}

namespace {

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
    QList<Stamp> old = stamps;
    fit(old, oldLines.size());

    // A kept line keeps its stamp; a line inserted where one was removed (a line replaced in place) takes
    // the stamp of the line it replaces.
    const std::vector<int> kept = keptLines(oldLines, newLines);
    std::vector<char> removed(size_t(oldLines.size()), 1);
    for (int i : kept)
        if (i >= 0)
            removed[size_t(i)] = 0;
    QList<Stamp> result;
    result.reserve(newLines.size());
    for (qsizetype j = 0; j < newLines.size(); ++j) {
        const int i = kept[size_t(j)];
        if (i >= 0)
            result.append(old[i]);
        else if (j < old.size() && removed[size_t(j)])
            result.append(old[j]);
        else
            result.append(Stamp{});
    }

    if (time) {
        for (qsizetype i = 0; i < result.size(); ++i)
            if (!result[i].t && !isBlank(newLines[i]))
                result[i].t = *time;
    }
    return result;
}

} // namespace nolvar::NoteMarks
