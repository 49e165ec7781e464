#pragma once

#include <QString>

#include <optional>

namespace nolvar {

// Where the main window is. Two places are equal when they are the same kind with equal payloads; a chat
// without an identifier differs from a chat with any identifier, the empty one included.
struct Place {
    enum class Kind { chat, brain, entry, tasks, people, calendar, settings, seance };

    Kind kind = Kind::chat;
    // The chat identifier (optional), the entry identifier, or the settings tab key; none for other kinds.
    std::optional<QString> payload;

    static Place chat() { return {Kind::chat, std::nullopt}; }
    static Place chat(QString id) { return {Kind::chat, std::move(id)}; }
    static Place brain() { return {Kind::brain, std::nullopt}; }
    static Place entry(QString id) { return {Kind::entry, std::move(id)}; }
    static Place tasks() { return {Kind::tasks, std::nullopt}; }
    static Place people() { return {Kind::people, std::nullopt}; }
    static Place calendar() { return {Kind::calendar, std::nullopt}; }
    static Place settings(QString tab) { return {Kind::settings, std::move(tab)}; }
    static Place seance() { return {Kind::seance, std::nullopt}; }

    // The kind of screen for usage analytics; never holds a chat or entry identifier.
    QString route() const;

    friend bool operator==(const Place&, const Place&) = default;
};

size_t qHash(const Place& place, size_t seed = 0) noexcept;

} // namespace nolvar
