#pragma once

#include "client/Scheduler.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace nolvar {

class AppModel;
class RailRow;
class Seance;

// The séance's row in the sidebar: while a séance is under way or waits to be sent, its title with a
// sound-wave icon and its running time (every second) or "Not sent"; otherwise "New séance" with a
// microphone. A tap brings the séance screen forward and then emits picked().
class SeanceRailRow : public QWidget {
    Q_OBJECT
public:
    // `clock` times the running clock and gives the moment it is measured against.
    SeanceRailRow(AppModel& app, Seance& seance, std::shared_ptr<Scheduler> clock = Scheduler::system(),
                  QWidget* parent = nullptr);
    ~SeanceRailRow() override;

    // Whether the live face is shown.
    bool isLive() const;
    // The row drawn now.
    RailRow* row() const;
    // The live face's trailing text for a moment: the running time, or "Not sent".
    std::optional<QString> liveTrailing(const QDateTime& at) const;

signals:
    // The row was tapped and its own navigation is done.
    void picked();

private:
    void refresh();
    void tick();
    void describeLive();
    void startTimeline();
    void stopTimeline();

    AppModel& m_app;
    Seance& m_seance;
    std::shared_ptr<Scheduler> m_clock;
    RailRow* m_live;
    RailRow* m_plain;
    std::optional<Scheduler::Handle> m_timeline;
};

} // namespace nolvar
