#pragma once

#include "design/ButtonVariant.h"
#include "design/PressStyle.h"
#include "design/Transition.h"

#include <QAbstractButton>

namespace nolvar {

struct Lucide;

// The face of every icon button (and of menu triggers that should look like one): a 30 (sm) or 38 (md,
// lg) point square with a 16 or 18 point icon; brand-filled for primary, quiet for any other variant.
struct IconFace {
    static int side(ControlSize size) { return size == ControlSize::sm ? 30 : 38; }
    static int iconSize(ControlSize size) { return size == ControlSize::sm ? 16 : 18; }

    // `hover` is the eased hover progress from 0 to 1.
    static void paint(QPainter& painter, const QRectF& rect, const Lucide& icon, ControlSize size,
                      bool active, ButtonVariant variant, bool enabled, double hover, bool dark);
};

// A square button showing only an icon, with `label` as its tooltip and accessible name. Its action is the
// clicked() signal.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const Lucide& icon, const QString& label, ControlSize size = ControlSize::sm,
               bool active = false, ButtonVariant variant = ButtonVariant::ghost, QWidget* parent = nullptr);

    const Lucide& icon() const { return *m_icon; }
    void setIcon(const Lucide& icon);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    // Makes it a toggle, drawn active and read as pressed while `on` (a rating).
    void setToggle(bool on);
    double hoverProgress() const { return m_hover.value(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const Lucide* m_icon;
    QString m_label;
    ControlSize m_size;
    bool m_active;
    ButtonVariant m_variant;
    Transition m_hover;
    PressStyle m_press;
};

} // namespace nolvar
