#pragma once

#include <QString>

#include <optional>

namespace nolvar {

// A link that opens a séance for a planned meeting, or starts recording it at once.
struct SeanceLink {
    // The planned meeting's identifier in the calendar; empty when the link has none.
    QString uid;
    QString title;
    // Start recording at once instead of only opening the séance.
    bool start = false;

    friend bool operator==(const SeanceLink&, const SeanceLink&) = default;
};

size_t qHash(const SeanceLink& link, size_t seed = 0) noexcept;

// The séance link of "tesquaar://seance?uid=…&title=…&start=1"; none for another scheme or host.
std::optional<SeanceLink> parseSeanceLink(const QString& link);

} // namespace nolvar
