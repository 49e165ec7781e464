#include "session/AppModel.h"

#include "client/Notices.h"
#include "client/Track.h"
#include "session/CalendarPort.h"
#include "session/SeancePort.h"
#include "session/WidgetFeedPort.h"

#include <QPointer>

namespace nolvar {

namespace {

// Stand in for the real services until the app registers them.
SeancePort& idleSeance() {
    static SeancePort port;
    return port;
}

CalendarPort& emptyCalendar() {
    static CalendarPort port;
    return port;
}

WidgetFeedPort& silentFeed() {
    static WidgetFeedPort port;
    return port;
}

} // namespace

AppModel::AppModel(std::shared_ptr<Scheduler> toastClock, QObject* parent)
    : QObject(parent), m_toasts(std::move(toastClock)), m_sessionScope(new CallScope(this)),
      m_api(m_sessionScope), m_seance(&idleSeance()), m_calendar(&emptyCalendar()), m_feed(&silentFeed()) {
    // The connection ends with the model, so a notice never reaches a model that is gone.
    connect(&Notices::shared(), &Notices::posted, this, &AppModel::onNotice, Qt::QueuedConnection);
}

AppModel::~AppModel() = default;

void AppModel::setSeancePort(SeancePort* seance) {
    m_seance = seance ? seance : &idleSeance();
    m_seance->watch(this, [this, port = m_seance] {
        // A port that was replaced since speaks no more for the séance.
        if (m_seance == port)
            emit seanceChanged();
    });
    m_seance->tellUser(this, [this, port = m_seance](const QString& sentence) {
        if (m_seance == port)
            m_toasts.present(sentence, true);
    });
    tellSeanceAccount();
    emit seanceChanged();
}

void AppModel::tellSeanceAccount() {
    if (m_phase == Phase::signedOut)
        m_seance->setAccount(std::nullopt);
    else if (m_phase == Phase::signedIn && m_me)
        m_seance->setAccount(m_me->account.id.isEmpty() ? m_me->account.email : m_me->account.id);
    else if (m_phase == Phase::signedIn)
        // Signed in with no profile yet: what is recorded now waits for the account it names.
        m_seance->setAccountUnknown();
}

void AppModel::setCalendarPort(CalendarPort* calendar) {
    m_calendar = calendar ? calendar : &emptyCalendar();
    if (m_me)
        m_calendar->setAccountEmail(m_me->account.email);
}

void AppModel::setWidgetFeedPort(WidgetFeedPort* feed) {
    m_feed = feed ? feed : &silentFeed();
}

void AppModel::openPage(const QUrl& page) {
    [](QPointer<AppModel> self, QCoro::Task<bool> opening) -> QCoro::Task<> {
        const bool opened = co_await std::move(opening);
        if (self && !opened)
            self->m_toasts.present(describe(Door::Refusal::noBrowser), true);
    }(this, openThroughBrowser(m_browser, page));
}

void AppModel::setPlace(const Place& place, const QList<PlaceRequest>& requests) {
    const bool holds = held();
    // The user's latest word is the one that counts: it takes the place of any change that waits.
    m_waiting.reset();
    if (holds && (place != m_place || !requests.isEmpty()))
        m_waiting = PlaceChange{place, requests, true};
    else
        go(place, requests);
    if (holds && m_hold.show)
        m_hold.show();
}

void AppModel::followUp(const Place& place) {
    // What the user asked for stands: it replaces the screen the follow-up was for.
    if (m_waiting && m_waiting->byUser)
        return;
    m_waiting.reset();
    if (held() && place != m_place) {
        m_waiting = PlaceChange{place, {}, false};
        return;
    }
    go(place, {});
}

void AppModel::renameShown(const Place& place) {
    if (place.kind != m_place.kind) {
        followUp(place);
        return;
    }
    go(place, {});
}

void AppModel::inputHoldChanged() {
    if (!m_waiting || m_releasing || held())
        return;
    m_releasing = true;
    // Queued: the change runs after the event that let the input go, so the action chosen there runs first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_releasing = false;
            releaseWaiting();
        },
        Qt::QueuedConnection);
}

void AppModel::releaseWaiting() {
    if (!m_waiting || held())
        return;
    const PlaceChange change = *std::exchange(m_waiting, std::nullopt);
    go(change.place, change.requests);
}

std::optional<Place> AppModel::waitingPlace() const {
    return m_waiting ? std::optional<Place>(m_waiting->place) : std::nullopt;
}

void AppModel::go(const Place& place, const QList<PlaceRequest>& requests) {
    if (m_place != place) {
        m_place = place;
        emit placeChanged();
    }
    Track::screen(m_place.route());
    for (const PlaceRequest& request : requests) {
        switch (request.kind) {
        case PlaceRequest::Kind::newChat:
            setNewChatToken(m_newChatToken + 1);
            break;
        case PlaceRequest::Kind::add:
            setAdding(request.what);
            break;
        case PlaceRequest::Kind::ask:
            setAsking(request.what);
            break;
        case PlaceRequest::Kind::seed:
            setSeeding(request.what);
            break;
        }
    }
}

void AppModel::setNewChatToken(qint64 token) {
    if (m_newChatToken == token)
        return;
    m_newChatToken = token;
    emit newChatTokenChanged();
}

void AppModel::setAdding(const QString& adding) {
    if (m_adding == adding)
        return;
    m_adding = adding;
    emit addingChanged();
}

void AppModel::setAsking(const QString& asking) {
    if (m_asking == asking)
        return;
    m_asking = asking;
    emit askingChanged();
}

void AppModel::setSeeding(const QString& seeding) {
    if (m_seeding == seeding)
        return;
    m_seeding = seeding;
    emit seedingChanged();
}

void AppModel::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    tellSeanceAccount();
    if (std::exchange(m_startWhenSignedIn, false) && phase == Phase::signedIn)
        startSeanceSoon();
    emit phaseChanged();
}

void AppModel::setMe(std::optional<Me> me) {
    if (m_me == me)
        return;
    m_me = std::move(me);
    // The calendar learns who the user is before it is started with this profile.
    m_calendar->setAccountEmail(m_me ? m_me->account.email : QString());
    // A profile that goes as the session ends changes nothing for the séance: the sign-out tells it.
    if (m_phase == Phase::signedIn && m_me)
        tellSeanceAccount();
    emit meChanged();
}

void AppModel::setRecents(QList<ChatSummary> recents) {
    if (m_recents == recents)
        return;
    m_recents = std::move(recents);
    emit recentsChanged();
}

void AppModel::setOpened(bool opened) {
    if (m_opened == opened)
        return;
    m_opened = opened;
    emit openedChanged();
}

} // namespace nolvar
