/*
 * Converts between WAVE files and interleaved float samples. read loads the whole file, walks its
 * chunks and decodes the first data chunk by the fmt chunk that came before it, one sampleAt call
 * per sample. write builds a 44-byte header and 16-bit samples in memory, then saves them
 * together.
 */
#include "platform/sound/WavFile.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nolvar::WavFile {
namespace {

constexpr quint16 formatPCM = 1;
constexpr quint16 formatFloat = 3;
constexpr quint16 formatExtensible = 0xFFFE;

quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// Relies on read to let through only the known widths: float is 4 bytes, and the default case is
// 32-bit integer.
float sampleAt(const char* p, quint16 code, quint16 bits) {
    if (code == formatFloat) {
        float value;
        std::memcpy(&value, p, 4);
        return qFromLittleEndian(value);
    }
    switch (bits) {
    case 8:
        // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0.
        return (float(quint8(*p)) - 128.0f) / 128.0f;
    case 16:
        return float(qint16(u16(p))) / 32768.0f;
    case 24: {
        // Only the top byte is signed, which carries the sign: FF FF FF gives 255 + 65280 - 65536
        // = -1.
        qint32 v = qint32(quint8(p[0])) | (qint32(quint8(p[1])) << 8) | (qint32(qint8(p[2])) << 16);
        return float(v) / 8388608.0f;
    }
    default:
        return float(double(qint32(u32(p))) / 2147483648.0);
    }
}

} // namespace

std::optional<PcmBuffer> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint16 code = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const char* chunk = bytes.constData() + pos;
        const qsizetype size = u32(chunk + 4);
        const qsizetype body = pos + 8;
        // A chunk may claim more bytes than the file holds; those present are still read.
        const qsizetype available = std::min(size, bytes.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            code = u16(chunk + 8);
            channels = u16(chunk + 10);
            rate = u32(chunk + 12);
            bits = u16(chunk + 22);
            // The extensible form keeps the real code in the first two bytes of its sub-format, 24
            // bytes into the chunk's body.
            if (code == formatExtensible && available >= 26)
                code = u16(chunk + 8 + 24);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            const bool known = (code == formatPCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                               (code == formatFloat && bits == 32);
            // This also refuses data with no fmt chunk before it, as code is then still 0.
            if (!known || channels == 0 || rate == 0)
                return std::nullopt;
            const qsizetype width = bits / 8;
            // Whole frames only: 11 bytes of 16-bit stereo hold 5 samples, of which 4 are kept.
            const qsizetype count = available / width / channels * channels;
            std::vector<float> samples(size_t(count), 0.0f);
            const char* p = bytes.constData() + body;
            for (qsizetype i = 0; i < count; ++i)
                samples[size_t(i)] = sampleAt(p + i * width, code, bits);
            return PcmBuffer(AudioFormat{double(rate), int(channels)}, std::move(samples));
        }
        // Chunks are padded to even length: a size of 5 moves on by 6.
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}

bool write(const QString& path, const PcmBuffer& buffer) {
    if (!buffer.format.isValid())
        return false;
    const quint32 dataBytes = quint32(buffer.samples.size() * 2);
    QByteArray out;
    out.reserve(44 + qsizetype(dataBytes));
    auto put16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto put32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const quint16 channels = quint16(buffer.format.channels);
    const quint32 rate = quint32(std::lround(buffer.format.sampleRate));
    out.append("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
    put32(36 + dataBytes);
    out.append("WAVEfmt ");
    put32(16);
    put16(formatPCM);
    put16(channels);
    put32(rate);
    put32(rate * channels * 2);
    put16(quint16(channels * 2));
    put16(16);
    out.append("data");
    put32(dataBytes);
    // Clamped first, as a louder sample would not fit 16 bits: 1.5 becomes 32767, and -1 becomes
    // -32767.
    for (float s : buffer.samples)
        put16(quint16(qint16(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    // QSaveFile replaces the target only at commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return false;
    return file.commit();
}

} // namespace nolvar::WavFile
