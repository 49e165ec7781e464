#pragma once

#include "client/JSON.h"

#include <QString>

#include <optional>

// The guest list of an event: reading it, suggesting members of the event's space, turning typed text
// into a guest and taking one off. Guests are JSON objects with "account_id", "email" and "name".
namespace nolvar {

// The event's "guests" (an array, or a text holding one), each with exactly the three keys, values as they
// came (null where missing).
JSONArray eventGuests(const JSON& event);
// The chip's label: the name, else the e-mail.
QString guestLabel(const JSON& guest);
// A member as a guest: its id, its e-mail lowercased, its name (else its e-mail).
JSON memberGuest(const JSON& member);
// The members that may still be added: not the signed-in account, not already a guest (e-mails compared
// without regard to case).
JSONArray guestCandidates(const JSONArray& members, const JSONArray& guests, const QString& meId);
// The candidates whose name or e-mail holds the typed text (all of them for none), at most six.
JSONArray guestSuggestions(const JSONArray& members, const JSONArray& guests, const QString& meId,
                           const QString& text);
// Whether the whole text reads as an e-mail address.
bool isGuestAddress(const QString& text);
// The guest that committing the typed text adds: a candidate named or addressed by it, else a well-formed
// address not yet among the guests (any case). None when the text adds nothing.
std::optional<JSON> committedGuest(const JSONArray& members, const JSONArray& guests, const QString& meId,
                                   const QString& text);
// The list without the guest at `index` (only that one, whatever the others' e-mails).
JSONArray withoutGuest(const JSONArray& guests, qsizetype index);

} // namespace nolvar
