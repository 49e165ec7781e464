#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVector>

#include <optional>
#include <utility>

namespace nolvar {

// The grouping of a séance's voiceprints into speakers, side by side, and the naming of those speakers.
// Pure functions, run on the main thread on a copy of the lines.
namespace VoiceGroups {

// One transcript line as the grouping sees it.
struct Heard {
    QUuid id;
    // "Me" or "Them".
    QString channel;
    double at = 0;
    // The line's end; its start when it has none.
    double to = 0;
    std::optional<QVector<float>> print;

    friend bool operator==(const Heard&, const Heard&) = default;
};

size_t qHash(const Heard& heard, size_t seed = 0) noexcept;

// Line id to group number.
using Assignment = QHash<QUuid, int>;

inline constexpr float threshold = 0.45f;
inline constexpr double shortestKept = 1;
inline constexpr int refinementPasses = 3;
inline constexpr int mostGroups = 10;
inline constexpr double shortestSpeech = 3;

// The names of the speakers by line id, over the whole séance in line order; empty unless some side holds
// two or more voices.
QHash<QUuid, QString> names(const QList<Heard>& heard, bool twoSided);
// The groups of one side's lines, in line order: covers every line, or is empty when no line has a print
// of at least one second. Prints of another length than the first kept one take no part.
Assignment group(const QList<Heard>& side);

// Divided by the larger of its length and 1e-9.
QVector<float> normalized(const QVector<float>& vector);
// The dot product over the positions both have.
float similarity(const QVector<float>& a, const QVector<float>& b);
// The index of the most similar reference (the first of equal ones) and its similarity.
std::optional<std::pair<int, float>> closest(const QVector<float>& print,
                                             const QList<QVector<float>>& references);

} // namespace VoiceGroups
} // namespace nolvar
