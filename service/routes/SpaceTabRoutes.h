#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace nolvar::service {

class ServiceApp;

// The instant at which a space's daily report goes out on `day`: `hour` o'clock in the HQ zone, whatever
// its offset from UTC that day. An hour skipped by a change of clocks goes out at the first instant after.
QDateTime reportSendsAt(const QDate& day, int hour, const QString& zone);

// What a space's settings reply holds beside its stored keys: its name and handle, whether Slack is
// linked, and the assistant's switches read back as flags ("" is on, "off" is off) and its length.
void addSpaceFacts(ServiceApp& app, const std::string& space, QJsonObject& reply);
// Takes the keys that the workspace itself keeps ("name", "handle") out of a settings change and stores
// them; false with a reason when they cannot be taken.
bool takeSpaceFacts(ServiceApp& app, const std::string& space, QJsonObject& changes, QString& error);
// GET and POST /api/lexicon for the space named by the header: its words and corrections, in the order they
// were added, duplicates kept (a removal takes the first equal entry). This computer's own vocabulary is the
// same path without a space.
void answerSpaceLexicon(ServiceApp& app, const httplib::Request& request, httplib::Response& response);
// Puts a correction in the space's dictionary in place of any there for the same heard text; false when it
// cannot be kept.
bool rememberCorrection(ServiceApp& app, const std::string& space, const std::string& heard,
                        const std::string& meant);

} // namespace nolvar::service
