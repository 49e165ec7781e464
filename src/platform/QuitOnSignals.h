#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace nolvar {

// The end of the desktop session reaches the app as SIGTERM (and a closed terminal as SIGHUP): while one of
// these lives, each becomes an orderly quit on the main thread, so that what quitting saves is saved. One at
// a time.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(std::function<void()> quit = {}, QObject* parent = nullptr);
    ~QuitOnSignals() override;

private:
    void received();

    std::function<void()> m_quit;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace nolvar
