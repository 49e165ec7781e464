#pragma once

#include <QObject>
#include <QPointer>

namespace nolvar {

// Return and Enter press a focused button as Space does: down on the press, clicked on the release, for
// every button of the application. The key stops at the button, so neither a default button nor a
// parent that acts on Return acts as well. Only a key delivered to the button counts: one that a field
// inside it left unused and passed up does not press it.
class ButtonKeys : public QObject {
    Q_OBJECT
public:
    // Starts watching the application's keys (once).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonKeys(QObject* parent);
    // Whether `event` reaches `watched` passed up from a child it was first delivered to.
    bool passedUp(QObject* watched, QEvent* event);

    // The key event seen last and its first receiver. The application's filter sees a key again at each
    // parent it is passed up to, as the same event.
    const QEvent* m_seen = nullptr;
    int m_seenType = 0;
    QPointer<QObject> m_origin;
};

} // namespace nolvar
