#pragma once

#include "design/PressStyle.h"
#include "design/Transition.h"

#include <QAbstractButton>

#include <optional>

namespace nolvar {

struct Lucide;

// The standard sidebar row: an icon, a label, an optional trailing text (a shortcut, a timer), the
// highlight of the current place and a hover fill that eases in. Its action is clicked().
class RailRow : public QAbstractButton {
    Q_OBJECT
public:
    RailRow(const QString& label, const Lucide& icon, bool active = false,
            std::optional<QString> trailing = std::nullopt, bool accent = false, QWidget* parent = nullptr);

    static constexpr int height = 34;

    QString label() const { return text(); }
    void setLabel(const QString& label);
    const Lucide& icon() const { return *m_icon; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    const std::optional<QString>& trailing() const { return m_trailing; }
    void setTrailing(std::optional<QString> trailing);
    bool isAccent() const { return m_accent; }
    void setAccent(bool accent);
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    const Lucide* m_icon;
    bool m_active;
    std::optional<QString> m_trailing;
    bool m_accent;
    bool m_hovered = false;
    Transition m_hover;
    PressStyle m_press;
};

} // namespace nolvar
