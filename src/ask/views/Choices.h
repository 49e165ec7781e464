#pragma once

#include "design/RoundedFill.h"

#include <QStringList>

#include <functional>

namespace nolvar {

class RowSurface;

// The quick replies the last answer offers: numbered rows on a rounded fill that rises into place when it
// first shows; a press on a row picks its text.
class Choices : public RoundedFill {
    Q_OBJECT
public:
    Choices(const QStringList& choices, std::function<void(const QString&)> onPick,
            QWidget* parent = nullptr);

    const QStringList& choices() const { return m_choices; }
    QList<RowSurface*> rows() const { return m_rows; }

private:
    QStringList m_choices;
    QList<RowSurface*> m_rows;
};

} // namespace nolvar
