#pragma once

#include "design/PressStyle.h"
#include "design/Transition.h"

#include <QAbstractButton>

namespace nolvar {

// The on-off switch: a 40 by 24 track with a 20-point knob that slides over 0.15 s. Checkable: isChecked()
// is its state and toggled() reports changes. `label` is read by assistive technologies, not drawn.
class MSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit MSwitch(const QString& label, bool on = false, QWidget* parent = nullptr);

    double knobProgress() const { return m_knob.value(); }
    QSize sizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    Transition m_knob;
    PressStyle m_press;
};

} // namespace nolvar
