#pragma once

#include "client/Me.h"

#include <QWidget>

#include <optional>

namespace nolvar {

// Inside a team workspace, a small lock on an item that lives in the user's personal space. Anywhere
// else it is hidden and takes no room.
class OwnMark : public QWidget {
    Q_OBJECT
public:
    OwnMark(const std::optional<Me>& me, const QString& spaceId, QWidget* parent = nullptr);

    // Whether the lock is drawn for this profile and item.
    static bool applies(const std::optional<Me>& me, const QString& spaceId);
    void setItem(const std::optional<Me>& me, const QString& spaceId);

    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace nolvar
