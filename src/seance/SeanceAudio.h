#pragma once

#include "seance/SeanceError.h"
#include "seance/SeanceLine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVector>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace nolvar {

// One transcription channel as the séance controller uses it: "Me" (the microphone) or "Them" (this
// computer's sound).
class SeanceChannel {
public:
    // Called on the main thread for every result: text, whether it is final, start and end in seconds.
    using ResultHandler = std::function<void(const QString& text, bool isFinal, double start, double end)>;

    virtual ~SeanceChannel() = default;
    virtual QString label() const = 0;
    // Opens the recogniser for the locale ("fr-FR", "en-GB"); none on success, else why it failed.
    virtual QCoro::Task<std::optional<SeanceFailure>> start(QString locale, ResultHandler handler) = 0;
    // Ends the input, delivers the last results and stops; safe after a failed start and twice.
    virtual QCoro::Task<> finish() = 0;
    // The channel's recent 16 kHz mono audio of a stretch; none under one second or out of the ring.
    virtual std::optional<QVector<float>> snippet(double from, double to) = 0;
    // The receiver's decaying peak level, read under its lock.
    virtual float lastLevel() const = 0;
};

// The running capture of a séance: the microphone alone, or the microphone and this computer's sound on one
// timeline.
class SeanceCapture {
public:
    virtual ~SeanceCapture() = default;
    // Starts feeding the channels ("them" may be null); none on success.
    virtual QCoro::Task<std::optional<SeanceFailure>> start(SeanceChannel* me, SeanceChannel* them) = 0;
    // Stops capturing; errors are ignored.
    virtual QCoro::Task<> stop() = 0;
};

// The audio engine behind a séance: capture, recognition, voiceprints and the naming of voices.
class SeanceAudio {
public:
    virtual ~SeanceAudio() = default;
    // Whether the microphone may be used.
    virtual QCoro::Task<bool> requestMicrophone() = 0;
    // Whether this computer can transcribe the locale ("fr-FR", "en-GB"); cheap, on the main thread.
    virtual bool transcribes(const QString& locale) const {
        (void)locale;
        return true;
    }
    virtual std::unique_ptr<SeanceChannel> makeChannel(const QString& label) = 0;
    // Call mode. onStop takes the sentence of a capture that stopped by itself, from any thread.
    virtual std::unique_ptr<SeanceCapture> makeCallCapture(std::function<void(QString)> onStop) = 0;
    // Room mode: the microphone alone.
    virtual std::unique_ptr<SeanceCapture> makeRoomCapture() = 0;
    // Starts loading the voiceprint model when needed.
    virtual void loadVoices() = 0;
    // The voiceprint of 16 kHz mono samples, or none.
    virtual QCoro::Task<std::optional<QVector<float>>> voiceprint(QVector<float> samples) = 0;
    // The speakers' names by line, from the lines' voiceprints, for a séance that is two-sided or not.
    virtual QHash<QUuid, QString> speakerNames(const QList<SeanceLine>& lines, bool twoSided) const = 0;
};

} // namespace nolvar
