#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace nolvar {

// Shows where the keyboard is: when a control takes the focus from the keyboard (Tab, Shift-Tab, a
// shortcut), a ring is drawn around it, whatever control it is; a click gives no ring. Text fields show
// their caret and their own focused border instead.
class FocusRing : public QObject {
    Q_OBJECT
public:
    // The application's ring, watching every widget.
    static FocusRing& shared();

    // The control the ring is around now; null when none.
    QWidget* target() const;
    // Whether the ring goes around `widget` when it takes the focus from the keyboard.
    static bool wantsRing(const QWidget* widget);
    // Whether the focus change being delivered, for `reason`, comes from the keyboard: Tab, Shift-Tab or a
    // shortcut, with a key pressed since the pointer was last used. Qt moves the focus "by Tab" as well when
    // the focused control is hidden, disabled or deleted; after a click, that is no keyboard focus.
    static bool byKeyboard(Qt::FocusReason reason);
    // Whether a key was pressed since the pointer was last used.
    static bool keyLast() { return shared().m_keyLast; }
    // Whether `widget` has the focus and took it from the keyboard: a control that draws its own ring
    // draws it only then.
    static bool showsKeyboardFocus(const QWidget* widget);
    // Rings `control`, which keeps its claim on the keys while they are with nothing, when the keyboard was
    // used last.
    void holdFor(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QObject* parent);
    void follow(QWidget* widget);

    QPointer<QFocusFrame> m_frame;
    // Until the pointer is used, the keyboard is what the person has.
    bool m_keyLast = true;
    QPointer<QWidget> m_keyboardFocus;
};

} // namespace nolvar
