/*
 * Sends a séance to the service and clears it once the saved entry has come back. send() ends any
 * capture, settles a title, builds the body and posts it, and on a failure goes back to idle with
 * the content still there. Each wait can outlast the object or the signed-in account, so after it
 * the code checks the guarded pointer first and then, once the send has its number, the
 * generation. A summary still pending is asked for separately, without holding up the result.
 */
#include "seance/Seance.h"

#include "client/API.h"
#include "design/wording/Format.h"
#include "seance/SeanceSnapshot.h"
#include "seance/SeanceTitle.h"

#include <QTimeZone>

namespace nolvar {

namespace {

// Sent when the service says yes but hands back no saved entry.
const QString notSentSentence = QStringLiteral("The séance was not sent. Try again.");

} // namespace

JSON Seance::uploadBody(const QString& title) const {
    // Made once and used twice, so the speakers are worked out from the very text that is sent.
    const QString transcript = transcriptText(true);
    JSON::Array marks;
    for (const Mark& mark : markedNotes())
        marks.push_back(mark.toJSON());
    JSON::Array attendees;
    for (const auto& invitee : m_plannedInvitees)
        attendees.push_back(JSON::object({{"name", invitee.name}, {"email", invitee.email}}));
    // The date is the local day the séance started, or today when it has no start. A séance begun
    // at 23:30 and sent after midnight keeps the earlier day.
    JSON body = JSON::object({
        {"kind", "seance"},
        {"transcript", transcript},
        {"notes", m_notes},
        {"note_marks", JSON(std::move(marks))},
        {"title", title},
        {"meeting_date", dayKey(m_startedAt.value_or(m_deps.scheduler->now()), QTimeZone::systemTimeZone())},
        {"calendar_uid", m_plannedUid},
        {"participants", m_participants.trimmed()},
        {"attendees", JSON(std::move(attendees))},
    });
    // The member is left out altogether when there are no names to send.
    if (const auto named = speakers(transcript)) {
        JSON object = JSON::object({});
        for (auto it = named->cbegin(); it != named->cend(); ++it)
            object.set(it.key(), it.value());
        body.set(QStringLiteral("speakers"), object);
    }
    if (m_toPersonal)
        body.set(QStringLiteral("space"), QStringLiteral("personal"));
    body.set(QStringLiteral("later"), true);
    return body;
}

QCoro::Task<Result<QString>> Seance::send() {
    // Becomes null if the séance is destroyed during a wait; from then on no member may be
    // touched, so the checks on it come first.
    QPointer<Seance> self(this);
    // Capture has to end before the lines are read for the title and the body.
    if (m_state.is(State::Case::listening) || m_state.is(State::Case::preparing)) {
        co_await teardown();
        if (!self)
            co_return Cancelled{};
    }
    self->setState(State::Case::saving);
    // A sign-out while it is on its way sets the séance aside under this mark.
    const quint64 sending = ++self->m_generation;

    // The typed title wins, then the planned one; only when both are blank is one made from the
    // lines and notes, with a dated fallback if that gives none.
    QString title = self->m_typedTitle.trimmed();
    if (title.isEmpty())
        title = self->m_plannedTitle.trimmed();
    if (title.isEmpty()) {
        QStringList texts;
        for (const Line& line : self->m_lines)
            texts.append(line.text);
        const auto model = self->m_deps.titleModel;
        const auto scheduler = self->m_deps.scheduler;
        const auto made =
            co_await SeanceTitle::make(texts.join(QLatin1Char('\n')), self->m_notes, *model, *scheduler);
        if (!self)
            co_return Cancelled{};
        // If this send took number 5 and the count has since become 6, the séance on screen is no
        // longer the one being sent, so its state must not be changed here.
        if (self->m_generation != sending) {
            // Set aside at a sign-out while its title was made: it waits, unsent, for its account.
            self->settleSend(sending, false);
            co_return Cancelled{};
        }
        title = made.value_or(SeanceTitle::fallback(self->m_startedAt.value_or(scheduler->now())));
    }

    // Built after the title wait, so it carries the notes and lines as they stand now.
    const JSON body = self->uploadBody(title);
    const API api(self.data());
    const QString path = QStringLiteral("/api/brain");
    const QString noSpace;
    auto reply = co_await api.post(path, body, noSpace, 300);
    if (!self)
        co_return Cancelled{};
    // Success means the saved entry came back; anything else keeps the séance to send again.
    const JSON memory = reply.ok() ? reply->member(QStringLiteral("memory")) : JSON();
    // A successful reply with "memory" missing, or present as an empty object, does not count as
    // saved.
    const bool saved = reply.ok() && reply->isObject() && memory.isObject() && !memory.objectValue().empty();
    if (self->m_generation != sending) {
        // Set aside at a sign-out meanwhile: the next account hears nothing of it.
        self->settleSend(sending, saved);
        co_return Cancelled{};
    }
    // Nothing has been cleared and the snapshot is untouched, so the same content can be sent
    // again.
    if (!reply.ok()) {
        self->setState(State::Case::idle);
        self->settleAccount();
        co_return reply.failure();
    }
    if (!saved) {
        self->setState(State::Case::idle);
        self->settleAccount();
        co_return APIError::message(notSentSentence, 200);
    }
    const QString id = memory.member(QStringLiteral("id")).text();
    const QString summaryState = memory.member(QStringLiteral("summary_state")).text();
    // The copy on disk goes only once the entry is known to be saved.
    if (self->m_snapshotPath)
        SeanceSnapshot::remove(*self->m_snapshotPath);
    self->clear();
    self->settleAccount();
    // Not awaited: the caller gets the id at once and the outcome of this request is not reported.
    if (!id.isEmpty() && summaryState == QLatin1String("pending"))
        requestSummary(id);
    co_return id;
}

// Takes the id by value and uses no member, so it can run on after send() has returned and the
// séance has been cleared.
QCoro::Task<> Seance::requestSummary(QString id) {
    const API api;
    const QString path = QStringLiteral("/api/brain/") + API::segment(id) + QStringLiteral("/summarize");
    const JSON empty = JSON::object({});
    const QString noSpace;
    co_await api.post(path, empty, noSpace, 900);
}

} // namespace nolvar
