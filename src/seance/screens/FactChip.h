#pragma once

#include "design/PressStyle.h"

#include <QAbstractButton>

namespace nolvar {

struct Lucide;

// A rounded chip that states one fact of the séance: an icon and a one-line text, highlighted when `on`,
// larger when compact, drawn at 70 % opacity while disabled. A chip that is not interactive (the date)
// takes no clicks and no focus. Its action is clicked().
class FactChip : public QAbstractButton {
    Q_OBJECT
public:
    FactChip(const Lucide& icon, const QString& text, bool interactive = true, QWidget* parent = nullptr);

    const Lucide& icon() const { return *m_icon; }
    void setIcon(const Lucide& icon);
    void setChipText(const QString& text);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    bool isCompactLook() const { return m_compact; }
    void setCompactLook(bool compact);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QFont textFont() const;
    int iconSize() const { return m_compact ? 18 : 15; }
    int padding() const { return m_compact ? 14 : 12; }

    const Lucide* m_icon;
    bool m_on = false;
    bool m_compact = false;
    PressStyle m_press;
};

} // namespace nolvar
