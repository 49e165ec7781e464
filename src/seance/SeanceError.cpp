/*
 * Turns a failed start into the sentence to show, writing its own for séance errors and for a
 * refused capture, and otherwise passing on the platform's description.
 */
#include "seance/SeanceError.h"

namespace nolvar {

QString seanceFailureText(const SeanceFailure& failure) {
    if (const auto* error = std::get_if<SeanceError>(&failure)) {
        switch (error->kind()) {
        case SeanceError::Case::noDisplay:
            return QStringLiteral("No display to capture.");
        case SeanceError::Case::noAudioFormat:
            return QStringLiteral("The microphone gives no sound right now.");
        case SeanceError::Case::localeUnsupported:
            return QStringLiteral("On-device transcription doesn't speak ") + error->identifier() +
                   QStringLiteral(" yet.");
        }
    }
    // Each séance case has returned above, so the variant can only hold a PlatformError here. A
    // new case without a return would make this std::get throw.
    const auto& platform = std::get<PlatformError>(failure);
    if (platform.domain == captureErrorDomain)
        return QStringLiteral(
            "This computer refuses the capture. Allow Nolvar to record the microphone and the "
            "sound output in the system's sound settings.");
    return platform.description;
}

} // namespace nolvar
