#pragma once

#include "platform/sound/AudioFormat.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace nolvar {

// One result of a speech engine: volatile text that later results replace, or a final line. Times are
// seconds from the first sample the engine was given.
struct SpeechResult {
    QString text;
    bool isFinal = false;
    double start = 0;
    double end = 0;

    friend bool operator==(const SpeechResult&, const SpeechResult&) = default;
};

// A recogniser for one run of audio. Used by one thread at a time.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // Reads more samples in the transcriber's format, continuing the run; appends the results they complete.
    virtual void process(std::span<const float> samples, std::vector<SpeechResult>& results) = 0;
    // The end of the run: whatever is still being heard becomes final.
    virtual void finish(std::vector<SpeechResult>& results) = 0;
};

// A family of on-device recognisers: which locales it speaks, and a recogniser for one of them.
class SpeechTranscriber {
public:
    virtual ~SpeechTranscriber() = default;
    virtual bool isAvailable() const = 0;
    // BCP 47 identifiers such as "en-US", in the transcriber's order.
    virtual QStringList supportedLocales() const = 0;
    // The format its engines read; none when it has none to offer.
    virtual std::optional<AudioFormat> audioFormat() const = 0;
    // Loads a model, which takes a while: call it off the main thread; safe from several threads at once.
    // The contextual strings are words the user expects to hear. Gives the error's sentence on failure.
    virtual std::variant<std::unique_ptr<SpeechEngine>, QString>
    makeEngine(const QString& locale, const QStringList& contextualStrings) const = 0;
};

} // namespace nolvar
