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
    request(PlaceChange{place, requests, true, {}, {}});
}

void AppModel::request(const PlaceChange& change) {
    ++m_picks;
    const bool holds = held();
    if (holds && (change.place != m_place || !change.requests.isEmpty() || !change.workspace.isEmpty() ||
                  change.left)) {
        // The user's latest word is the one that counts: it takes the place of any change that waits. The
        // app's follow-up it replaces stands behind it, in case it is dropped.
        if (m_waiting && !m_waiting->byUser)
            m_aside = m_waiting->place;
        setWaiting(change);
    } else if (holds) {
        // A request for the place shown: nothing is left to wait for.
        dropWaitingPlace();
        go(change.place, change.requests);
    } else {
        m_aside.reset();
        setWaiting(std::nullopt);
        go(change.place, change.requests);
    }
    if (holds && m_hold.show)
        m_hold.show();
}

void AppModel::followUp(const Place& place) {
    // What the user asked for stands: it replaces the screen the follow-up was for, unless it is dropped.
    if (userWaits()) {
        m_aside = place;
        return;
    }
    if (held() && place != m_place) {
        setWaiting(PlaceChange{place, {}, false, {}, {}});
        return;
    }
    setWaiting(std::nullopt);
    go(place, {});
}

void AppModel::renameShown(const Place& shown, const Place& place) {
    // A screen left meanwhile names nothing: the place is the user's.
    if (shown != m_place)
        return;
    go(place, {}, false);
}

void AppModel::dropWaitingPlace() {
    if (!userWaits())
        return;
    const std::optional<Place> aside = std::exchange(m_aside, std::nullopt);
    setWaiting(aside ? std::optional<PlaceChange>(PlaceChange{*aside, {}, false, {}, {}}) : std::nullopt);
    // The follow-up that stood behind it goes once nothing holds, quietly.
    inputHoldChanged();
}

void AppModel::leaveForWaiting() {
    m_releasing = false;
    settleWaiting();
}

void AppModel::setWaiting(std::optional<PlaceChange> change) {
    const bool was = m_waiting.has_value();
    std::optional<PlaceChange> before = std::exchange(m_waiting, std::move(change));
    // A new workspace that waited hears it will not be made, before anyone hears the wait changed.
    if (before && before->left)
        before->left(false);
    if (was || m_waiting)
        emit waitingChanged();
}

void AppModel::inputHoldChanged() {
    if (!m_waiting || m_releasing)
        return;
    m_releasing = true;
    // Queued: the change runs after the event that let the input go, so the action chosen there runs first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_releasing = false;
            settleWaiting();
        },
        Qt::QueuedConnection);
}

void AppModel::settleWaiting() {
    if (!m_waiting)
        return;
    if (held()) {
        // Something holds still or again: the user's change is said again, never left to fire later.
        if (m_waiting->byUser && m_hold.show)
            m_hold.show();
        return;
    }
    const PlaceChange change = *m_waiting;
    if (change.byUser)
        m_aside.reset();
    if (change.left) {
        // The new workspace goes on; its making shows the space it lands in.
        m_waiting->left = {};
        change.left(true);
        setWaiting(std::nullopt);
        return;
    }
    setWaiting(std::nullopt);
    if (!change.workspace.isEmpty())
        postSwitch(change.workspace);
    else
        go(change.place, change.requests);
}

std::optional<Place> AppModel::waitingPlace() const {
    return m_waiting ? std::optional<Place>(m_waiting->place) : std::nullopt;
}

void AppModel::go(const Place& place, const QList<PlaceRequest>& requests, bool leaving) {
    if (m_place != place) {
        // The screen shown goes: what saves as it is left saves now, before the next screen takes its place.
        if (leaving)
            leaveInput();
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

#include "moc_AppModel.cpp"
#include "moc_Commands.cpp"
