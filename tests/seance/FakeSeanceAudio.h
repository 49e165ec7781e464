/*
 * Plays the audio side of a séance in memory and writes the starts and ends of channels and
 * captures to one shared log, so a test can check their order. Channels and captures point back to
 * the engine and read its switches as each step runs, so a test can change them up to that moment.
 * The caller owns what the make functions return and the engine keeps bare pointers to the
 * channels: it must outlive them, and a channel may be looked up only while its owner keeps it.
 */
#pragma once

#include "client/Latch.h"
#include "seance/SeanceAudio.h"

#include <QStringList>

namespace nolvar::test {

// A séance audio engine with no devices: the test answers the microphone, fails chosen steps, holds a
// channel's start or finish open, and feeds results through the handlers the controller gave.
class FakeSeanceAudio : public SeanceAudio {
public:
    struct Channel : SeanceChannel {
        FakeSeanceAudio* audio;
        QString name;
        ResultHandler handler;
        int finishes = 0;
        float level = 0;
        Channel(FakeSeanceAudio* a, QString n) : audio(a), name(std::move(n)) {}
        QString label() const override { return name; }
        // The log line and the handler come before the wait, so a test can feed results while the
        // start is held. Failure is looked up after the wait, so it can still be chosen then.
        QCoro::Task<std::optional<SeanceFailure>> start(QString locale, ResultHandler h) override {
            audio->log << "start " + name + " " + locale;
            handler = std::move(h);
            if (audio->holdChannel == name) {
                // A local copy keeps this latch alive while the coroutine is suspended, even if
                // the test puts a new one in the engine.
                auto gate = audio->channelGate;
                co_await gate->wait();
            }
            if (audio->failChannel == name)
                co_return SeanceFailure(SeanceError::localeUnsupported(locale));
            co_return std::nullopt;
        }
        QCoro::Task<> finish() override {
            ++finishes;
            audio->log << "finish " + name;
            if (audio->holdFinish == name) {
                auto gate = audio->finishGate;
                co_await gate->wait();
            }
            co_return;
        }
        std::optional<QVector<float>> snippet(double from, double to) override {
            // Less than a second gives nothing; otherwise 16000 equal samples a second, so 2.0 to
            // 3.5 gives 24000.
            if (to - from < 1)
                return std::nullopt;
            return QVector<float>(int((to - from) * 16000), 0.1f);
        }
        float lastLevel() const override { return level; }
    };

    struct Capture : SeanceCapture {
        FakeSeanceAudio* audio;
        explicit Capture(FakeSeanceAudio* a) : audio(a) {}
        QCoro::Task<std::optional<SeanceFailure>> start(SeanceChannel* me, SeanceChannel* them) override {
            audio->log
                << QStringLiteral("capture %1 %2").arg(me ? me->label() : "-", them ? them->label() : "-");
            if (audio->failCapture)
                co_return *audio->failCapture;
            co_return std::nullopt;
        }
        QCoro::Task<> stop() override {
            audio->log << "capture stop";
            co_return;
        }
    };

    // No list accepts every locale, while a list that is present but empty accepts none.
    bool transcribes(const QString& locale) const override { return !locales || locales->contains(locale); }
    QCoro::Task<bool> requestMicrophone() override {
        // With a gate set, the value the latch is opened with is the answer and micGranted is not
        // read.
        if (micGate) {
            auto gate = micGate;
            co_return co_await gate->wait();
        }
        co_return micGranted;
    }
    std::unique_ptr<SeanceChannel> makeChannel(const QString& label) override {
        auto channel = std::make_unique<Channel>(this, label);
        channels << channel.get();
        return channel;
    }
    std::unique_ptr<SeanceCapture> makeCallCapture(std::function<void(QString)> stop) override {
        onStop = std::move(stop);
        return std::make_unique<Capture>(this);
    }
    std::unique_ptr<SeanceCapture> makeRoomCapture() override { return std::make_unique<Capture>(this); }
    void loadVoices() override { ++loads; }
    QCoro::Task<std::optional<QVector<float>>> voiceprint(QVector<float> samples) override {
        // The print is just the length in seconds at 16000 samples each: 24000 samples give 1.5,
        // so a test can tell which audio was used.
        co_return QVector<float>{float(samples.size()) / 16000.0f};
    }
    QHash<QUuid, QString> speakerNames(const QList<SeanceLine>&, bool) const override { return names; }

    // The channel of this label made last.
    Channel* channel(const QString& label) const {
        // Searches from the newest back, since a restarted séance can make the same label again;
        // null when there is none.
        for (auto it = channels.crbegin(); it != channels.crend(); ++it)
            if ((*it)->name == label)
                return *it;
        return nullptr;
    }

    bool micGranted = true;
    // The locales this computer transcribes; all of them when none.
    std::optional<QStringList> locales;
    std::shared_ptr<Latch<bool>> micGate;
    QString holdChannel;
    std::shared_ptr<Latch<bool>> channelGate = Latch<bool>::make();
    QString failChannel;
    // The channel whose finish waits for the gate: its last results can still come meanwhile.
    QString holdFinish;
    std::shared_ptr<Latch<bool>> finishGate = Latch<bool>::make();
    std::optional<SeanceFailure> failCapture;
    std::function<void(QString)> onStop;
    QHash<QUuid, QString> names;
    QList<Channel*> channels;
    QStringList log;
    int loads = 0;
};

} // namespace nolvar::test
