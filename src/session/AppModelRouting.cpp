// Links and notification taps, and opening a séance, of AppModel.

#include "session/AppModel.h"

#include "client/GlanceLink.h"
#include "client/SeanceLink.h"
#include "client/SettingsLink.h"
#include "session/CalendarPort.h"
#include "session/SeancePort.h"

#include <QTimer>

namespace nolvar {

namespace {

// A séance that records, or holds what was not sent yet, is neither re-planned nor restarted.
bool seanceIsFree(const SeancePort& seance) {
    const SeancePort::State state = seance.state();
    return state != SeancePort::State::listening && state != SeancePort::State::preparing &&
           !seance.hasUnsent();
}

// Accepts a string list, or a generic list in which every item is a string; a single item of
// another type voids the whole list. No value means "not told", so openSeance falls back to the
// calendar's guests, while an empty list comes back as an empty list and counts as "no guests".
std::optional<QStringList> textsOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(item.toString());
    }
    return texts;
}

} // namespace

bool AppModel::openLink(const QString& link) {
    // Tried before any look at the phase, because openSeance itself holds back or drops a start
    // when nobody is signed in.
    if (const std::optional<SeanceLink> seance = parseSeanceLink(link)) {
        openSeance(seance->start, seance->uid, seance->title);
        return true;
    }
    // Outside a signed-in session a settings link falls through to the glance parser, and counts
    // as unhandled unless that one reads it.
    if (m_phase == Phase::signedIn) {
        if (const std::optional<QString> tab = parseSettingsLink(link)) {
            setPlace(Place::settings(*tab));
            return true;
        }
    }
    const std::optional<GlanceLink> glance = parseGlanceLink(link);
    if (!glance)
        return false;
    // Still reported as handled, so the window comes forward, but the place stays as it is and the
    // link is not kept for later.
    if (m_phase != Phase::signedIn)
        return true;
    switch (glance->kind) {
    case GlanceLink::Kind::chat:
        setPlace(Place::chat(glance->id));
        break;
    case GlanceLink::Kind::entry:
        setPlace(Place::entry(glance->id));
        break;
    case GlanceLink::Kind::tasks:
        setPlace(Place::tasks());
        break;
    case GlanceLink::Kind::brain:
        setPlace(Place::brain());
        break;
    case GlanceLink::Kind::ask:
        // Both requests travel with the one change of place, so if it has to wait for held input
        // they wait with it.
        setPlace(Place::chat(),
                 {PlaceRequest::newChat(),
                  PlaceRequest::ask(glance->voice ? QStringLiteral("voice") : QStringLiteral("type"))});
        break;
    }
    return true;
}

void AppModel::handleNotification(const QString& actionIdentifier, const QVariantMap& userInfo) {
    const QVariant uid = userInfo.value(QStringLiteral("uid"));
    const QVariant title = userInfo.value(QStringLiteral("title"));
    // The type is checked first because QVariant would also turn a number into text.
    const QString uidText = uid.typeId() == QMetaType::QString ? uid.toString() : QString();
    const QString titleText = title.typeId() == QMetaType::QString ? title.toString() : QString();
    if (!titleText.isEmpty()) {
        const QVariant call = userInfo.value(QStringLiteral("call"));
        openSeance(actionIdentifier == recordAction, uidText, titleText,
                   call.typeId() == QMetaType::Bool ? std::optional<bool>(call.toBool()) : std::nullopt,
                   textsOf(userInfo.value(QStringLiteral("guests"))));
        return;
    }
    // The key's presence is enough; its value is not read.
    if (userInfo.contains(QStringLiteral("nudge")))
        setPlace(Place::seance());
}

void AppModel::openSeance(bool start, const QString& uid, const QString& title, std::optional<bool> call,
                          std::optional<QStringList> guests) {
    SeancePort& seance = *m_seance;
    if (!title.isEmpty() && seanceIsFree(seance)) {
        const QList<CalendarPort::Item> upcoming = m_calendar->upcoming();
        const auto item = std::find_if(upcoming.begin(), upcoming.end(),
                                       [&](const CalendarPort::Item& i) { return i.uid == uid; });
        const bool found = item != upcoming.end();
        // What the caller says wins over the calendar: with `call` false, an item that looks like
        // a call is still planned without system audio. With neither a `call` nor a matching item,
        // capture is off.
        const bool capture = call.value_or(found && item->looksLikeACall);
        const QStringList plannedGuests = guests ? *guests : found ? item->guests : QStringList();
        const QList<CalendarPort::Invitee> invitees = found ? item->invitees : QList<CalendarPort::Invitee>();
        seance.setPlannedUid(uid);
        seance.setPlannedTitle(title);
        seance.setPlannedGuests(plannedGuests);
        seance.setPlannedInvitees(invitees);
        seance.setCaptureSystemAudio(capture);
        // Participants already entered are kept; only a blank field is filled from the guests, two
        // of them joined as "A, B".
        if (seance.participants().trimmed().isEmpty())
            seance.setParticipants(plannedGuests.join(QStringLiteral(", ")));
    }
    setPlace(Place::seance());
    // Reached without a title too, so the séance's state is checked here again and not only for
    // the planning above.
    if (!start || !seanceIsFree(seance))
        return;
    // The microphone is only ever opened for someone signed in: a start asked while launching waits until
    // the phase is known, and one asked while signed out is dropped.
    if (m_phase == Phase::launching) {
        m_startWhenSignedIn = true;
        return;
    }
    if (m_phase == Phase::signedIn)
        startSeanceSoon();
}

void AppModel::startSeanceSoon() {
    // Read now rather than in the timer, so the choice reflects the title as it stood when the
    // start was asked for.
    const bool keepTitle = !m_seance->typedTitle().trimmed().isEmpty();
    // The start runs on its own after this returns; the séance reports its failures itself.
    QTimer::singleShot(0, this, [port = m_seance, keepTitle] {
        // The séance may have become busy between the call and this turn of the event loop. With
        // the model as the timer's context, a start still pending when the model is destroyed
        // never runs.
        if (seanceIsFree(*port))
            port->start(keepTitle);
    });
}

} // namespace nolvar
