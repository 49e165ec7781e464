#pragma once

#include "client/APIError.h"
#include "client/JSON.h"
#include "client/Message.h"

#include <optional>

namespace nolvar {

// How an answer's stream ended: the last event that was not a delta (null when none came), the deltas
// joined, the failure (none for a normal end or a cancellation) and whether the asker cancelled it.
struct StreamEnd {
    JSON last;
    QString streamed;
    std::optional<APIError> error;
    bool cancelled = false;
};

// The answer the end of a stream gives, or none when there is nothing to show. The message's index and
// role are the caller's to set; a card wins over "done", "done" over a failure, a failure over the
// streamed text.
std::optional<Message> foldAnswer(const StreamEnd& end);

} // namespace nolvar
