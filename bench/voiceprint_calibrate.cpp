// Measures the centring, scale and weight constants of the classic voiceprint on a set of voices, and how
// well the resulting prints keep voices apart. Input on stdin: one "voice path" pair per line.
// Usage: see scripts/calibrate-voiceprints.sh.
#include "platform/sound/AudioConverter.h"
#include "platform/sound/ClassicSpeakerEmbedder.h"
#include "platform/sound/WavFile.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace nolvar;

namespace {

// Reads a WAV file and converts it to speechFormat. An unreadable file, a missing converter or a
// failed conversion each give an empty vector, which main() cuts into no stretches, so that path
// adds nothing and the run goes on.
std::vector<float> speechSamples(const QString& path) {
    const auto wav = WavFile::read(path);
    if (!wav)
        return {};
    auto converter = AudioConverter::make(wav->format, speechFormat);
    std::vector<float> out;
    if (!converter || !converter->convert(wav->samples, out))
        return {};
    return out;
}

// Both vectors must be equally long, since the loop runs to the size of a. The 1e-30 keeps the
// root above zero, so an all-zero vector gives 0 instead of dividing by zero.
double cosine(const std::vector<double>& a, const std::vector<double>& b) {
    double dot = 0, na = 0, nb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    return dot / std::sqrt(na * nb + 1e-30);
}

} // namespace

int main() {
    ClassicSpeakerEmbedder embedder;
    std::map<std::string, std::vector<std::vector<double>>> byVoice;
    std::string voice, path;
    // Fields are split at whitespace, so neither a voice name nor a path may hold a space. A voice
    // may come on several lines; its stretches gather under one entry.
    while (std::cin >> voice >> path) {
        const std::vector<float> samples = speechSamples(QString::fromStdString(path));
        // Cut in stretches like transcript lines: 1.5 to 4 seconds.
        const size_t stretch = 16000 * 3;
        // The last stretch may be short but needs 24000 samples: 130000 samples give stretches at
        // 0, 48000 and 96000, the last 34000 long, while 100000 samples give two and drop the
        // final 4000.
        for (size_t at = 0; at + 24000 <= samples.size(); at += stretch) {
            const size_t length = std::min(stretch, samples.size() - at);
            // A voice enters the map only with its first successful measures, so no list in
            // byVoice is empty when list.size() divides below.
            if (auto m = embedder.measures(std::span<const float>(samples.data() + at, length)))
                byVoice[voice].push_back(*m);
        }
    }
    const int D = ClassicSpeakerEmbedder::dimensions;
    std::vector<double> mean(D, 0), spread(D, 0), within(D, 0), between(D, 0);
    size_t count = 0;
    for (const auto& [v, list] : byVoice)
        for (const auto& m : list) {
            for (int d = 0; d < D; ++d)
                mean[d] += m[d];
            ++count;
        }
    for (double& x : mean)
        x /= double(count);
    for (const auto& [v, list] : byVoice)
        for (const auto& m : list)
            for (int d = 0; d < D; ++d)
                spread[d] += (m[d] - mean[d]) * (m[d] - mean[d]);
    // The small addend keeps a dimension that never varies from dividing by zero when the prints
    // are scaled.
    for (double& x : spread)
        x = std::sqrt(x / double(count)) + 1e-6;
    for (const auto& [v, list] : byVoice) {
        std::vector<double> vm(D, 0);
        for (const auto& m : list)
            for (int d = 0; d < D; ++d)
                vm[d] += m[d] / double(list.size());
        for (int d = 0; d < D; ++d) {
            // Each voice counts equally here however many stretches it has, while the sum below
            // counts each stretch equally.
            between[d] += (vm[d] - mean[d]) * (vm[d] - mean[d]) / double(byVoice.size());
            for (const auto& m : list)
                within[d] += (m[d] - vm[d]) * (m[d] - vm[d]) / double(count);
        }
    }
    std::vector<double> weight(D);
    // A dimension weighs more the further voices lie apart compared with their own scatter:
    // between 4 and within 1 give 2, while between 0.01 and within 1 give 0.1, raised to 0.25.
    for (int d = 0; d < D; ++d)
        weight[d] = std::clamp(std::sqrt(between[d] / (within[d] + 1e-12)), 0.25, 4.0);

    auto print = [&](const char* name, const std::vector<double>& values) {
        std::printf("constexpr double %s[ClassicSpeakerEmbedder::dimensions] = {", name);
        for (int d = 0; d < D; ++d)
            std::printf("%s%s%.5g", d ? "," : "", d % 6 == 0 ? "\n    " : " ", values[d]);
        std::printf("};\n");
    };
    print("centre", mean);
    print("scale", spread);
    print("weight", weight);

    // How the prints made with these constants compare, same voice against different voices.
    std::map<std::string, std::vector<std::vector<double>>> prints;
    for (const auto& [v, list] : byVoice)
        for (const auto& m : list) {
            std::vector<double> z(D);
            for (int d = 0; d < D; ++d)
                z[d] = (m[d] - mean[d]) / spread[d] * weight[d];
            prints[v].push_back(z);
        }
    // These start at the opposite ends of the cosine's range, so the first pair of each sort
    // replaces them.
    double sameLow = 1, differentHigh = -1;
    size_t same = 0, sameBelow = 0, different = 0, differentAbove = 0;
    // Visits each unordered pair once and no stretch against itself: voices with 3 and 4 stretches
    // give 3 and 6 same-voice pairs and 12 different-voice pairs.
    for (auto a = prints.begin(); a != prints.end(); ++a)
        for (auto b = a; b != prints.end(); ++b)
            for (size_t i = 0; i < a->second.size(); ++i)
                for (size_t j = (a == b ? i + 1 : 0); j < b->second.size(); ++j) {
                    const double c = cosine(a->second[i], b->second[j]);
                    if (a == b) {
                        ++same;
                        sameBelow += c < 0.45;
                        sameLow = std::min(sameLow, c);
                    } else {
                        ++different;
                        differentAbove += c >= 0.45;
                        differentHigh = std::max(differentHigh, c);
                    }
                }
    // The summary goes to stderr, so stdout holds nothing but the constants and can be redirected
    // into a source file.
    std::fprintf(stderr, "voices %zu, stretches %zu\n", byVoice.size(), count);
    std::fprintf(stderr, "same voice: %zu pairs, %.1f%% below 0.45, lowest %.2f\n", same,
                 100.0 * double(sameBelow) / double(std::max<size_t>(same, 1)), sameLow);
    std::fprintf(stderr, "different voices: %zu pairs, %.1f%% at or above 0.45, highest %.2f\n", different,
                 100.0 * double(differentAbove) / double(std::max<size_t>(different, 1)), differentHigh);
    return 0;
}
