#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

namespace nolvar {

class RowSurface;

// The quick replies the last answer offers: numbered rows; a press, or the row's number key while the
// focus is in the list, picks its text.
class Choices : public QWidget {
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
