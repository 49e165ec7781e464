#pragma once

#include <QString>

namespace nolvar {

// What one part of the app asks of the screen of a place, handed to that screen by the place router: add
// something ("task", "person", "note", "seance", "event"), ask ("type" or "voice"), put words in the ask box
// for the user to finish (a seed), or start a new chat.
struct PlaceRequest {
    enum class Kind { add, ask, seed, newChat };

    Kind kind = Kind::add;
    // What to add, how to ask or the words of a seed; empty for a new chat.
    QString what;

    static PlaceRequest add(QString what) { return {Kind::add, std::move(what)}; }
    static PlaceRequest ask(QString how) { return {Kind::ask, std::move(how)}; }
    static PlaceRequest seed(QString words) { return {Kind::seed, std::move(words)}; }
    static PlaceRequest newChat() { return {Kind::newChat, QString()}; }

    bool adds(QLatin1StringView thing) const { return kind == Kind::add && what == thing; }

    friend bool operator==(const PlaceRequest&, const PlaceRequest&) = default;
};

} // namespace nolvar
