#pragma once

#include "platform/sound/PcmBuffer.h"

#include <QString>

#include <optional>

namespace nolvar {

// RIFF WAVE files: integer PCM of 8, 16, 24 or 32 bits, or 32-bit float, any rate and channel count.
namespace WavFile {

// The whole file as floats; none when it cannot be read or is not a WAVE file of those kinds.
std::optional<PcmBuffer> read(const QString& path);
// Writes 16-bit PCM; false when the file cannot be written.
bool write(const QString& path, const PcmBuffer& buffer);

} // namespace WavFile
} // namespace nolvar
