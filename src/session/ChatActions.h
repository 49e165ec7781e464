#pragma once

#include <QString>

#include <functional>

namespace nolvar {

// What the place router hands the chat screen: its record action and the action that opens an entry.
struct ChatActions {
    std::function<void()> onRecord;
    std::function<void(const QString& entryId)> onOpenEntry;
};

} // namespace nolvar
