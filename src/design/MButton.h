#pragma once

#include "design/NolvarButtonStyle.h"
#include "design/PressStyle.h"
#include "design/Spinner.h"
#include "design/Transition.h"

#include <QAbstractButton>

namespace nolvar {

struct Lucide;

// The app's labelled button: a title, an optional icon, one of six variants and three sizes, an optional
// full width and a loading state (a spinner in place of the icon). A loading button is disabled: it takes
// no click, key or assistive press and says so; afterwards it is as enabled as its owner last asked.
// Its action is the clicked() signal.
class MButton : public QAbstractButton {
    Q_OBJECT
public:
    MButton(const QString& title, const Lucide* icon = nullptr,
            ButtonVariant variant = ButtonVariant::primary, ControlSize size = ControlSize::md,
            QWidget* parent = nullptr);

    // Sets the title; the spoken name follows it unless the owner named the button otherwise.
    void setText(const QString& title);
    const Lucide* icon() const { return m_icon; }
    void setIcon(const Lucide* icon);
    ButtonVariant variant() const { return m_style.variant; }
    void setVariant(ButtonVariant variant);
    ControlSize controlSize() const { return m_style.size; }
    void setControlSize(ControlSize size);
    // Tints the title and icon (none: the variant's colour).
    void setTint(const std::optional<Token>& tint);
    const std::optional<Token>& tint() const { return m_style.tint; }
    bool isFull() const { return m_style.full; }
    void setFull(bool full);
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    // The owner's wish, which a loading state overrides while it lasts.
    void setEnabled(bool enabled);
    void setDisabled(bool disabled) { setEnabled(!disabled); }

    // The state the face is drawn in (for tests and the gallery).
    FaceState faceState() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyEnabled();
    void updateSpinner();

    NolvarButtonStyle m_style;
    const Lucide* m_icon;
    bool m_loading = false;
    bool m_wantsEnabled = true;
    bool m_applying = false;
    bool m_refocus = false;
    Transition m_hover;
    PressStyle m_press;
    SpinnerTurn m_turn;
    double m_angle = 0;
};

} // namespace nolvar
