/*
 * Sorts transcript lines into speakers by how alike their voiceprints are, then turns the groups
 * into display names. The lines are split by channel, and each channel is grouped alone: groups
 * are opened in one pass, refined, merged, rid of those with little speech, and then spread to the
 * lines without a usable print. A group's number is also its index in the list of references, so
 * the two must be renewed together, which renumber does.
 */
#include "seance/VoiceGroups.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace nolvar::VoiceGroups {

namespace {

struct Kept {
    QUuid id;
    double length;
    QVector<float> print;
};

// Sums the prints of each group and scales the sum to length one; how long a line lasted plays no
// part.
QList<QVector<float>> references(const QList<Kept>& kept, const Assignment& assignment, int k) {
    if (kept.isEmpty())
        return {};
    QList<QVector<float>> sums(k, QVector<float>(kept.first().print.size(), 0.0f));
    for (const Kept& line : kept) {
        const int g = assignment.value(line.id, -1);
        if (g < 0 || g >= k)
            continue;
        for (qsizetype i = 0; i < line.print.size(); ++i)
            sums[g][i] += line.print[i];
    }
    for (QVector<float>& sum : sums)
        sum = normalized(sum);
    return sums;
}

// Group numbers made consecutive from 0 in their order; the references made anew.
QList<QVector<float>> renumber(const QList<Kept>& kept, Assignment& assignment) {
    std::set<int> distinct;
    for (int g : std::as_const(assignment))
        distinct.insert(g);
    std::map<int, int> rank;
    // The size is read before the insertion, so groups 0, 3 and 5 get ranks 0, 1 and 2.
    for (int g : distinct)
        rank.emplace(g, int(rank.size()));
    for (auto it = assignment.begin(); it != assignment.end(); ++it)
        it.value() = rank.at(it.value());
    return references(kept, assignment, int(distinct.size()));
}

double sortKey(double at) {
    // NaN would break the ordering that std::stable_sort needs, so lines with such a start go
    // last.
    return std::isnan(at) ? std::numeric_limits<double>::infinity() : at;
}

} // namespace

size_t qHash(const Heard& heard, size_t seed) noexcept {
    return qHashMulti(seed, heard.id, heard.channel, heard.at, heard.to);
}

QVector<float> normalized(const QVector<float>& vector) {
    double sum = 0;
    for (float v : vector)
        sum += double(v) * double(v);
    // The lower bound keeps an all-zero vector at zero instead of dividing by zero.
    const float length = float(std::max(std::sqrt(sum), 1e-9));
    QVector<float> result(vector.size());
    for (qsizetype i = 0; i < vector.size(); ++i)
        result[i] = vector[i] / length;
    return result;
}

float similarity(const QVector<float>& a, const QVector<float>& b) {
    const qsizetype n = std::min(a.size(), b.size());
    float dot = 0;
    for (qsizetype i = 0; i < n; ++i)
        dot += a[i] * b[i];
    return dot;
}

std::optional<std::pair<int, float>> closest(const QVector<float>& print,
                                             const QList<QVector<float>>& references) {
    std::optional<std::pair<int, float>> best;
    for (int i = 0; i < references.size(); ++i) {
        const float s = similarity(print, references[i]);
        if (!best || s > best->second)
            best = std::pair(i, s);
    }
    return best;
}

Assignment group(const QList<Heard>& side) {
    QList<Kept> kept;
    qsizetype length = -1;
    for (const Heard& line : side) {
        // The duration test is negated so that a NaN time also drops the line.
        if (!line.print || line.print->isEmpty() || !(line.to - line.at >= shortestKept))
            continue;
        // Every print is summed into vectors of the first one's length: another length takes no part.
        if (length < 0)
            length = line.print->size();
        if (line.print->size() != length)
            continue;
        kept.push_back({line.id, line.to - line.at, *line.print});
    }
    if (kept.isEmpty())
        return {};

    Assignment assignment;
    QList<QVector<float>> refs;
    QList<QVector<float>> sums;
    // A line joins its nearest group from a similarity of 0.45 up and otherwise opens one: at 0.50
    // it joins, at 0.40 it becomes the next group.
    for (const Kept& line : kept) {
        const auto near = closest(line.print, refs);
        if (near && near->second >= threshold) {
            assignment.insert(line.id, near->first);
            // The unscaled sum is kept beside the reference: adding to the normalised one would
            // give a new print more weight than those before it.
            QVector<float>& sum = sums[near->first];
            for (qsizetype i = 0; i < sum.size(); ++i)
                sum[i] += line.print[i];
            refs[near->first] = normalized(sum);
        } else {
            assignment.insert(line.id, int(refs.size()));
            sums.push_back(line.print);
            refs.push_back(line.print);
        }
    }

    for (int pass = 0; pass < refinementPasses; ++pass) {
        // No threshold here: each line moves to its closest reference, and the references stay
        // fixed until the pass is over. A group that loses its last line vanishes in renumber. As
        // kept is not empty, there is a reference to find.
        for (const Kept& line : kept)
            assignment.insert(line.id, closest(line.print, refs)->first);
        refs = renumber(kept, assignment);
    }

    // Merges the closest pair, one per round. Twelve groups are brought down to 10 however unlike
    // they are, and further only while the pair reaches 0.45. Each merge removes a group, so the
    // loop ends.
    while (refs.size() >= 2) {
        float best = -2;
        int bi = 0, bj = 1;
        for (int i = 0; i < refs.size(); ++i)
            for (int j = i + 1; j < refs.size(); ++j) {
                const float s = similarity(refs[i], refs[j]);
                if (s > best) {
                    best = s;
                    bi = i;
                    bj = j;
                }
            }
        if (!(refs.size() > mostGroups || best >= threshold))
            break;
        for (auto it = assignment.begin(); it != assignment.end(); ++it)
            if (it.value() == bj)
                it.value() = bi;
        refs = renumber(kept, assignment);
    }

    QList<double> speech(refs.size(), 0.0);
    for (const Kept& line : kept)
        speech[assignment.value(line.id)] += line.length;
    const bool anyLarge =
        std::any_of(speech.begin(), speech.end(), [](double s) { return s >= shortestSpeech; });
    const bool anySmall =
        std::any_of(speech.begin(), speech.end(), [](double s) { return s < shortestSpeech; });
    // With groups of 20, 8 and 2.5 seconds, each line of the last goes to whichever of the first
    // two it resembles more. When no group reaches 3 seconds, all stay as they are.
    if (anyLarge && anySmall) {
        for (const Kept& line : kept) {
            if (speech[assignment.value(line.id)] >= shortestSpeech)
                continue;
            // Some group is large enough here, so target is set by the end of the loop.
            int target = -1;
            float best = 0;
            for (int g = 0; g < refs.size(); ++g) {
                if (speech[g] < shortestSpeech)
                    continue;
                const float s = similarity(line.print, refs[g]);
                if (target < 0 || s > best) {
                    target = g;
                    best = s;
                }
            }
            assignment.insert(line.id, target);
        }
        refs = renumber(kept, assignment);
    }

    Assignment result;
    std::optional<int> current;
    std::optional<int> first;
    // A line without a group takes that of the last grouped line before it; those ahead of the
    // first grouped line take its group. None, 0, none, 1, none becomes 0, 0, 0, 1, 1.
    for (const Heard& line : side) {
        const auto found = assignment.constFind(line.id);
        if (found != assignment.constEnd()) {
            result.insert(line.id, *found);
            current = *found;
            if (!first)
                first = *found;
        } else if (current) {
            result.insert(line.id, *current);
        }
    }
    for (const Heard& line : side)
        if (!result.contains(line.id))
            result.insert(line.id, *first);
    return result;
}

QHash<QUuid, QString> names(const QList<Heard>& heard, bool twoSided) {
    QStringList sides;
    for (const Heard& line : heard)
        if (!sides.contains(line.channel))
            sides.push_back(line.channel);

    QHash<QUuid, std::pair<QString, int>> recorded;
    QHash<QString, int> voices;
    std::optional<int> user;
    bool several = false;
    for (const QString& side : sides) {
        QList<Heard> lines;
        for (const Heard& line : heard)
            if (line.channel == side)
                lines.push_back(line);
        const Assignment groups = group(lines);
        if (groups.isEmpty())
            continue;
        QSet<int> distinct;
        for (int g : groups)
            distinct.insert(g);
        voices.insert(side, int(distinct.size()));
        several = several || distinct.size() >= 2;
        for (const Heard& line : lines)
            recorded.insert(line.id, {side, groups.value(line.id)});
        // The voice with the most seconds on this side is taken for the user. Totals are walked by
        // rising group number, so a tie goes to the lower one.
        if (twoSided && side == QStringLiteral("Me")) {
            QMap<int, double> totals;
            for (const Heard& line : lines)
                totals[groups.value(line.id)] += line.to - line.at;
            double most = -std::numeric_limits<double>::infinity();
            for (auto it = totals.cbegin(); it != totals.cend(); ++it)
                if (!user || it.value() > most) {
                    user = it.key();
                    most = it.value();
                }
        }
    }
    if (!several)
        return {};

    // Sorted by start across the sides, so that speaker numbers follow the order in which the
    // voices are first heard.
    QList<Heard> sorted = heard;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Heard& a, const Heard& b) { return sortKey(a.at) < sortKey(b.at); });
    QHash<QString, int> numbers;
    QHash<QUuid, QString> result;
    for (const Heard& line : sorted) {
        const auto found = recorded.constFind(line.id);
        if (found == recorded.constEnd())
            continue;
        const auto& [side, g] = *found;
        if (twoSided && side == QStringLiteral("Me") && user && g == *user) {
            result.insert(line.id, QStringLiteral("Me"));
        } else if (twoSided && side == QStringLiteral("Them") && voices.value(side) == 1) {
            result.insert(line.id, QStringLiteral("Them"));
        } else {
            // Each side counts its groups from 0, hence the side in the key. In a two-sided
            // séance, "Me" groups of 40 and 5 seconds and one voice on the other side read "Me",
            // "Speaker 1" and "Them".
            const QString key = side + u'/' + QString::number(g);
            if (!numbers.contains(key))
                numbers.insert(key, int(numbers.size()) + 1);
            result.insert(line.id, QStringLiteral("Speaker %1").arg(numbers.value(key)));
        }
    }
    return result;
}

} // namespace nolvar::VoiceGroups
