#pragma once

#include "../Database.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>

namespace httplib {
struct Response;
}

namespace nolvar::service {

class ServiceApp;

// The cards an entry's page proposes for its loose ends: kept so that a decision on one, which comes
// without a chat, makes the task of the right entry, and its undo removes that task again.
namespace followups {

bool setUp(Database& db);
// The id of the account's open task card for an action point of an entry: the one proposed before, or a
// new one kept now; empty when it cannot be kept.
std::string propose(Database& db, const std::string& account, const std::string& entry, const QString& title);
// A decision on a kept card; false when the card is not one of the account's follow-up cards.
bool decide(ServiceApp& app, const std::string& account, const std::string& card, const QString& action,
            const QJsonObject& payload, httplib::Response& response);
// The undo of a confirmed follow-up card; false when the undo id is not one of them.
bool undo(ServiceApp& app, const std::string& account, const std::string& undoId,
          httplib::Response& response);

} // namespace followups

} // namespace nolvar::service
