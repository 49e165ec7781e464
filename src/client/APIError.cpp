#include "client/APIError.h"

namespace nolvar {

QString APIError::offlineSentence() {
    return QStringLiteral("We couldn't reach Nolvar. Check your connection and try again.");
}

QString APIError::signedOutSentence() { return QStringLiteral("You're signed out. Sign in again."); }

QString APIError::genericSentence() { return QStringLiteral("Something went wrong. Try again."); }

QString APIError::description() const {
    switch (m_case) {
    case Case::message:
        return m_text;
    case Case::offline:
        return offlineSentence();
    case Case::signedOut:
        return signedOutSentence();
    }
    return genericSentence();
}

} // namespace nolvar
