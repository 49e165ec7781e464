#include "client/Card.h"

#include "client/Reading.h"

namespace nolvar {

namespace {

// What a card can show: a service that sends more text is cut here, before any view lays it out. The counts
// only keep a hostile reply from filling the memory; no real card comes near them. Identifiers are sent back
// on Confirm and Undo, so they are never cut: a longer one makes its card, field or choice unreadable. A
// field's value is sent back on Confirm too: it is kept whole, and views show its first `shownLength`.
constexpr qsizetype wordLength = 200;
constexpr qsizetype lineLength = 1000;
constexpr qsizetype identifierLength = 1000;
constexpr qsizetype maxFields = 1000;
constexpr qsizetype maxChoices = 1000;
constexpr qsizetype maxWarnings = 100;

QString textOr(const JSON& member, const QString& fallback, qsizetype maxLength = wordLength) {
    const QString text = readText(member, maxLength);
    return text.isEmpty() ? fallback : text;
}

} // namespace

std::optional<Card::Choice> Card::Choice::from(const JSON& json) {
    std::optional<QString> v = readIdentifier(json["v"], identifierLength);
    if (!v)
        return std::nullopt;
    Choice choice;
    choice.v = std::move(*v);
    choice.t = readText(json["t"], lineLength);
    return choice;
}

std::optional<Card::Field> Card::Field::from(const JSON& json) {
    std::optional<QString> key = readIdentifier(json["key"], identifierLength);
    if (!key)
        return std::nullopt;
    Field field;
    field.key = std::move(*key);
    field.label = readText(json["label"], lineLength);
    field.edit = textOr(json["edit"], field.edit);
    field.value = readText(json["value"]);
    field.hint = readText(json["hint"], lineLength);
    field.suffix = readText(json["suffix"], wordLength);
    for (const JSON& element : readList(json["choices"], maxChoices))
        if (std::optional<Choice> choice = Choice::from(element))
            field.choices.append(std::move(*choice));
    return field;
}

std::optional<Card> Card::from(const JSON& json) {
    std::optional<QString> id = readIdentifier(json["id"], identifierLength);
    std::optional<QString> undoId = readIdentifier(json["undo_id"], identifierLength);
    if (!id || !undoId)
        return std::nullopt;
    Card card;
    card.id = std::move(*id);
    card.verb = readText(json["verb"], wordLength);
    card.title = readText(json["title"], lineLength);
    card.confirm = textOr(json["confirm"], card.confirm);
    card.cancel = textOr(json["cancel"], card.cancel);
    for (const JSON& element : readList(json["fields"], maxFields)) {
        std::optional<Field> field = Field::from(element);
        if (field && !field->key.isEmpty())
            card.fields.append(std::move(*field));
    }
    for (const QString& warning : readTexts(json["warnings"], maxWarnings, lineLength))
        if (!warning.isEmpty())
            card.warnings.append(warning);
    if (readText(json["lang"]) == QLatin1String("fr"))
        card.lang = QStringLiteral("fr");
    card.state = textOr(json["state"], card.state);
    card.receipt = readText(json["receipt"], lineLength);
    card.undoId = std::move(*undoId);
    return card;
}

QString Card::shownValue(const QString& value) {
    return readText(JSON(value), shownLength);
}

size_t qHash(const Card::Choice& choice, size_t seed) noexcept {
    return qHashMulti(seed, choice.v, choice.t);
}

size_t qHash(const Card::Field& field, size_t seed) noexcept {
    return qHashMulti(seed, field.key, field.label, field.edit, field.value, field.hint, field.suffix,
                      field.choices);
}

size_t qHash(const Card& card, size_t seed) noexcept {
    return qHashMulti(seed, card.id, card.verb, card.title, card.confirm, card.cancel, card.fields,
                      card.warnings, card.lang, card.state, card.receipt, card.undoId);
}

} // namespace nolvar
