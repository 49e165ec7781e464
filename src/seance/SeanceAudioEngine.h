#pragma once

#include "seance/SeanceAudio.h"
#include "seance/TranscriptChannel.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace nolvar {

class AudioBackend;
class Voices;

// The séance's audio on this computer: capture from the sound server (or files), recognition with the
// installed speech models, classic voiceprints and their grouping into speakers.
class SeanceAudioEngine : public SeanceAudio {
public:
    struct Parts {
        std::shared_ptr<AudioBackend> backend;
        TranscriptChannel::Transcribers transcribers;
        // The voiceprint maker; the shared one when null.
        Voices* voices = nullptr;
        // The user's words, given to the recognisers as they start.
        std::function<QStringList()> contextualStrings;
    };

    explicit SeanceAudioEngine(Parts parts);
    // The sound server, PocketSphinx's models and the shared voiceprints.
    static std::shared_ptr<SeanceAudioEngine> system(std::function<QStringList()> contextualStrings = {});

    QCoro::Task<bool> requestMicrophone() override;
    bool transcribes(const QString& locale) const override;
    std::unique_ptr<SeanceChannel> makeChannel(const QString& label) override;
    std::unique_ptr<SeanceCapture> makeCallCapture(std::function<void(QString)> onStop) override;
    std::unique_ptr<SeanceCapture> makeRoomCapture() override;
    void loadVoices() override;
    QCoro::Task<std::optional<QVector<float>>> voiceprint(QVector<float> samples) override;
    QHash<QUuid, QString> speakerNames(const QList<SeanceLine>& lines, bool twoSided) const override;

private:
    Parts m_parts;
};

} // namespace nolvar
