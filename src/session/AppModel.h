#pragma once

#include "client/API.h"
#include "client/ChatSummary.h"
#include "client/JSON.h"
#include "client/Me.h"
#include "client/Scheduler.h"
#include "session/Commands.h"
#include "session/Door.h"
#include "session/PageOpener.h"
#include "session/Place.h"
#include "session/PlaceRequest.h"
#include "session/Toasts.h"
#include "session/WebSheet.h"
#include "session/Writes.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace nolvar {

class CalendarPort;
class SeancePort;
class WidgetFeedPort;

// The root state of the app that every screen reads: the phase of sign-in, the profile, the recent chats,
// where the main window is, the requests one screen leaves for another, and the toasts. One per process,
// on the main thread. Each field notifies its observers only when an assigned value differs.
class AppModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { launching, signedOut, signedIn };

    // The action identifier of a meeting reminder's "Record" button.
    static inline const QString recordAction = QStringLiteral("seance.record");

    // `toastClock` removes presented toasts; tests pass a manual one.
    explicit AppModel(std::shared_ptr<Scheduler> toastClock = Scheduler::system(), QObject* parent = nullptr);
    ~AppModel() override;

    // The séance controller, the calendar watcher and the widget feed; do-nothing stand-ins until the app
    // registers the real ones. The model does not own them.
    void setSeancePort(SeancePort* seance);
    void setCalendarPort(CalendarPort* calendar);
    void setWidgetFeedPort(WidgetFeedPort* feed);
    SeancePort& seance() const { return *m_seance; }
    CalendarPort& calendar() const { return *m_calendar; }
    WidgetFeedPort& widgetFeed() const { return *m_feed; }

    // How pages open in the user's browser: none opens until the app hands the platform's opener over.
    void setPageOpener(PageOpener browser) { m_browser = std::move(browser); }
    const PageOpener& pageOpener() const { return m_browser; }
    // Opens the page through the page opener; when there is none or no browser took it, a toast says so.
    void openPage(const QUrl& page);
    // The web flows of sign-in and connectors, which open their pages through the page opener.
    WebSheet& sheet() { return m_sheet; }

    Phase phase() const { return m_phase; }
    const std::optional<Me>& me() const { return m_me; }
    const QList<ChatSummary>& recents() const { return m_recents; }
    const Place& place() const { return m_place; }
    bool opened() const { return m_opened; }
    qint64 newChatToken() const { return m_newChatToken; }
    const QString& adding() const { return m_adding; }
    const QString& asking() const { return m_asking; }
    const QString& seeding() const { return m_seeding; }
    Toasts& toasts() { return m_toasts; }
    // The owner of the user's changes: they outlive their views and end with the session.
    Writes& writes() { return m_writes; }
    // The commands of the user interface: search, share a chat.
    Commands& commands() { return m_commands; }

    // What holds the user's input (a dialog holding typed text, a field holding text typed and not saved),
    // as the shell sees it: `holds` asks, `show` brings the window forward with the keys where the input is
    // held, `leave` leaves the fields that save as they are left, so that their saves begin.
    struct InputHold {
        std::function<bool()> holds;
        std::function<void()> show;
        std::function<void()> leave;
    };
    // None until the shell installs it: until then nothing holds.
    void setInputHold(InputHold hold) { m_hold = std::move(hold); }
    // What held the user's input may have been given up or done: a change of place that waited happens,
    // once the event that let the input go has been handled, so that what the user chose there (a dialog's
    // button, an edit's Send) is carried out first.
    void inputHoldChanged();
    // The place a change waits to go to while something holds the user's input; none when none waits.
    std::optional<Place> waitingPlace() const;
    // Whether the change that waits is one the user asked for (not the app's quiet follow-up).
    bool userWaits() const { return m_waiting && m_waiting->byUser; }
    // The user chose to stay with what holds their input: the change they asked for is dropped, and a
    // follow-up it had pushed aside waits (quietly) in its stead.
    void dropWaitingPlace();
    // The user chose to leave what held their input: the change they asked for happens now, before anything
    // they do next (a press that follows at once must not find it still waiting, and be asked about).
    void leaveForWaiting();

    // The place changes by three verbs, each saying who asks. `requests` go to the place's screen with it: a
    // new chat, or words to add, ask (how) or seed. The place router hands `adding`, `asking`, `seeding`
    // (words for the ask box) and a new chat token to the screen of the place, which clears the first three
    // once taken. Every assignment that happens, equal or not, reports its route.
    //
    // The user asks (a key, a click, a menu, the tray, a link or a notification from outside). While
    // something holds the user's input, the change waits, the holder comes forward and says so, and the
    // change happens once the input is let go; the user's latest request is the one that waits, and a
    // request for the place shown, with nothing asked, drops the one that waited. Still held after what
    // held it changed, the waiting change is said again.
    void setPlace(const Place& place, const QList<PlaceRequest>& requests = {});
    // The app follows up on something it did (a chat found gone, a séance sent, a space switched or left):
    // it never brings the window forward and never takes the place of a change the user asked for, which
    // stands in its stead; dropped, that change gives the follow-up its turn. While something holds the
    // user's input, it waits quietly.
    void followUp(const Place& place);
    // The app names the place shown anew while its screen and all on it stay (a new chat taking the id the
    // service gave it): at once, even while something holds the user's input, leaving a waiting change as it
    // is. A screen no longer shown (`shown` is not the place) takes no new name: nothing happens.
    void renameShown(const Place& shown, const Place& place);
    void setAdding(const QString& adding);
    void setAsking(const QString& asking);
    void setSeeding(const QString& seeding);

    // Start-up from the stored token and the cached profile; never fails. May run more than once.
    QCoro::Task<> boot();
    // Fetches the profile; never fails. A refusal (401) signs out locally; other failures change nothing.
    QCoro::Task<> refresh();
    // Hands the account's consent to usage analytics and reports "app_opened" and the current screen.
    void afterProfile();
    // Loads the recent chats; a failure leaves the list as it was.
    QCoro::Task<> loadRecents();
    // The web sign-in, then the profile and the recent chats. Nothing when signed in, else why not.
    QCoro::Task<std::optional<Door::Error>> signIn();
    // Signs out as the user asked (the account menu, the palette, the tray): says at once that it saves and
    // signs out, leaves what saves as it is left and waits for every change of the session, then sends the
    // queued usage events and the sign-out request, deletes the token and signs out locally. One at a time: a
    // sign-out asked for while one is under way does nothing.
    QCoro::Task<> signOut();
    bool signingOut() const { return m_signingOut > 0; }
    // A workspace switch is on its way to the service: until it lands or is refused, which space a new chat
    // would be made in is not known.
    bool switchingSpace() const { return m_switching > 0; }
    // Whether a way out (sign-out, quit) waits for the changes under way, as it says on screen meanwhile.
    bool waitsForChanges() const { return m_waitsForChanges > 0; }
    // Ends the app as the user asked (Quit by any path): what saves as it is left is left, and every change
    // of the session is waited for, however long (each request has its own timeout), said while it waits.
    // When a change it waits for fails meanwhile, the app stays, its failure said and that it did not quit,
    // so that the user sees what was not saved and can try again; false then, and false when the user
    // called the wait off (keepRunning). A failure of something else said meanwhile changes nothing. A
    // sign-out under way takes the token with it, so that the next launch is signed out. Nothing is asked
    // here: what would be lost is the caller's to ask about first. Once at a time.
    QCoro::Task<bool> quit();
    // Whether the user's Quit waits for the changes under way: the window takes no typing meanwhile.
    bool quitWaits() const { return m_quitWaits; }
    // The user gives up what the Quit waits for ("Quit anyway"): the app ends now.
    void quitNow();
    // The user calls the Quit that waits off: the changes go on, and the app stays.
    void keepRunning();
    // Ends the app as the desktop session ends: the same, `sessionEndBoundMs` at most, and it ends whatever
    // came of the changes, as the session will not wait; a Quit of the user's that waits ends with it.
    QCoro::Task<> endSession();
    static constexpr int sessionEndBoundMs = 5000;
    // The part of every way out that happens at once (a change of place, a switch, sign-out, quit, the
    // window's close): each field that saves as it is left is left, so that its save goes out now.
    void leaveInput();
    // Forgets the cached profile and resets the state to signed out; the token is left to the caller. Ends
    // every request of the session and a connector's authorisation still under way, then posts the notice
    // "nolvar.session-ended" for what the session left in memory.
    void signOutLocally();
    // A connector's authorisation in the browser (Door::connect) as part of the session: sign-out cancels
    // its requests and its wait for the browser, and a flow that outlives the session ends cancelled.
    QCoro::Task<Outcome<QString, Door::Error>> authorizeConnector(QString id, std::optional<QString> space);

    // Profile change; its failure is the caller's to show. A reply without a profile changes nothing.
    QCoro::Task<std::optional<Failure>> updateMe(JSON patch);
    // consent "yes" or "no"; where "composer" or "settings".
    QCoro::Task<std::optional<Failure>> setAnalytics(QString consent, QString where);
    // The user's switch: while something holds the user's input, it waits as a change of place does and
    // the holder comes forward; it ends then, the switch made later or never. Failures show as danger toasts.
    QCoro::Task<> switchWorkspace(QString id);
    // The app follows the service to the space `id` (the space shown was left): the switch is posted
    // whatever holds the user's input, and the account is read again whatever came of it, so that the app
    // shows the space and the chats the service keeps. `picks` is picks() at the user's press that led
    // here: a place picked since stands. True when the switch went through.
    QCoro::Task<bool> followWorkspace(QString id, quint64 picks);
    // How many places the user has asked for so far: a follow-up begun at one count yields to a later pick.
    quint64 picks() const { return m_picks; }
    QCoro::Task<std::optional<Failure>> createWorkspace(QString name, QString handle);
    // True once the service took the title (a refusal shows as a danger toast and changes nothing).
    QCoro::Task<bool> renameChat(QString id, QString title);
    QCoro::Task<> deleteChat(QString id);

    // An app link received from outside, as text; true when handled (then the main window comes forward).
    bool openLink(const QString& link);
    // A tap on one of the app's notifications: the chosen action's identifier and the notification's data.
    void handleNotification(const QString& actionIdentifier, const QVariantMap& userInfo);
    // Opens the séance screen, planning the meeting when the séance is free, and starts it when asked.
    void openSeance(bool start, const QString& uid, const QString& title,
                    std::optional<bool> call = std::nullopt,
                    std::optional<QStringList> guests = std::nullopt);

signals:
    // The séance's state or its unsent content may have changed.
    void seanceChanged();
    void phaseChanged();
    void meChanged();
    void switchingSpaceChanged();
    void recentsChanged();
    // The service deleted this chat: what was kept for it goes too.
    void chatDeleted(const QString& id);
    void placeChanged();
    void openedChanged();
    void newChatTokenChanged();
    void addingChanged();
    void askingChanged();
    void seedingChanged();
    // A change began or stopped waiting for the user's input to be let go.
    void waitingChanged();
    // The user's Quit began or stopped waiting for the changes under way.
    void quitWaitsChanged();

private:
    struct PlaceChange {
        Place place;
        QList<PlaceRequest> requests;
        // The user asked for it, not the app.
        bool byUser = true;
        // A switch to this workspace, made once let go; empty for a plain change of place.
        QString workspace;
        // A new workspace waiting for what holds the user's input: told true once it was let go (nothing
        // else happens then), false when the change was dropped or another took its place.
        std::function<void(bool)> left;
    };
    // Whether something holds the user's input.
    bool held() const { return m_hold.holds && m_hold.holds(); }
    // The user's change: at once, or waiting while something holds their input.
    void request(const PlaceChange& change);
    void setWaiting(std::optional<PlaceChange> change);
    // After a change of what holds: the change that waited happens once nothing holds, and one the user
    // asked for is asked about again while something still does.
    void settleWaiting();
    // Goes to the place at once and hands its requests over; a new place is a way out of the one shown,
    // left first unless `leaving` is false (the same screen named anew, the session gone).
    void go(const Place& place, const QList<PlaceRequest>& requests, bool leaving = true);
    // Posts the switch, then reloads the account. True when the switch went through.
    QCoro::Task<bool> postSwitch(QString id, std::optional<quint64> picks = std::nullopt);
    // Leaves what saves as it is left and waits for every change of the session, `boundMs` at most when not
    // negative; while it waits, a toast says `saying` (unless empty). False when the bound passed first.
    QCoro::Task<bool> saveBeforeLeaving(QString saying, int boundMs);
    // Ends the app now, every wait for it done with: a sign-out under way takes the token first.
    QCoro::Task<> endApp();
    void setQuitWaits(bool waits);
    // Shows a toast that stays until it is dismissed by the id given: what a way out waits for.
    QUuid say(const QString& waiting);
    void setNewChatToken(qint64 token);
    void setPhase(Phase phase);
    void setMe(std::optional<Me> me);
    void setRecents(QList<ChatSummary> recents);
    void setOpened(bool opened);
    void onNotice(const QString& name);
    // Tells the séance which account is signed in, once that is known.
    void tellSeanceAccount();
    // Stores a profile reply: the profile, the cache and the after-profile step.
    void takeProfile(const Me& me, const JSON& reply);
    // The service acts in `space` (a workspace object) from now on: the profile names it at once, so that
    // what is shown, the words kept per space and where a new chat goes all follow it, whether or not the
    // profile's reload comes through.
    void enterSpace(const JSON& space);
    // Starts the séance once this call has returned, if it is still free then.
    void startSeanceSoon();
    // Resets the account's view after a workspace switch or creation, begun when the user had made `picks`
    // picks: one made since stands, else the space shows its new chat.
    QCoro::Task<> reloadAccount(quint64 picks);

    // Whether a coroutine started in the session `serial` may still touch the state.
    bool sameSession(quint64 serial) const { return serial == m_sessionSerial; }

    Toasts m_toasts;
    Writes m_writes{m_toasts};
    Commands m_commands;
    // The session's own reads (profile, recent chats, sign-out); sign-out cancels them with the writes.
    CallScope* m_sessionScope;
    API m_api;
    // Bumped at every sign-out, so a reply of an earlier session that still lands changes nothing.
    quint64 m_sessionSerial = 0;
    // Connector authorisations under way; sign-out ends their wait for the browser.
    int m_authorizing = 0;
    // Sign-outs on request under way (one at most); the refusal notices they cause are theirs.
    int m_signingOut = 0;
    int m_switching = 0;
    // The places the user asked for so far: a reload after a slow change knows whether one came since.
    quint64 m_picks = 0;
    bool m_quitting = false;
    // The desktop session ends: the app ends within its bound whatever waits.
    bool m_endingSession = false;
    bool m_ending = false;
    bool m_quitWaits = false;
    // Bumped when a quit's wait is over another way (called off, the app ended): the wait ends unheeded.
    quint64 m_quitSerial = 0;
    // The serial the app last ended at.
    quint64 m_endedSerial = 0;
    // The toast that says the user's Quit waits.
    std::optional<QUuid> m_quitSaid;
    // Ways out waiting for the changes under way.
    int m_waitsForChanges = 0;
    SeancePort* m_seance;
    CalendarPort* m_calendar;
    WidgetFeedPort* m_feed;
    PageOpener m_browser;
    WebSheet m_sheet{[this](const QUrl& page) { return openThroughBrowser(m_browser, page); }};

    Phase m_phase = Phase::launching;
    // A séance link asked to start before the phase was known.
    bool m_startWhenSignedIn = false;
    std::optional<Me> m_me;
    QList<ChatSummary> m_recents;
    Place m_place = Place::chat();
    bool m_opened = false;
    qint64 m_newChatToken = 0;
    InputHold m_hold;
    std::optional<PlaceChange> m_waiting;
    // The app's follow-up that came while the user's change waited: it counts again if that is dropped.
    std::optional<Place> m_aside;
    // A waiting change is posted to happen after the event that let the input go.
    bool m_releasing = false;
    QString m_adding;
    QString m_asking;
    QString m_seeding;
};

} // namespace nolvar
