#pragma once

#include "client/AppGroup.h"
#include "widgets/model/WidgetTimelines.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace nolvar {

// Plays one placed widget's timeline: shows the entry for now, wakes at the next entry's date or at the
// reload date, whichever comes first, and sleeps in between. A timer does not count time while the computer
// sleeps, so after a suspend or a clock change the host calls recheck().
class TimelineRunner : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    TimelineRunner(QString kind, AppGroup group, Clock clock, QObject* parent = nullptr);

    const QString& kind() const { return m_kind; }
    // Makes a new timeline from the app group now.
    void reload();
    // Shows the entry for now, making a new timeline when the reload date has passed.
    void recheck();

    const WidgetEntry& current() const { return m_current; }
    const WidgetTimeline& timeline() const { return m_timeline; }
    // Milliseconds until the next wake; -1 when none is set.
    qint64 nextWakeMs() const;

signals:
    // The shown entry is another one (or the same one after a reload).
    void entryChanged();

private:
    void show(bool always);

    QString m_kind;
    AppGroup m_group;
    Clock m_clock;
    WidgetTimeline m_timeline;
    WidgetEntry m_current;
    QTimer m_wake;
};

// Notices a suspend or a change of the wall clock: every minute it compares how far the wall clock moved with
// how far the monotonic clock moved, which stands still while the computer sleeps.
class ClockJumpWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int periodMs = 60'000;
    // A difference above this is a jump.
    static constexpr qint64 toleranceMs = 5'000;

    explicit ClockJumpWatch(QObject* parent = nullptr);

    void start();
    // One look, with both clocks read by the caller; true and `jumped` when they parted.
    bool check(qint64 wallMs, qint64 monotonicMs);

signals:
    void jumped();

private:
    void look();

    QTimer m_timer;
    qint64 m_wall = -1;
    qint64 m_monotonic = -1;
};

} // namespace nolvar
