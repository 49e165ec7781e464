#pragma once

#include "client/Craft.h"
#include "client/JSON.h"
#include "client/Space.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nolvar {

// The signed-in profile, read from the reply of GET /api/me. Two profiles are equal when their documents are
// equal, whatever their decoded fields.
struct Me {
    struct Account {
        QString id;
        QString email;
        QString name;
        QString role;
        QString avatar;
        QString pronouns;
        QString craft;
        bool improve = false;
        bool showModel = false;
        // Only "yes" is consent to usage analytics.
        QString analytics;
        qint64 shared = 0;

        static Account from(const JSON& json);

        // The first word of the name, split at U+0020 only; empty when there is none.
        QString firstName() const;

        friend bool operator==(const Account&, const Account&) = default;
    };

    Account account;
    QList<Craft> crafts;
    bool welcome = false;
    Space workspace;
    QString personal;
    QList<Space> workspaces;
    QStringList previews;
    // The document the profile was read from; storing it and reading it again gives an equal profile.
    JSON raw;

    // Absent when the document names no account (neither an id nor an e-mail).
    static std::optional<Me> from(const JSON& json);

    friend bool operator==(const Me& a, const Me& b) { return a.raw == b.raw; }
};

size_t qHash(const Me::Account& account, size_t seed = 0) noexcept;

} // namespace nolvar
