#pragma once

#include "client/JSON.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace nolvar {

// The glance snapshot that the Brain, Tasks and Ask widgets show. Coded as JSON whose keys are the field
// names; the widget executable decodes the same form. Decoding is strict: a missing key or a value of the
// wrong type makes the whole document unreadable.

struct GlanceTask {
    QString id;
    QString title;
    // Due day as text; empty when there is none.
    QString due;
    QString owner;

    JSON toJSON() const;
    static std::optional<GlanceTask> fromJSON(const JSON& json);

    friend bool operator==(const GlanceTask&, const GlanceTask&) = default;
};

struct GlanceEntry {
    QString id;
    QString title;
    QString kind;
    // A day key, "yyyy-MM-dd".
    QString day;
    QString summary;
    // The summary's state as the service gives it, such as "pending".
    QString state;
    qint64 progressDone = 0;
    qint64 progressTotal = 0;
    std::optional<QDateTime> progressAt;

    // None when progressAt is not a valid date.
    std::optional<JSON> toJSON() const;
    static std::optional<GlanceEntry> fromJSON(const JSON& json);

    friend bool operator==(const GlanceEntry&, const GlanceEntry&) = default;
};

struct GlanceChat {
    QString id;
    QString title;

    JSON toJSON() const;
    static std::optional<GlanceChat> fromJSON(const JSON& json);

    friend bool operator==(const GlanceChat&, const GlanceChat&) = default;
};

struct Glance {
    QList<GlanceTask> tasks;
    QList<GlanceEntry> entries;
    QList<GlanceChat> chats;

    bool isEmpty() const { return tasks.isEmpty() && entries.isEmpty() && chats.isEmpty(); }

    // None when the glance cannot be encoded (an invalid date).
    std::optional<JSON> toJSON() const;
    static std::optional<Glance> fromJSON(const JSON& json);

    friend bool operator==(const Glance&, const Glance&) = default;
};

size_t qHash(const GlanceTask& task, size_t seed = 0) noexcept;
size_t qHash(const GlanceEntry& entry, size_t seed = 0) noexcept;
size_t qHash(const GlanceChat& chat, size_t seed = 0) noexcept;
size_t qHash(const Glance& glance, size_t seed = 0) noexcept;

} // namespace nolvar
