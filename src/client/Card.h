#pragma once

#include "client/JSON.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nolvar {

// An action that the assistant proposes, with the fields the user may edit before confirming it.
// Identified by its id.
struct Card {
    // One choice of a field.
    struct Choice {
        QString v;
        QString t;

        // None when its value is too long to be sent back whole.
        static std::optional<Choice> from(const JSON& json);

        friend bool operator==(const Choice&, const Choice&) = default;
    };

    // One editable field; identified by its key within the card.
    struct Field {
        QString key;
        QString label;
        QString edit = QStringLiteral("text");
        QString value;
        QString hint;
        QString suffix;
        QList<Choice> choices;

        // None when its key is too long to be sent back whole.
        static std::optional<Field> from(const JSON& json);

        friend bool operator==(const Field&, const Field&) = default;
    };

    // The most of a field's value a view shows. The value itself is kept and sent back whole: the reply's
    // own bound is the one it has.
    static constexpr qsizetype shownLength = 10000;
    // The first `shownLength` UTF-16 units of a value, never ending inside a surrogate pair.
    static QString shownValue(const QString& value);

    QString id;
    QString verb;
    QString title;
    QString confirm = QStringLiteral("Confirm");
    QString cancel = QStringLiteral("Cancel");
    QList<Field> fields;
    QStringList warnings;
    QString lang = QStringLiteral("en");
    QString state = QStringLiteral("open");
    QString receipt;
    QString undoId;

    // None when its id or undo id is too long to be sent back whole: an identifier is never cut.
    static std::optional<Card> from(const JSON& json);

    friend bool operator==(const Card&, const Card&) = default;
};

size_t qHash(const Card::Choice& choice, size_t seed = 0) noexcept;
size_t qHash(const Card::Field& field, size_t seed = 0) noexcept;
size_t qHash(const Card& card, size_t seed = 0) noexcept;

} // namespace nolvar
