/*
 * Supplies a séance with its sound on this computer by passing each request to one of the parts
 * given at construction. Channels are built from the transcribers, both kinds of capture from the
 * one sound backend, and voiceprints come from the voice maker. Those voiceprints come back on the
 * lines handed to speakerNames(), which gives them to the voice grouping to get names.
 */
#include "seance/SeanceAudioEngine.h"

#include "platform/sound/PocketSphinxTranscriber.h"
#include "platform/sound/PulseAudioBackend.h"
#include "seance/CaptureSources.h"
#include "seance/VoiceGroups.h"
#include "seance/Voices.h"

namespace nolvar {

SeanceAudioEngine::SeanceAudioEngine(Parts parts) : m_parts(std::move(parts)) {
    // Settled once here, so loadVoices() and voiceprint() can use the pointer without a null test.
    if (!m_parts.voices)
        m_parts.voices = &Voices::shared();
}

std::shared_ptr<SeanceAudioEngine> SeanceAudioEngine::system(std::function<QStringList()> contextualStrings) {
    Parts parts;
    parts.backend = std::make_shared<PulseAudioBackend>();
    parts.transcribers.speech =
        std::make_shared<PocketSphinxTranscriber>(PocketSphinxTranscriber::defaultRoots());
    parts.contextualStrings = std::move(contextualStrings);
    return std::make_shared<SeanceAudioEngine>(std::move(parts));
}

bool SeanceAudioEngine::transcribes(const QString& locale) const {
    // One usable transcriber is enough. A null one is skipped, so with neither set the answer is
    // false.
    for (const auto& transcriber : {m_parts.transcribers.speech, m_parts.transcribers.dictation})
        if (transcriber && transcriber->isAvailable() &&
            TranscriptChannel::matchLocale(locale, transcriber->supportedLocales()))
            return true;
    return false;
}

QCoro::Task<bool> SeanceAudioEngine::requestMicrophone() {
    // The system asks nobody: a refusal shows when the sound server turns the capture down.
    co_return true;
}

std::unique_ptr<SeanceChannel> SeanceAudioEngine::makeChannel(const QString& label) {
    // The function is passed on without being moved, because the next channel needs it too.
    return std::make_unique<TranscriptChannel>(label, m_parts.transcribers, m_parts.contextualStrings);
}

std::unique_ptr<SeanceCapture> SeanceAudioEngine::makeCallCapture(std::function<void(QString)> onStop) {
    return std::make_unique<CallCapture>(m_parts.backend, std::move(onStop));
}

std::unique_ptr<SeanceCapture> SeanceAudioEngine::makeRoomCapture() {
    return std::make_unique<RoomCapture>(m_parts.backend);
}

void SeanceAudioEngine::loadVoices() {
    m_parts.voices->load();
}

QCoro::Task<std::optional<QVector<float>>> SeanceAudioEngine::voiceprint(QVector<float> samples) {
    return m_parts.voices->print(std::move(samples));
}

QHash<QUuid, QString> SeanceAudioEngine::speakerNames(const QList<SeanceLine>& lines, bool twoSided) const {
    QList<VoiceGroups::Heard> heard;
    heard.reserve(lines.size());
    // A line with no end counts as ending where it starts: at 12.5 with no "to" becomes 12.5 to
    // 12.5. An old "Eux" label is folded into "Them" before grouping.
    for (const SeanceLine& line : lines)
        heard.push_back({line.id, sideOf(line.label), line.at, line.to.value_or(line.at), line.voice});
    return VoiceGroups::names(heard, twoSided);
}

} // namespace nolvar
