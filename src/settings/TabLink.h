#pragma once

#include "design/PressStyle.h"

#include <QAbstractButton>

namespace nolvar {

// One link of the settings' tab strip: 13-point text, semibold when it is the shown tab, on a quiet fill
// when shown or hovered. Its action is clicked().
class TabLink : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int padding = 12;

    TabLink(const QString& label, bool on, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The arrows walk the strip's links and stop at its ends, as in a tab list: a button's arrows would go
    // on, like Tab, to the page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont labelFont() const;

    bool m_on;
    bool m_hover = false;
    PressStyle m_press;
};

} // namespace nolvar
