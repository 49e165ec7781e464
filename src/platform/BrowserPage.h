#pragma once

#include <QDBusConnection>
#include <QHashFunctions>
#include <QRectF>
#include <QString>

#include <QCoroTask>

namespace nolvar {

// Reads the web page behind a kept region through the desktop's accessibility bus (AT-SPI): the browser
// window of a process that overlaps the region most (else its active one), the showing web document under
// it, and the document's address, title and text. Everything is asynchronous on the main thread, each call
// bounded by a second and the whole read by `deadlineMs`; any failure gives an empty page and a reason,
// never a hang. Only http and https pages count, and what is typed into fields never reaches the text.
struct BrowserPage {
    struct Result {
        QString url;   // cleaned, at most `maxURL` characters; empty when no page was read
        QString title; // at most `maxTitle` characters
        QString text;  // the page's text, lines separated by line feeds, at most `maxText` characters
        friend bool operator==(const Result&, const Result&) = default;
        friend size_t qHash(const Result& r, size_t seed = 0) {
            return qHashMulti(seed, r.url, r.title, r.text);
        }
    };
    // A read: the page, or an empty one with why it is empty.
    struct Outcome {
        Result page;
        QString reason;
    };
    enum class Kind { other, browser, chromium };

    static constexpr int maxURL = 2000;
    static constexpr int maxTitle = 2000;
    static constexpr int maxText = 12000;
    static constexpr int maxDepth = 60;
    static constexpr int maxElements = 4000;
    static constexpr int searchBudget = 1500;
    static constexpr int callMs = 1000;
    static constexpr int walkMs = 1500;
    static constexpr int retryMs = 300;
    static constexpr int readMs = 3000;

    // What the process running `executable` (a file name) is: a browser read as it is, one built on
    // Chromium (whose page may appear only once something asks for it), or something else.
    static Kind kindOfExecutable(const QString& executable);
    // The same for a running process, from its executable; other when there is no such process.
    static Kind kindOf(qint32 pid);
    static bool isBrowser(qint32 pid) { return kindOf(pid) != Kind::other; }

    // An http or https address without its fragment, user, password and query items that look like
    // secrets (their names match token, key, auth, session, sig, secret, pass, code, otp, jwt or credential,
    // in any case); at most 2000 characters. Empty for anything else.
    static QString cleanURL(const QString& address);

    // Reads the page of the browser process `pid` behind `rect` (global logical coordinates). `session` is
    // where the accessibility bus's launcher answers.
    static QCoro::Task<Outcome> read(qint32 pid, QRectF rect,
                                     QDBusConnection session = QDBusConnection::sessionBus(),
                                     int deadlineMs = readMs);
};

} // namespace nolvar
