#include "client/Card.h"

#include "client/Reading.h"

namespace nolvar {

namespace {

// What a card can show: a service that sends more is cut here, before any view lays it out.
constexpr qsizetype wordLength = 200;
constexpr qsizetype lineLength = 1000;
constexpr qsizetype valueLength = 10000;
constexpr qsizetype maxFields = 40;
constexpr qsizetype maxChoices = 200;
constexpr qsizetype maxWarnings = 10;

QString textOr(const JSON& member, const QString& fallback, qsizetype maxLength = wordLength) {
    const QString text = readText(member, maxLength);
    return text.isEmpty() ? fallback : text;
}

} // namespace

Card::Choice Card::Choice::from(const JSON& json) {
    Choice choice;
    choice.v = readText(json["v"], lineLength);
    choice.t = readText(json["t"], lineLength);
    return choice;
}

Card::Field Card::Field::from(const JSON& json) {
    Field field;
    field.key = readText(json["key"], wordLength);
    field.label = readText(json["label"], lineLength);
    field.edit = textOr(json["edit"], field.edit);
    field.value = readText(json["value"], valueLength);
    field.hint = readText(json["hint"], lineLength);
    field.suffix = readText(json["suffix"], wordLength);
    for (const JSON& element : readList(json["choices"], maxChoices))
        field.choices.append(Choice::from(element));
    return field;
}

Card Card::from(const JSON& json) {
    Card card;
    card.id = readText(json["id"], wordLength);
    card.verb = readText(json["verb"], wordLength);
    card.title = readText(json["title"], lineLength);
    card.confirm = textOr(json["confirm"], card.confirm);
    card.cancel = textOr(json["cancel"], card.cancel);
    for (const JSON& element : readList(json["fields"], maxFields)) {
        Field field = Field::from(element);
        if (!field.key.isEmpty())
            card.fields.append(std::move(field));
    }
    for (const QString& warning : readTexts(json["warnings"], maxWarnings, lineLength))
        if (!warning.isEmpty())
            card.warnings.append(warning);
    if (readText(json["lang"]) == QLatin1String("fr"))
        card.lang = QStringLiteral("fr");
    card.state = textOr(json["state"], card.state);
    card.receipt = readText(json["receipt"], lineLength);
    card.undoId = readText(json["undo_id"], wordLength);
    return card;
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
