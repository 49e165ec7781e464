#pragma once

#include "design/PressStyle.h"

#include <QAbstractButton>

namespace nolvar {

struct Lucide;

// A rounded chip of an optional icon and one line of text, for suggestions and example prompts: 36 points
// high, a surface capsule with a 1-point border that strengthens under the pointer. A disabled chip is
// drawn at 60 % opacity and ignores presses. Its action is clicked().
class ChipButton : public QAbstractButton {
    Q_OBJECT
public:
    ChipButton(const Lucide* icon, const QString& text, bool disabled = false, QWidget* parent = nullptr);

    static constexpr int height = 36;

    const Lucide* icon() const { return m_icon; }
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const Lucide* m_icon;
    bool m_hover = false;
    PressStyle m_press;
};

} // namespace nolvar
