#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace nolvar {

// One toast as the toast host draws it: the session's toast model hands these over.
struct ToastItem {
    QUuid id = QUuid();
    QString text = QString();
    bool danger = false;
    // The label of the toast's one button, such as "Undo", and what it runs.
    std::optional<QString> action = std::nullopt;
    std::function<void()> run = nullptr;

    // A toast is its identity.
    friend bool operator==(const ToastItem& a, const ToastItem& b) { return a.id == b.id; }
};

inline size_t qHash(const ToastItem& item, size_t seed = 0) noexcept {
    return qHash(item.id, seed);
}

} // namespace nolvar
