#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace nolvar {

// One presented dialog as the host receives it: the identity of the declaration that presented it, the
// card width, the card's content (header, body, footer), how to close it, and whether it holds the user's
// input from the start (a question that guards what was typed or asked), and where the keys go back when it
// closes without being taken, when that is not what had them as it opened.
struct DialogEntry {
    QString id;
    bool wide = false;
    QPointer<QWidget> content;
    std::function<void()> dismiss;
    bool holdsInput = false;
    QPointer<QWidget> keysBack;
    // A wait: a click on the scrim leaves it open (it closes by its own buttons and Escape only), and it
    // opens with the keys on the host, not on a button that typing meant for the page would press.
    bool wait = false;

    // An entry is its declaration.
    friend bool operator==(const DialogEntry& a, const DialogEntry& b) { return a.id == b.id; }
};

inline size_t qHash(const DialogEntry& entry, size_t seed = 0) noexcept {
    return qHash(entry.id, seed);
}

} // namespace nolvar
