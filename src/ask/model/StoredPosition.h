#pragma once

#include "client/Message.h"

#include <QList>

namespace nolvar {

// Where, in the thread the service stores, the messages a retry keeps end: the position to send as the
// retry. The thread on screen may differ from the stored one once a question failed or was stopped: a
// refused question and its error are held by nobody, and a question stopped before its first word may
// have an answer stored that was never shown. Questions are matched by their text in order; the answers
// stored after a kept question stay with it.
qint64 storedPosition(const QList<Message>& kept, const QList<Message>& stored);

} // namespace nolvar
