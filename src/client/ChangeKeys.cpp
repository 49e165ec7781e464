/*
 * Decides whether a change repeats the last one sent to its path and so reuses its key. The
 * constructor compares a hash of method, space and body with a table shared by the whole process,
 * and done() removes the entry.
 */
#include "client/ChangeKeys.h"

#include "client/API.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QUuid>

namespace nolvar::recipe {

namespace {

// The change last sent to each path, while it may be tried again.
struct Sent {
    QByteArray change;
    QByteArray key;
    QElapsedTimer clock;
};

QHash<QString, Sent>& lastSent() {
    static QHash<QString, Sent> sent;
    return sent;
}

} // namespace

ChangeKey::ChangeKey(QObject* owner, Request& request) {
    // Without a key, done() has nothing to remove.
    if (request.method == "GET" || !qobject_cast<CallScope*>(owner))
        return;
    m_path = request.path;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(request.method + '\n' + request.space.toUtf8() + '\n');
    hash.addData(request.body);
    const QByteArray change = hash.result();
    Sent& last = lastSent()[m_path];
    const bool again = last.change == change && last.clock.isValid() && !last.clock.hasExpired(tryAgainMs);
    if (!again) {
        last.change = change;
        last.key = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    }
    // Restarted at each send, so the ten minutes run from the latest try, not the first.
    last.clock.start();
    m_key = last.key;
    request.changeKey = m_key;
}

ChangeKey::~ChangeKey() = default;

void ChangeKey::done() {
    if (m_key.isEmpty())
        return;
    const auto last = lastSent().find(m_path);
    // Another change to this path may have replaced the entry since; its key must stay.
    if (last != lastSent().end() && last->key == m_key)
        lastSent().erase(last);
}

} // namespace nolvar::recipe
