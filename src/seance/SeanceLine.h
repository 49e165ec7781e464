#pragma once

#include "client/JSON.h"

#include <QString>
#include <QUuid>
#include <QVector>

#include <optional>

namespace nolvar {

// One final transcript line of a séance. Times are seconds on the séance's audio timeline.
struct SeanceLine {
    QUuid id;
    double at = 0;
    // The channel that heard it: "Me" or "Them" ("Eux" in old snapshots counts as "Them").
    QString label;
    // Trimmed and corrected; never empty for a line the engine makes.
    QString text;
    std::optional<double> to;
    // The voiceprint, filled in later when one could be made.
    std::optional<QVector<float>> voice;

    // {"id", "at", "label", "text"} plus "to" and "voice" when present; the id upper-case without braces.
    JSON toJSON() const;
    // Needs "id", "at", "label" and "text" of the right types; "to" and "voice" optional; others ignored.
    static std::optional<SeanceLine> fromJSON(const JSON& json);

    friend bool operator==(const SeanceLine&, const SeanceLine&) = default;
};

size_t qHash(const SeanceLine& line, size_t seed = 0) noexcept;

// Whether a label names the far side: exactly "Them" or "Eux".
bool isFarSide(const QString& label);
// The side of a label: "Them" for the far side, "Me" for any other label.
QString sideOf(const QString& label);

// A UUID in its canonical upper-case 36-character form.
QString uuidText(const QUuid& id);

} // namespace nolvar
