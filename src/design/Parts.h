#pragma once

#include <QWidget>

namespace nolvar {

// A column of sections (normally Parts), 48 points apart, at the leading edge.
class Parts : public QWidget {
    Q_OBJECT
public:
    explicit Parts(const QList<QWidget*>& parts = {}, QWidget* parent = nullptr);

    void addPart(QWidget* part);
};

} // namespace nolvar
