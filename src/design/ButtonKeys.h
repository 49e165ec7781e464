#pragma once

#include <QObject>

namespace nolvar {

// Return and Enter press a focused button as Space does: down on the press, clicked on the release, for
// every button of the application. The key stops at the button, so neither a default button nor a
// parent that acts on Return acts as well.
class ButtonKeys : public QObject {
    Q_OBJECT
public:
    // Starts watching the application's keys (once).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonKeys(QObject* parent);
};

} // namespace nolvar
