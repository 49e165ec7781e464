#include "client/ChatSummary.h"

#include "client/Hashing.h"
#include "client/Reading.h"

namespace nolvar {

ChatSummary ChatSummary::from(const JSON& json) {
    ChatSummary chat;
    chat.id = readText(json["id"]);
    chat.title = readText(json["title"]);
    if (chat.title.isEmpty())
        chat.title = QStringLiteral("Untitled chat");
    chat.updatedAt = readDate(json["updated_at"]);
    chat.snippet = readText(json["snippet"]);
    return chat;
}

size_t qHash(const ChatSummary& chat, size_t seed) noexcept {
    return qHashMulti(seed, chat.id, chat.title, hashOptional(chat.updatedAt), chat.snippet);
}

} // namespace nolvar
