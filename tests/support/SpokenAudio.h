#pragma once

#include "platform/sound/WavFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace nolvar::test {

// Spoken fixtures made at run time with espeak-ng and sox, and the measures that compare what was heard.

inline bool runTool(const QString& program, const QStringList& args) {
    return QProcess::execute(program, args) == 0;
}

// One speaker's file, <dir>/<name>.wav: sentences spoken by one voice with a second of silence between
// them, in the capture format (48 kHz stereo). Gives each sentence's start in the file; empty on failure.
inline std::vector<double> speak(const QTemporaryDir& dir, const QString& name, const QString& voice,
                                 const QStringList& sentences) {
    QStringList parts;
    std::vector<double> starts;
    double at = 0;
    const QString pause = dir.filePath(name + "-pause.wav");
    if (!runTool("sox", {"-D", "-n", "-r", "22050", "-c", "1", "-b", "16", pause, "trim", "0", "1.0"}))
        return {};
    for (int i = 0; i < sentences.size(); ++i) {
        const QString part = dir.filePath(QStringLiteral("%1-%2.wav").arg(name).arg(i));
        if (!runTool("espeak-ng", {"-v", voice, "-s", "120", "-w", part, sentences[i]}))
            return {};
        const auto audio = WavFile::read(part);
        if (!audio)
            return {};
        parts << pause << part;
        starts.push_back(at + 1.0);
        at += 1.0 + double(audio->frameLength()) / audio->format.sampleRate;
    }
    parts << pause;
    const QString joined = dir.filePath(name + "-joined.wav");
    if (!runTool("sox", QStringList{"-D"} + parts + QStringList{joined}) ||
        !runTool("sox", {"-D", joined, "-r", "48000", "-c", "2", "-b", "16", dir.filePath(name + ".wav")}))
        return {};
    return starts;
}

inline QStringList words(const QString& text) {
    return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z']+")), Qt::SkipEmptyParts);
}

// The share of spoken words found among the heard ones.
inline double recall(const QStringList& spoken, const QStringList& heard) {
    const QSet<QString> got(heard.begin(), heard.end());
    int found = 0;
    for (const QString& w : spoken)
        found += got.contains(w);
    return spoken.isEmpty() ? 0 : double(found) / double(spoken.size());
}

// Two voices far enough apart for the voiceprints, and what each says.
inline const QString meVoice = QStringLiteral("en-us+robosoft2");
inline const QString themVoice = QStringLiteral("en-us+f5");
inline const QStringList meSentences = {"can you tell me where the train station is",
                                        "we need more time to finish the project before the end of the month",
                                        "please write down your name and phone number"};
inline const QStringList themSentences = {"the price of the new car is too high for us",
                                          "we will meet the new team next week",
                                          "i will call you tomorrow about the new house"};

} // namespace nolvar::test
