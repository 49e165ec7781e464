#pragma once

#include "client/Me.h"
#include "client/Space.h"
#include "design/Metrics.h"

#include <QWidget>

#include <optional>

namespace nolvar {

// A space: for the personal space the user's own avatar (an empty disc without a profile); for a team
// space its logo in a square with corners of radius 6, or the first letter of its name on a tinted tile.
class SpaceMark : public QWidget {
    Q_OBJECT
public:
    SpaceMark(const Space& space, const std::optional<Me>& me, int size, QWidget* parent = nullptr);

    static constexpr double tileRadius = Radius::tile;

    // The letter of a team space's tile: the first character of its name, blanks and tabs trimmed,
    // upper-cased; empty for a blank name.
    static QString letter(const QString& name);
    // What the personal space shows: the avatar's picture path and the name its initials come from.
    static std::pair<QString, QString> personalAvatar(const std::optional<Me>& me);

    QSize sizeHint() const override { return {m_size, m_size}; }

private:
    int m_size;
};

} // namespace nolvar
