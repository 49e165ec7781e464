/*
 * Keeps two rows in one place in the rail and shows one of them: the live row while a séance runs
 * or has something unsent, the plain row otherwise. Signals from the séance and the app lead to
 * refresh(), which picks the row and fills it in. While the live row shows, a chain of one-second
 * timers updates its label and running time, each tick scheduling the next.
 */
#include "seance/screens/SeanceRailRow.h"

#include "design/Lucide.h"
#include "design/RailRow.h"
#include "seance/Seance.h"
#include "session/AppModel.h"

#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

using C = SeanceState::Case;

SeanceRailRow::SeanceRailRow(AppModel& app, Seance& seance, std::shared_ptr<Scheduler> clock, QWidget* parent)
    : QWidget(parent), m_app(app), m_seance(seance), m_clock(std::move(clock)),
      m_live(new RailRow(QString(), Lucide::named(u"audio-lines"), false, std::nullopt, true, this)),
      m_plain(new RailRow(QStringLiteral("New séance"), Lucide::named(u"mic"), false, std::nullopt, false,
                          this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_live);
    layout->addWidget(m_plain);

    connect(m_live, &QAbstractButton::clicked, this, [this] {
        // The place is set before `picked` goes out, so its listeners already find the new one.
        m_app.setPlace(Place::seance());
        emit picked();
    });
    connect(m_plain, &QAbstractButton::clicked, this, [this] {
        m_app.openSeance(false, QString(), QString());
        emit picked();
    });
    for (auto signal : {&Seance::stateChanged, &Seance::linesChanged, &Seance::notesChanged,
                        &Seance::typedTitleChanged, &Seance::plannedChanged, &Seance::startedAtChanged})
        connect(&seance, signal, this, &SeanceRailRow::refresh);
    connect(&app, &AppModel::placeChanged, this, &SeanceRailRow::refresh);
    refresh();
}

// Cancels the pending tick, as the shared clock may outlive this row.
SeanceRailRow::~SeanceRailRow() {
    stopTimeline();
}

bool SeanceRailRow::isLive() const {
    const SeanceState state = m_seance.state();
    // Unsent content keeps the row live after the capture has ended.
    return state.is(C::preparing) || state.is(C::listening) || state.is(C::finishing) ||
           state.is(C::saving) || m_seance.hasUnsent();
}

RailRow* SeanceRailRow::row() const {
    return isLive() ? m_live : m_plain;
}

std::optional<QString> SeanceRailRow::liveTrailing(const QDateTime& at) const {
    const SeanceState state = m_seance.state();
    if (!state.is(C::listening) && !state.is(C::preparing))
        return QStringLiteral("Not sent");
    const auto started = m_seance.startedAt();
    // Counts from 0 while there is no start time. A start 65,500 ms before `at` gives 65.5
    // seconds.
    const double seconds = started ? double(started->msecsTo(at)) / 1000.0 : 0.0;
    return clockLabel(seconds);
}

void SeanceRailRow::refresh() {
    const bool live = isLive();
    const bool active = m_app.place().kind == Place::Kind::seance;
    m_live->setVisible(live);
    m_plain->setVisible(!live);
    m_live->setActive(active);
    m_plain->setActive(active);
    if (live) {
        m_live->setLabel(m_seance.effectiveTitle());
        m_live->setTrailing(liveTrailing(m_clock->now()));
        describeLive();
        // Refreshes come often; starting only when no tick is pending keeps them from stacking
        // timers or putting the next tick off.
        if (!m_timeline)
            startTimeline();
    } else {
        stopTimeline();
    }
}

void SeanceRailRow::startTimeline() {
    QPointer<SeanceRailRow> self(this);
    m_timeline = m_clock->schedule(1000, [self] {
        if (self)
            self->tick();
    });
}

// May be called with nothing pending, and then does nothing.
void SeanceRailRow::stopTimeline() {
    if (m_timeline)
        m_clock->cancel(*m_timeline);
    m_timeline.reset();
}

void SeanceRailRow::tick() {
    // This tick has fired, so its handle is dropped first; kept, it would make refresh() believe
    // that another tick is still to come.
    m_timeline.reset();
    // The chain ends here once the séance is no longer live, and refresh() starts a new one when
    // it is again.
    if (!isLive())
        return;
    m_live->setLabel(m_seance.effectiveTitle());
    m_live->setTrailing(liveTrailing(m_clock->now()));
    describeLive();
    startTimeline();
}

void SeanceRailRow::describeLive() {
    // The badge a séance left unsent shows is read with the row; the running time is not, as it changes
    // every second.
    const SeanceState state = m_seance.state();
    const QString badge =
        state.is(C::listening) || state.is(C::preparing) ? QString() : QStringLiteral("Not sent");
    // Set only when it differs, as this runs on each tick.
    if (m_live->accessibleDescription() != badge)
        m_live->setAccessibleDescription(badge);
}

} // namespace nolvar

#include "moc_SeanceRailRow.cpp"
