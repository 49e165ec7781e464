#pragma once

#include "client/JSON.h"
#include "client/Me.h"

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace nolvar {

// The briefs on where things stand for one subject (a project, or a person), as the caller's model read
// them. Each brief shows under a "Where things stand" header with its day and, in a team workspace, a lock
// when it comes from the user's personal space. With no brief the view is hidden and leaves no room.
class BriefView : public QWidget {
    Q_OBJECT
public:
    explicit BriefView(double after, QWidget* parent = nullptr);

    // Whether a brief of `spaceId` carries the lock.
    static bool isPersonal(const std::optional<Me>& me, const QString& spaceId);

    // Shows `briefs`; `me` tells which of them carry the lock.
    void setBriefs(const JSONArray& briefs, const std::optional<Me>& me);
    const JSONArray& briefs() const { return m_briefs; }
    // The body texts shown, in order (tests).
    QStringList bodies() const;

private:
    void rebuild();

    double m_after;
    JSONArray m_briefs;
    std::optional<Me> m_me;
    QVBoxLayout* m_layout;
};

} // namespace nolvar
