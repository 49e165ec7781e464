#pragma once

// Links httplib (PkgConfig::HTTPLIB) into the test that includes it.

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <httplib.h>

#include <string>

namespace nolvar::test {

// The page's text of an attribute value, as a browser reads it.
inline QString htmlUnescaped(QString value) {
    return value.replace("&quot;", "\"")
        .replace("&#39;", "'")
        .replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&amp;", "&");
}

// Plays the browser on the service's door page at `port`: it loads the page, submits its form as the page's
// script does (signing in at once) and gives the link it is sent to; empty when the door failed.
inline std::string followDoor(int port, const QUrl& door) {
    httplib::Client web("127.0.0.1", port);
    const auto page = web.Get(door.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
    if (!page || page->status != 200)
        return {};
    httplib::Params form;
    static const QRegularExpression field(R"re(name="(\w+)" value="([^"]*)")re");
    for (auto it = field.globalMatch(QString::fromStdString(page->body)); it.hasNext();) {
        const auto match = it.next();
        form.emplace(match.captured(1).toStdString(), htmlUnescaped(match.captured(2)).toStdString());
    }
    const auto sent = web.Post("/app/auth/door", form);
    return sent && sent->status == 303 ? sent->get_header_value("Location") : std::string();
}

} // namespace nolvar::test
