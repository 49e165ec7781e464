#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace nolvar {

// Turns a stretch of speech into a voiceprint: a vector of a fixed length and unit Euclidean length, whose
// dot product with another print tells how alike the two voices are. Used by one thread at a time.
class SpeakerEmbedder {
public:
    virtual ~SpeakerEmbedder() = default;
    // At least one second of 16 kHz mono samples; none when no print can be made.
    virtual std::optional<std::vector<float>> embed(std::span<const float> samples) = 0;
};

// Makes a ready embedder, or none when it cannot; may take a while, so it runs off the main thread.
using SpeakerEmbedderLoader = std::function<std::shared_ptr<SpeakerEmbedder>()>;

} // namespace nolvar
