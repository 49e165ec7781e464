#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace nolvar {

// One presented dialog as the host receives it: the identity of the declaration that presented it, the
// card width, the card's content (header, body, footer) and how to close it.
struct DialogEntry {
    QString id;
    bool wide = false;
    QPointer<QWidget> content;
    std::function<void()> dismiss;

    // An entry is its declaration.
    friend bool operator==(const DialogEntry& a, const DialogEntry& b) { return a.id == b.id; }
};

inline size_t qHash(const DialogEntry& entry, size_t seed = 0) noexcept {
    return qHash(entry.id, seed);
}

} // namespace nolvar
