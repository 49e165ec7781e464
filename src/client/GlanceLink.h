#pragma once

#include <QString>

#include <optional>

namespace nolvar {

// An app link that a glance widget opens: ask (typed or spoken), a chat, an entry, the tasks or the Brain.
struct GlanceLink {
    enum class Kind { ask, chat, entry, tasks, brain };

    Kind kind = Kind::ask;
    // For ask: speak instead of type.
    bool voice = false;
    // For chat and entry: never empty.
    QString id;

    static GlanceLink ask(bool voice) { return {Kind::ask, voice, {}}; }
    static GlanceLink chat(QString id) { return {Kind::chat, false, std::move(id)}; }
    static GlanceLink entry(QString id) { return {Kind::entry, false, std::move(id)}; }
    static GlanceLink tasks() { return {Kind::tasks, false, {}}; }
    static GlanceLink brain() { return {Kind::brain, false, {}}; }

    friend bool operator==(const GlanceLink&, const GlanceLink&) = default;
};

size_t qHash(const GlanceLink& link, size_t seed = 0) noexcept;

// The glance link of "tesquaar://ask|chat|entry|tasks|brain"; none for another scheme or host.
std::optional<GlanceLink> parseGlanceLink(const QString& link);

} // namespace nolvar
