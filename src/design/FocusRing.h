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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QObject* parent);
    void follow(QWidget* widget);

    QPointer<QFocusFrame> m_frame;
};

} // namespace nolvar
