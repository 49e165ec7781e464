/*
 * Decides which entry of a widget's timeline is current and when to look again, and notices when
 * the wall and monotonic clocks part. reload fetches a timeline and recheck reuses it while it
 * lasts; both end in show, which picks the entry and sets the single-shot timer that calls
 * recheck. The watch keeps the last reading of both clocks and compares the distance each has
 * moved.
 */
#include "widgets/model/TimelineRunner.h"

#include <algorithm>
#include <ctime>

namespace nolvar {

TimelineRunner::TimelineRunner(QString kind, AppGroup group, Clock clock, QObject* parent)
    : QObject(parent), m_kind(std::move(kind)), m_group(std::move(group)), m_clock(std::move(clock)),
      m_current(placeholderFor(m_kind, m_clock())) {
    m_wake.setSingleShot(true);
    // Wakes a few minutes apart at most; a coarse timer would miss a meeting's start by up to a second.
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &TimelineRunner::recheck);
}

void TimelineRunner::reload() {
    m_timeline = timelineFor(m_kind, m_clock(), m_group);
    show(true);
}

void TimelineRunner::recheck() {
    if (m_timeline.entries.isEmpty() || m_clock() >= m_timeline.reloadAfter) {
        reload();
        return;
    }
    show(false);
}

qint64 TimelineRunner::nextWakeMs() const {
    return m_wake.isActive() ? m_wake.remainingTime() : -1;
}

void TimelineRunner::show(bool always) {
    const QDateTime now = m_clock();
    // The last entry dated at or before now; the first when the clock went back.
    qsizetype at = 0;
    // The entries must be in date order, as the one after the last match is taken for the next
    // wake.
    for (qsizetype i = 0; i < m_timeline.entries.size(); ++i) {
        if (entryDate(m_timeline.entries[i]) <= now)
            at = i;
    }
    QDateTime wake = m_timeline.reloadAfter;
    if (at + 1 < m_timeline.entries.size())
        wake = std::min(wake, entryDate(m_timeline.entries[at + 1]));
    // A date already past wakes at once; the cap of a day, 86,400,000 ms, also fits the int cast.
    const qint64 ms = std::clamp<qint64>(now.msecsTo(wake), 0, 24LL * 3600 * 1000);
    m_wake.start(int(ms));

    const WidgetEntry next = m_timeline.entries.value(at, placeholderFor(m_kind, now));
    if (always || !(next == m_current)) {
        // Set before the signal, so a slot that reads current() gets the new entry.
        m_current = next;
        emit entryChanged();
    }
}

ClockJumpWatch::ClockJumpWatch(QObject* parent) : QObject(parent) {
    m_timer.setInterval(periodMs);
    // The host's only regular wake: a coarse timer lets the system group it with others.
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClockJumpWatch::look);
}

void ClockJumpWatch::look() {
    timespec monotonic{};
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    check(QDateTime::currentMSecsSinceEpoch(),
          qint64(monotonic.tv_sec) * 1000 + qint64(monotonic.tv_nsec) / 1'000'000);
}

void ClockJumpWatch::start() {
    m_wall = -1;
    m_monotonic = -1;
    m_timer.start();
    look();
}

bool ClockJumpWatch::check(qint64 wallMs, qint64 monotonicMs) {
    const bool first = m_wall < 0;
    const qint64 wallMoved = wallMs - m_wall;
    const qint64 monotonicMoved = monotonicMs - m_monotonic;
    // Stored before the verdict, so one jump is reported once.
    m_wall = wallMs;
    m_monotonic = monotonicMs;
    if (first)
        return false;
    // After ten minutes of sleep within a one-minute period: 660,000 - 60,000 = 600,000 ms apart,
    // a jump. A timer that merely fires late moves both alike and gives about 0.
    const qint64 apart = wallMoved - monotonicMoved;
    if (apart > toleranceMs || apart < -toleranceMs) {
        emit jumped();
        return true;
    }
    return false;
}

} // namespace nolvar

#include "moc_TimelineRunner.cpp"
