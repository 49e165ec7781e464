/*
 * Looks up recorded headers and builds replies with either a whole body or a list of chunks.
 */
#include "StandIn.h"

namespace nolvar::standin {

std::optional<std::string> Recorded::header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    if (it == headers.end())
        return std::nullopt;
    return it->second;
}

Reply Reply::json(int status, const std::string& body) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// With no payloads the chunk list stays empty, so the reply goes out as an ordinary empty body of
// this type.
Reply Reply::events(const std::vector<std::string>& dataPayloads, int chunkDelayMs) {
    Reply reply;
    reply.contentType = "text/event-stream";
    reply.chunkDelayMs = chunkDelayMs;
    reply.chunks.reserve(dataPayloads.size());
    for (const auto& payload : dataPayloads)
        reply.chunks.push_back("data: " + payload + "\n");
    return reply;
}

} // namespace nolvar::standin
