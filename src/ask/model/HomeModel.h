#pragma once

#include "client/Chip.h"
#include "client/JSON.h"

#include <QList>
#include <QObject>

namespace nolvar {

// The chat home's suggestion chips (GET /api/home). A failed read keeps the chips shown; the read ends with
// this model.
class HomeModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<Chip>& chips() const { return m_chips; }
    void loadChips();

signals:
    void chipsChanged();

private:
    QList<Chip> m_chips;
};

} // namespace nolvar
