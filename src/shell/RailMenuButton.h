#pragma once

#include <QAbstractButton>
#include <QPointer>

class QPainter;

namespace nolvar {

// A sidebar button that opens a menu (the workspace switch, the account row): a picture at its leading
// edge, vertically centred, and a rounded fill while the pointer is over it.
class RailMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    bool isHovered() const { return m_hover; }

protected:
    explicit RailMenuButton(QWidget* parent);

    // Replaces the leading picture (made a child of the button, `side` points square); nullptr removes it.
    void setLead(QWidget* lead, int side);
    // Fills the button while hovered; the first thing a subclass paints.
    void paintHover(QPainter& painter) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLead();

    bool m_hover = false;
    QPointer<QWidget> m_lead;
    int m_leadSide = 0;
};

} // namespace nolvar
