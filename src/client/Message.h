#pragma once

#include "client/About.h"
#include "client/Card.h"
#include "client/JSON.h"
#include "client/Source.h"
#include "client/UpLevel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar {

// One turn of a chat: the user's question ("u") or the assistant's answer ("m").
struct Message {
    qint64 index = 0;
    QString role = QStringLiteral("m");
    QString text;
    std::optional<About> about;
    QList<Source> sources;
    std::optional<Card> card;
    bool kept = false;
    qint64 rating = 0;
    bool shared = false;
    std::optional<double> thought;
    QStringList choices;
    bool error = false;
    bool upgrade = false;
    QString level;
    QList<UpLevel> up;
    QString modelLabel;

    // index is the message's position, from 0, in the list it was read from.
    static Message from(const JSON& json, qint64 index);

    // "<index>-<role>-<card id>", e.g. "3-m-" for a plain answer at position 3.
    QString identity() const;

    friend bool operator==(const Message&, const Message&) = default;
};

size_t qHash(const Message& message, size_t seed = 0) noexcept;

} // namespace nolvar
