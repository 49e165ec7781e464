#include "client/Card.h"

#include "client/Reading.h"

namespace nolvar {

namespace {

QString textOr(const JSON& member, const QString& fallback) {
    const QString text = readText(member);
    return text.isEmpty() ? fallback : text;
}

} // namespace

Card::Choice Card::Choice::from(const JSON& json) {
    Choice choice;
    choice.v = readText(json["v"]);
    choice.t = readText(json["t"]);
    return choice;
}

Card::Field Card::Field::from(const JSON& json) {
    Field field;
    field.key = readText(json["key"]);
    field.label = readText(json["label"]);
    field.edit = textOr(json["edit"], field.edit);
    field.value = readText(json["value"]);
    field.hint = readText(json["hint"]);
    field.suffix = readText(json["suffix"]);
    for (const JSON& element : readList(json["choices"]))
        field.choices.append(Choice::from(element));
    return field;
}

Card Card::from(const JSON& json) {
    Card card;
    card.id = readText(json["id"]);
    card.verb = readText(json["verb"]);
    card.title = readText(json["title"]);
    card.confirm = textOr(json["confirm"], card.confirm);
    card.cancel = textOr(json["cancel"], card.cancel);
    for (const JSON& element : readList(json["fields"])) {
        Field field = Field::from(element);
        if (!field.key.isEmpty())
            card.fields.append(std::move(field));
    }
    for (const QString& warning : readTexts(json["warnings"]))
        if (!warning.isEmpty())
            card.warnings.append(warning);
    if (readText(json["lang"]) == QLatin1String("fr"))
        card.lang = QStringLiteral("fr");
    card.state = textOr(json["state"], card.state);
    card.receipt = readText(json["receipt"]);
    card.undoId = readText(json["undo_id"]);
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
