#pragma once

#include "client/JSON.h"

#include <QWidget>

namespace nolvar {

struct Lucide;

// The connectors still to come, by group, with the button that opens the service's integrations page.
class ComingSoon : public QWidget {
    Q_OBJECT
public:
    ComingSoon(const JSONArray& groups, bool compact, QWidget* parent = nullptr);
    // The icon of an item's name, compared exactly; "blocks" for any other.
    static const Lucide& iconOf(const QString& name);

signals:
    void allRequested();
};

} // namespace nolvar
