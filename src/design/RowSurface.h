#pragma once

#include "design/PressStyle.h"

#include <QAbstractButton>

class QPainter;

namespace nolvar {

// A full-width row that lights up under the pointer and dims while pressed: behind its content a rounded
// rectangle (radius 14) in the surface colour while hovered or pressed, and nothing otherwise, so the
// container behind shows through; the whole row at 70 % opacity while pressed. Subclasses paint the
// content in paintContent().
class RowSurface : public QAbstractButton {
    Q_OBJECT
public:
    explicit RowSurface(QWidget* parent = nullptr);

    bool isLit() const;

protected:
    void paintEvent(QPaintEvent* event) final;
    virtual void paintContent(QPainter& painter, bool dark) = 0;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PressStyle m_press;
};

} // namespace nolvar
