#pragma once

#include "client/RequestRecipe.h"

#include <QByteArray>
#include <QObject>

namespace nolvar::recipe {

// The key a change of the user's is sent with (the Idempotency-Key header), by which the service stores a
// change once however often it comes. A change whose reply never said it was done may have been stored all
// the same (the reply lost on its way back), so the same change of the same thing sent next, the user's
// press tried again, goes with the same key: the service answers it as it answered the first and stores
// nothing new. A change that was answered, or another change of that thing between, makes a fresh key.
class ChangeKey {
public:
    // Gives `request` its key when it is a change made through a CallScope (the user's).
    ChangeKey(QObject* owner, Request& request);
    ~ChangeKey();
    ChangeKey(const ChangeKey&) = delete;
    ChangeKey& operator=(const ChangeKey&) = delete;

    // The change was answered as done: a change like it sent later is a change of its own.
    void done();

    // How long a change not answered stays one that may be tried again.
    static constexpr int tryAgainMs = 10 * 60 * 1000;

private:
    QString m_path;
    QByteArray m_key;
};

} // namespace nolvar::recipe
