/*
 * Lets the session side drive and observe the séance through the port interface, without knowing
 * the controller. Most calls go straight to the one séance it refers to, and nothing is cached, so
 * every answer reflects the present moment. The exceptions are the vocabulary calls, which go to
 * the shared lexicon, and the state, which is translated from one enum to the other.
 */
#include "seance/SeanceSessionPort.h"

#include "seance/Lexicon.h"
#include "seance/Seance.h"

namespace nolvar {

// Saving leaves the switch to reach the final return, which gives the function a result on every
// path. A kind added without its own case would therefore be reported as saving.
SeancePort::State SeanceSessionPort::state() const {
    switch (m_seance.state().kind()) {
    case SeanceState::Case::failed:
        return State::failed;
    case SeanceState::Case::idle:
        return State::idle;
    case SeanceState::Case::preparing:
        return State::preparing;
    case SeanceState::Case::listening:
        return State::listening;
    case SeanceState::Case::finishing:
        return State::finishing;
    case SeanceState::Case::saving:
        break;
    }
    return State::saving;
}

bool SeanceSessionPort::hasUnsent() const {
    return m_seance.hasUnsent();
}

// Each of the three signals gets its own copy of the callback, so one action that changes lines
// and state calls it more than once. The connections end when the context is destroyed. The loop
// needs signals of one and the same type, so one with other parameters must be connected
// separately.
void SeanceSessionPort::watch(QObject* context, std::function<void()> changed) {
    // Whether content is unsent follows the lines and the notes as well as the state.
    for (auto signal : {&Seance::stateChanged, &Seance::linesChanged, &Seance::notesChanged})
        QObject::connect(&m_seance, signal, context, changed);
}
void SeanceSessionPort::setAccount(const std::optional<QString>& account) {
    m_seance.setAccount(account);
}
void SeanceSessionPort::setAccountUnknown() {
    m_seance.setAccountUnknown();
}
// As with watch(), the context's lifetime bounds the connection, so whatever the callback captures
// must live as long as the context.
void SeanceSessionPort::tellUser(QObject* context, std::function<void(const QString&)> tell) {
    QObject::connect(&m_seance, &Seance::notKept, context, std::move(tell));
}

QString SeanceSessionPort::participants() const {
    return m_seance.participants();
}
std::optional<QString> SeanceSessionPort::liveTail() const {
    return m_seance.liveTail();
}
// Shared words, the same whichever séance this port refers to.
QStringList SeanceSessionPort::vocabulary() const {
    return Lexicon::shared().words();
}
void SeanceSessionPort::refreshVocabulary() {
    Lexicon::shared().sync();
}
QString SeanceSessionPort::typedTitle() const {
    return m_seance.typedTitle();
}
void SeanceSessionPort::setPlannedUid(const QString& uid) {
    m_seance.setPlannedUid(uid);
}
void SeanceSessionPort::setPlannedTitle(const QString& title) {
    m_seance.setPlannedTitle(title);
}
void SeanceSessionPort::setPlannedGuests(const QStringList& guests) {
    m_seance.setPlannedGuests(guests);
}
void SeanceSessionPort::setPlannedInvitees(const QList<CalendarPort::Invitee>& invitees) {
    m_seance.setPlannedInvitees(invitees);
}
void SeanceSessionPort::setParticipants(const QString& participants) {
    m_seance.setParticipants(participants);
}
void SeanceSessionPort::setCaptureSystemAudio(bool capture) {
    m_seance.setCaptureSystemAudio(capture);
}
// Hands back the séance's own task, so awaiting it waits for that start itself.
QCoro::Task<> SeanceSessionPort::start(bool keepTitle) {
    return m_seance.start(keepTitle);
}

} // namespace nolvar
