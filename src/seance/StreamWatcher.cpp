/*
 * Wraps an error description, which must bring its own final period, in a sentence for the
 * handler, if set.
 */
#include "seance/StreamWatcher.h"

namespace nolvar {

QString StreamWatcher::sentence(const QString& description) {
    return QStringLiteral("The capture stopped: ") + description + QStringLiteral(" What was heard is kept.");
}

void StreamWatcher::didStopWithError(const QString& description) const {
    if (m_onStop)
        m_onStop(sentence(description));
}

} // namespace nolvar
