#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>

namespace nolvar::test {

// Counts the application's quits and holds them back, so that the test goes on after one; `atQuit`, when
// set, runs as each quit arrives, to read what held at that moment.
class QuitCatcher : public QObject {
public:
    QuitCatcher() { qApp->installEventFilter(this); }
    ~QuitCatcher() override { qApp->removeEventFilter(this); }
    int quits = 0;
    std::function<void()> atQuit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::Quit) {
            ++quits;
            if (atQuit)
                atQuit();
            return true;
        }
        return false;
    }
};

// Runs `steps` inside the application's event loop, where a quit takes effect (outside it quitting does
// nothing).
inline void inEventLoop(const std::function<void()>& steps) {
    QTimer::singleShot(0, qApp, [steps] {
        steps();
        QCoreApplication::exit(0);
    });
    QApplication::exec();
}

} // namespace nolvar::test
