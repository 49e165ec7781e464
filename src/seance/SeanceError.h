#pragma once

#include <QString>

#include <variant>

namespace nolvar {

// The capture errors of a séance start. They carry no sentence of their own: see seanceFailureText.
class SeanceError {
public:
    enum class Case { localeUnsupported, noDisplay, noAudioFormat };

    static SeanceError localeUnsupported(QString identifier) {
        return SeanceError(Case::localeUnsupported, std::move(identifier));
    }
    static SeanceError noDisplay() { return SeanceError(Case::noDisplay, {}); }
    static SeanceError noAudioFormat() { return SeanceError(Case::noAudioFormat, {}); }

    Case kind() const { return m_case; }
    // The wanted locale's identifier of localeUnsupported; empty otherwise.
    const QString& identifier() const { return m_identifier; }

    friend bool operator==(const SeanceError&, const SeanceError&) = default;

private:
    SeanceError(Case c, QString identifier) : m_case(c), m_identifier(std::move(identifier)) {}
    Case m_case;
    QString m_identifier;
};

// An error of the system's sound, speech or capture layers, as they report it.
struct PlatformError {
    // Where it comes from; captureErrorDomain marks the sound server refusing the capture.
    QString domain;
    // The sentence the layer gives for it.
    QString description;
    friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

// The domain of errors by which the sound server refuses to let this app capture.
inline const QString captureErrorDomain = QStringLiteral("nolvar.capture");

// Anything that can make a séance start fail.
using SeanceFailure = std::variant<SeanceError, PlatformError>;

// The sentence shown for a failed start.
QString seanceFailureText(const SeanceFailure& failure);

} // namespace nolvar
