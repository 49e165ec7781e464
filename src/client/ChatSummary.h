#pragma once

#include "client/JSON.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace nolvar {

// One chat in the list of recent chats; identified by its id.
struct ChatSummary {
    QString id;
    // "Untitled chat" when the service gives none.
    QString title;
    std::optional<QDateTime> updatedAt;
    QString snippet;

    static ChatSummary from(const JSON& json);

    friend bool operator==(const ChatSummary&, const ChatSummary&) = default;
};

size_t qHash(const ChatSummary& chat, size_t seed = 0) noexcept;

} // namespace nolvar
