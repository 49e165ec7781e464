#include "platform/sound/ClassicSpeakerEmbedder.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace nolvar {

namespace {

constexpr int rate = 16000;
constexpr int frameLength = 400; // 25 ms
constexpr int hop = 160;         // 10 ms
constexpr int fftSize = 512;
constexpr int bins = fftSize / 2 + 1;
constexpr int melBands = 24;
constexpr double lowestHz = 100;
constexpr double highestHz = 7000;
constexpr int pitchLength = 640; // 40 ms: two periods of a low voice
constexpr int pitchFftSize = 1024;
constexpr int shortestLag = rate / 400; // 400 Hz
constexpr int longestLag = rate / 70;   // 70 Hz
constexpr size_t fewestFrames = 20;

// Centring, scale and weight of each measure, measured on a range of voices by
// scripts/calibrate-voiceprints.sh (see bench/voiceprint_calibrate.cpp).
constexpr double centre[ClassicSpeakerEmbedder::dimensions] = {
    7.3871, -8.1291, 13.756,  -10.47,   -3.6105, -4.2601,  -5.4645, -0.34963, -1.0631,
    1.6119, -1.7346, 0.21765, -0.58962, 0.23033, -0.79155, 0.31538, 24.615,   12.46,
    17.06,  11.998,  9.3627,  10.137,   7.9515,  6.9257,   6.534,   6.1838,   5.0078,
    4.4355, 3.6001,  3.4551,  2.9442,   2.5995,  7.0075,   0.17635, 0.85645};
constexpr double scale[ClassicSpeakerEmbedder::dimensions] = {
    13.022, 12.124, 9.8605, 9.6282, 7.2419, 6.2693, 6.5383, 4.4217, 4.5233,  4.33,    2.6215,  3.2571,
    2.2563, 2.6077, 1.6988, 1.6643, 6.8755, 2.3704, 3.873,  2.9394, 3.7551,  3.0998,  2.2816,  2.1233,
    2.0696, 2.0606, 1.5976, 1.4527, 1.3497, 1.4314, 1.2902, 1.2021, 0.54433, 0.18243, 0.069634};
constexpr double weight[ClassicSpeakerEmbedder::dimensions] = {
    2.6664, 3.7417, 2.3617, 4,      3.1721, 1.9301, 3.471,  2.007,  2.2334, 2.3911,  1.7975, 3.5079,
    2.2297, 2.7634, 1.5826, 1.9071, 1.1573, 1.1537, 1.272,  1.5939, 3.1066, 2.6926,  1.8014, 1.7746,
    2.2814, 2.5077, 2.0463, 2.3269, 2.3274, 1.9814, 2.3252, 2.2359, 4,      0.93919, 1.0383};

double hzToMel(double hz) {
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}
double melToHz(double mel) {
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

double quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    const size_t k = std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5));
    std::nth_element(values.begin(), values.begin() + qsizetype(k), values.end());
    return values[k];
}

} // namespace

ClassicSpeakerEmbedder::ClassicSpeakerEmbedder() {
    const double pi = std::numbers::pi;
    m_hann.resize(pitchLength);
    for (int i = 0; i < pitchLength; ++i)
        m_hann[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * pi * i / (pitchLength - 1)));
    m_window.resize(frameLength);
    for (int i = 0; i < frameLength; ++i)
        m_window[size_t(i)] = float(0.54 - 0.46 * std::cos(2 * pi * i / (frameLength - 1)));
    const double lowMel = hzToMel(lowestHz);
    const double highMel = hzToMel(highestHz);
    std::vector<double> edges(melBands + 2);
    for (int i = 0; i < melBands + 2; ++i)
        edges[size_t(i)] = melToHz(lowMel + (highMel - lowMel) * i / (melBands + 1)) * fftSize / rate;
    m_mel.assign(melBands, std::vector<float>(bins, 0.0f));
    for (int m = 0; m < melBands; ++m)
        for (int b = 0; b < bins; ++b) {
            const double left = edges[size_t(m)], middle = edges[size_t(m + 1)], right = edges[size_t(m + 2)];
            double w = 0;
            if (b > left && b <= middle)
                w = (b - left) / (middle - left);
            else if (b > middle && b < right)
                w = (right - b) / (right - middle);
            m_mel[size_t(m)][size_t(b)] = float(w);
        }
    // Each band covers a few bins only.
    m_melSpan.assign(melBands, {bins, 0});
    for (int m = 0; m < melBands; ++m)
        for (int b = 0; b < bins; ++b)
            if (m_mel[size_t(m)][size_t(b)] > 0) {
                m_melSpan[size_t(m)].first = std::min(m_melSpan[size_t(m)].first, b);
                m_melSpan[size_t(m)].second = b + 1;
            }
    m_power.resize(bins);
    m_dct.assign(cepstra, std::vector<float>(melBands));
    for (int k = 0; k < cepstra; ++k)
        for (int m = 0; m < melBands; ++m)
            m_dct[size_t(k)][size_t(m)] = float(std::cos(pi * (k + 1) * (m + 0.5) / melBands));
    m_twiddleRe.resize(pitchFftSize / 2);
    m_twiddleIm.resize(pitchFftSize / 2);
    for (int k = 0; k < pitchFftSize / 2; ++k) {
        m_twiddleRe[size_t(k)] = float(std::cos(-2 * pi * k / pitchFftSize));
        m_twiddleIm[size_t(k)] = float(std::sin(-2 * pi * k / pitchFftSize));
    }
}

SpeakerEmbedderLoader ClassicSpeakerEmbedder::loader() {
    return [] { return std::make_shared<ClassicSpeakerEmbedder>(); };
}

void ClassicSpeakerEmbedder::fft(std::vector<float>& re, std::vector<float>& im) {
    const size_t n = re.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t half = len / 2;
        const size_t step = size_t(pitchFftSize) / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t j = 0; j < half; ++j) {
                const float wr = m_twiddleRe[j * step];
                const float wi = m_twiddleIm[j * step];
                const size_t a = i + j;
                const size_t b = a + half;
                const float vr = re[b] * wr - im[b] * wi;
                const float vi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - vr;
                im[b] = im[a] - vi;
                re[a] += vr;
                im[a] += vi;
            }
    }
}

std::optional<std::vector<double>> ClassicSpeakerEmbedder::measures(std::span<const float> samples) {
    if (samples.size() < size_t(frameLength))
        return std::nullopt;
    const size_t frames = (samples.size() - frameLength) / hop + 1;
    std::vector<std::array<float, cepstra>> cepstrum(frames);
    std::vector<double> energy(frames);
    std::array<float, melBands> bands{};
    m_re.resize(fftSize);
    m_im.resize(fftSize);
    for (size_t f = 0; f < frames; ++f) {
        const float* x = samples.data() + f * hop;
        for (int i = 0; i < fftSize; ++i) {
            float value = 0;
            if (i < frameLength)
                value = (x[i] - (i > 0 ? 0.97f * x[i - 1] : (f > 0 ? 0.97f * x[-1] : 0.0f))) *
                        m_window[size_t(i)];
            m_re[size_t(i)] = value;
            m_im[size_t(i)] = 0;
        }
        fft(m_re, m_im);
        double total = 0;
        bands.fill(0);
        for (int b = 0; b < bins; ++b) {
            const float power = m_re[size_t(b)] * m_re[size_t(b)] + m_im[size_t(b)] * m_im[size_t(b)];
            m_power[size_t(b)] = power;
            total += power;
        }
        for (int m = 0; m < melBands; ++m) {
            const auto& [first, last] = m_melSpan[size_t(m)];
            for (int b = first; b < last; ++b)
                bands[size_t(m)] += m_mel[size_t(m)][size_t(b)] * m_power[size_t(b)];
        }
        energy[f] = 10 * std::log10(total + 1e-10);
        for (float& band : bands)
            band = std::log(band + 1e-10f);
        for (int k = 0; k < cepstra; ++k) {
            float c = 0;
            for (int m = 0; m < melBands; ++m)
                c += m_dct[size_t(k)][size_t(m)] * bands[size_t(m)];
            cepstrum[f][size_t(k)] = c;
        }
    }

    // The louder frames carry the voice; pauses and breath would only blur it.
    const double loudest = *std::max_element(energy.begin(), energy.end());
    const double floor = std::max(quantile(energy, 0.5), loudest - 35);
    std::vector<size_t> kept;
    for (size_t f = 0; f < frames; ++f)
        if (energy[f] >= floor)
            kept.push_back(f);
    if (kept.size() < fewestFrames)
        return std::nullopt;

    std::vector<double> result(dimensions, 0.0);
    for (size_t f : kept)
        for (int k = 0; k < cepstra; ++k)
            result[size_t(k)] += cepstrum[f][size_t(k)];
    for (int k = 0; k < cepstra; ++k)
        result[size_t(k)] /= double(kept.size());
    for (size_t f : kept)
        for (int k = 0; k < cepstra; ++k) {
            const double d = cepstrum[f][size_t(k)] - result[size_t(k)];
            result[size_t(cepstra + k)] += d * d;
        }
    for (int k = 0; k < cepstra; ++k)
        result[size_t(cepstra + k)] = std::sqrt(result[size_t(cepstra + k)] / double(kept.size()));

    // Pitch by autocorrelation on every other kept frame.
    std::vector<double> pitches;
    size_t tried = 0;
    m_pitchRe.resize(pitchFftSize);
    m_pitchIm.resize(pitchFftSize);
    std::vector<double> r(longestLag + 1);
    for (size_t n = 0; n < kept.size(); n += 2) {
        const qsizetype centreSample = qsizetype(kept[n] * hop + frameLength / 2);
        const qsizetype begin = centreSample - pitchLength / 2;
        if (begin < 0 || begin + pitchLength > qsizetype(samples.size()))
            continue;
        ++tried;
        for (int i = 0; i < pitchFftSize; ++i) {
            m_pitchRe[size_t(i)] = i < pitchLength ? samples[size_t(begin + i)] * m_hann[size_t(i)] : 0.0f;
            m_pitchIm[size_t(i)] = 0;
        }
        // The autocorrelation is the transform of the power spectrum.
        fft(m_pitchRe, m_pitchIm);
        for (int i = 0; i < pitchFftSize; ++i) {
            m_pitchRe[size_t(i)] =
                m_pitchRe[size_t(i)] * m_pitchRe[size_t(i)] + m_pitchIm[size_t(i)] * m_pitchIm[size_t(i)];
            m_pitchIm[size_t(i)] = 0;
        }
        fft(m_pitchRe, m_pitchIm);
        const double r0 = m_pitchRe[0];
        if (r0 <= 0)
            continue;
        double best = 0;
        for (int lag = shortestLag; lag <= longestLag; ++lag) {
            r[size_t(lag)] = m_pitchRe[size_t(lag)] / r0 * pitchLength / (pitchLength - lag);
            best = std::max(best, r[size_t(lag)]);
        }
        if (best < 0.5)
            continue;
        // The first strong peak, so that a period's double is not taken for it.
        for (int lag = shortestLag + 1; lag < longestLag; ++lag) {
            const double v = r[size_t(lag)];
            if (v >= 0.9 * best && v >= r[size_t(lag - 1)] && v >= r[size_t(lag + 1)]) {
                pitches.push_back(std::log2(double(rate) / lag));
                break;
            }
        }
    }
    const size_t p = size_t(2 * cepstra);
    if (pitches.empty()) {
        result[p] = std::log2(150.0);
        result[p + 1] = 0;
    } else {
        result[p] = quantile(pitches, 0.5);
        result[p + 1] = quantile(pitches, 0.75) - quantile(pitches, 0.25);
    }
    result[p + 2] = tried ? double(pitches.size()) / double(tried) : 0;
    return result;
}

std::optional<std::vector<float>> ClassicSpeakerEmbedder::embed(std::span<const float> samples) {
    if (samples.size() < size_t(rate))
        return std::nullopt;
    const auto raw = measures(samples);
    if (!raw)
        return std::nullopt;
    std::vector<double> z(dimensions);
    double length = 0;
    for (int d = 0; d < dimensions; ++d) {
        z[size_t(d)] = ((*raw)[size_t(d)] - centre[d]) / scale[d] * weight[d];
        length += z[size_t(d)] * z[size_t(d)];
    }
    length = std::sqrt(length);
    if (!(length > 1e-9) || !std::isfinite(length))
        return std::nullopt;
    std::vector<float> print(dimensions);
    for (int d = 0; d < dimensions; ++d)
        print[size_t(d)] = float(z[size_t(d)] / length);
    return print;
}

} // namespace nolvar
