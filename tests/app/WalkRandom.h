#pragma once

// A user played at random, seeded, through the real main window against nolvar-service failing at random (a
// delay for most requests, now and then a refusal or a dropped connection). The walk keeps its own record of
// what the user did, read from the screen at the moment of doing it: every word typed is a marker ("w12x")
// remembered with the box or field it went into, the chat that box was on and the space. After each step, and
// once every request has ended, it checks that record against what the screen shows and what the service
// stores: words sent are stored in the chat they were typed for and in its space, the screen shows the last
// pick, a box shows its own words and keeps them, a typed title reaches the service once it is left.
//
// A break prints its seed and its steps; NOLVAR_WALK_SEED and NOLVAR_WALK_STEPS ("new,type,ret,...") replay
// it, NOLVAR_WALK_SECONDS walks seed after seed for that long.

#include "app/Walk.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatShareForm.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "ask/views/QuestionView.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/views/AnalysisView.h"
#include "brain/views/EditStop.h"
#include "brain/views/FreeText.h"
#include "brain/views/PointText.h"
#include "brain/views/PointsEditor.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventForm.h"
#include "calendar/EventList.h"
#include "calendar/model/CalendarModel.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"
#include "design/RunLabel.h"
#include "people/views/PeopleScreen.h"
#include "people/views/PersonForm.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TasksScreen.h"
#include "session/Toasts.h"
#include "settings/AccountTab.h"
#include "settings/ProfileCard.h"
#include "settings/SettingsScreen.h"
#include "shell/AccountRow.h"
#include "shell/NewWorkspaceForm.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/RenameForm.h"
#include "shell/RootView.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "shell/SignInScreen.h"
#include "shell/TrayMenu.h"
#include "shell/WorkspaceSwitch.h"
#include "support/DoorBrowser.h"
// The settings saves, the members and leaving a space.
#include "ask/views/Consent.h"
#include "design/Dialog.h"
#include "design/MSwitch.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "design/TextArea.h"
#include "settings/PrivacyPart.h"
#include "settings/kit/ZoneField.h"
#include "workspace/LeavePart.h"
#include "workspace/MembersPart.h"
#include "workspace/NolvarTab.h"
#include "workspace/ReportTab.h"
#include "workspace/TextCard.h"
#include "workspace/WorkspaceTab.h"
#include "workspace/model/MembersModel.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <utility>

#include <set>
#include <time.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// The user's steps and how often each comes.
struct StepKind {
    const char* name;
    int weight;
};
const StepKind stepKinds[] = {
    {"pick", 12},   // a chat from the sidebar
    {"dpick", 3},   // a chat from the sidebar with a double click
    {"palette", 6}, // a chat from the palette
    {"link", 3},    // a chat from a link a second launch brings
    {"new", 8},     // New chat
    {"type", 18},   // words into the box
    {"ret", 10},    // Return in the box
    {"ws", 5},      // switch workspace
    {"title", 8},   // the Brain, an entry, words into its title
    {"summary", 3}, // the Brain, an entry, words into its summary
    {"part", 5},    // the Brain, an entry, words into a line of its analysis or a point, left or not
    {"quit", 4},    // Quit and start again
    {"quick", 3},   // quick ask: a question, half of another, Open in window
    {"close", 3},   // close the window, and a link brings it back
    {"signout", 3}, // sign out (account menu, palette or tray), and sign in again
    {"stop", 4},    // Stop, from its button or its keys, while an answer comes
    {"tab", 5},     // Tab or Shift+Tab away from the field being typed in
    {"rename", 4},  // rename a chat of the sidebar: words typed in its dialog, then Save or Cancel
    {"delete", 2},  // delete a chat of the sidebar from its right-click menu, now and then the one asking
    {"name", 4},    // Settings: a new name typed into the profile, saved or not
    {"task", 4},    // Tasks: a title typed into the add row, added or not
    {"person", 3},  // People: a name typed into "Add someone", then Add, Escape, or left open
    {"again", 4},   // Ask again or Think harder on the newest answer
    {"edit", 4},    // edit a question in place: words added, then Send, Cancel, or left open
    {"keep", 3},    // Keep in the Brain on the newest answer, with a click or a double click
    {"card", 5},    // an action card's Confirm, Cancel or Undo; with none, a question that asks for one
    {"dialog", 4},  // Share, New workspace or an event: typed into, then done or cancelled
    {"wait", 8},    // a random while
    {"settle", 5},  // until every request has ended, then the full checks
};
// Steps added after the seeds above were walked, drawn from a stream of their own in place of a step now and
// then (`laterShare` in 100), so that an old seed still walks the steps it always walked everywhere else.
const StepKind laterKinds[] = {
    {"evsave", 3}, // Calendar: an event opened from its row, words typed after its title, then Save
    {"end", 3},    // Quit another way: File > Quit, the tray's Quit with the window closed, or SIGTERM
};
constexpr int laterShare = 8;
// Steps added after those, from a third stream of their own the same way (`newerShare` in 100).
const StepKind newerKinds[] = {
    {"shared", 3},  // quick ask opened by its hot key and the window on one chat, each asking
    {"refused", 2}, // an entry's title or a chat's name whose save is refused, then its toast's Edit again
};
constexpr int newerShare = 6;
// Steps added after those, from a stream of their own again (`settingShare` in 100), so that the seeds above
// keep their other steps, later ones included.
const StepKind settingKinds[] = {
    {"setting", 3}, // Settings: About you saved, the report's hour or the time zone picked, consent answered
    {"member", 2},  // a team space's members: someone added or removed; or a space the walk made left
};
constexpr int settingShare = 6;

// The longest the event loop may hold in one stretch, in processor time of the main thread (a loaded
// machine's waits for a processor are not the app's). The sanitizers make the same work several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 holdBoundMs = 1000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 holdBoundMs = 1000;
#else
constexpr qint64 holdBoundMs = 100;
#endif
#else
constexpr qint64 holdBoundMs = 100;
#endif

// The processor time the main thread has used, in milliseconds.
qint64 threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ticks every few milliseconds while the event loop turns: the processor time spent between two ticks is
// how long the loop held. The walk's own reading and checking is taken out with rest().
class HoldMeter : public QObject {
public:
    HoldMeter() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = threadMs();
            if (now - last > longest.first)
                longest = {now - last, where};
            last = now;
        });
    }
    void start() {
        rest();
        timer.start();
    }
    void stop() { timer.stop(); }
    void rest() { last = threadMs(); }
    // Ends the stretch before an input the walk hands over at once: each input is its own turn, as the
    // window system's are.
    void cut() {
        const qint64 now = threadMs();
        if (now - last > longest.first)
            longest = {now - last, where};
        last = now;
    }
    // The longest hold since the last take, and the step it was in.
    std::pair<qint64, QString> take() { return std::exchange(longest, {}); }
    QString where;

private:
    QTimer timer;
    qint64 last = 0;
    std::pair<qint64, QString> longest;
};

QStringList markersIn(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("w\\d+x"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    return found;
}

class WalkRandom : public WalkWindow {
protected:
    void SetUp() override {
        WalkWindow::SetUp();
        ownStudio();
        auto& db = service->database();
        ASSERT_TRUE(
            db.exec("INSERT INTO chats (id, workspace, title, snippet) VALUES ('garden-chat', "
                    "'personal-local', 'The garden', ''), ('studio-chat', 'team-studio', 'Studio plans', "
                    "'')"));
        for (const char* chat : {"garden-chat", "studio-chat", "plans-chat"}) {
            ASSERT_TRUE(service::chatstore::put(db, chat, 0, QJsonObject{{"role", "u"}, {"text", "Hello?"}}));
            // An answer that offers to think harder.
            const QJsonArray up{QJsonObject{{"level", "deep"}, {"label", "Think it through"}, {"times", 3}}};
            ASSERT_TRUE(service::chatstore::put(
                db, chat, 1,
                QJsonObject{{"role", "m"}, {"text", "Hello."}, {"level", "standard"}, {"up", up}}));
        }
        start();
        ASSERT_FALSE(HasFatalFailure());
        for (const char* title : {"Launch plan", "Reading list"}) {
            const auto reply =
                await(API().post("/api/brain", JSON::object({{"kind", "note"}, {"title", title}})));
            ASSERT_TRUE(reply && reply->ok());
            entries.append((**reply)["memory"]["id"].text());
            entryTitles.insert(entries.last(), QString::fromLatin1(title));
            // Each with a summary, an analysis, a decision and an action point to type into.
            ASSERT_TRUE(
                db.exec("UPDATE brain SET summary = 'What it holds.', summary_state = 'ready' WHERE id = ?",
                        {entries.last().toStdString()}));
            const QJsonObject fields{
                {"kind", "note"},
                {"summary", "What it holds."},
                {"summary_state", "ready"},
                {"key_takeaways", "What stood out\n- The first plan\n- The second plan"},
                {"decisions", QJsonArray{"Ship it in May"}},
                {"action_items", QJsonArray{QJsonObject{{"task", "Send the deck"}, {"owner", "Ana"}}}}};
            ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO brain_entries (memory_id, fields) VALUES (?, ?)",
                                {entries.last().toStdString(),
                                 QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString()}));
        }
        // An event to open and change, a few days on.
        const std::string day = QDate::currentDate().addDays(3).toString(Qt::ISODate).toStdString();
        ASSERT_TRUE(db.exec("INSERT INTO events (id, account, title, start_at, end_at) VALUES (?, 'local', "
                            "'Team lunch', ?, ?)",
                            {std::string(walkEvent), day + "T12:00", day + "T13:00"}));
        for (const auto& row : service->database().query("SELECT id FROM chats").value_or(Rows{}))
            knownChats.insert(QString::fromStdString(service::Database::text(row[0])));
    }

    using Rows = std::vector<service::Database::Row>;

    // The app started as main() does, the service answering at once while it signs in.
    void start() {
        service->faults().setRandom(std::nullopt);
        Start how;
        how.size = QSize(1280, 900);
        startApp(how);
        if (HasFatalFailure())
            return;
        keys = window->windowHandle();
        // Every danger toast the app says, as it says it.
        Toasts* toasts = &model().toasts();
        QObject::connect(toasts, &Toasts::itemsChanged, toasts, [this, toasts] {
            for (const Toasts::Toast& toast : toasts->items())
                if (toast.danger && !saidIds.contains(toast.id)) {
                    saidIds.insert(toast.id);
                    saidAll.append(toast.text);
                    said.append({clock.elapsed(), int(service->faults().drawnRefusals().size()), toast.text});
                    ++saidCount;
                    std::cout << "  said \"" << toast.text.toStdString() << "\"" << std::endl;
                    // A picked chat that did not load: the app says so and, when the screen is still that
                    // chat's, goes to a New chat, which is then where the user is. The step that picked it
                    // may take the pick after this (a failure said at once).
                    if (toast.text.startsWith(QStringLiteral("That chat did not open.")) ||
                        toast.text == QStringLiteral("That chat is gone.")) {
                        // Read from the sidebar's selected row; a chat it does not list has nothing on
                        // screen naming it once its load failed (an empty thread): the app's place stands in.
                        const QString read = chatScreen() ? chatPickRead() : QString();
                        const Place shown = model().place();
                        notOpenedChat = read.startsWith(QStringLiteral("chat:")) ? read.mid(5)
                                        : shown.kind == Place::Kind::chat ? shown.payload.value_or(QString())
                                                                          : QString();
                        // The pick may be a New chat that became that chat.
                        if (!notOpenedChat.isEmpty() &&
                            (sameThing(lastPick, QStringLiteral("chat:") + notOpenedChat) ||
                             lastPick.startsWith(QStringLiteral("quick:"))))
                            lastPick = newBoxOf(spaceShown());
                        ++chatsNotOpened;
                        pickActionsAtNotOpened = pickActions;
                    }
                }
        });
        waitStill(window);
        if (walking)
            service->faults().setRandom(faults);
    }

    // ---- What the screen shows ------------------------------------------------------------------------

    ChatScreen* chatScreen() const { return shownScreen<ChatScreen>(); }
    QString boxText() const {
        ChatScreen* screen = chatScreen();
        return screen && screen->composer() ? screen->composer()->messageField()->state().text : QString();
    }
    // The questions the thread draws, one a line; a refused question stays there to try again.
    static QString questionTextOf(QuestionView* view) {
        auto* label = view->bubble()->findChild<QLabel*>(QStringLiteral("questionText"));
        return label ? label->text() : QString();
    }
    QString threadText() const {
        ChatScreen* screen = chatScreen();
        QString text;
        for (QuestionView* view : screen ? screen->findChildren<QuestionView*>() : QList<QuestionView*>())
            text += questionTextOf(view) + QLatin1Char('\n');
        return text;
    }
    // The question holding `marker` is drawn in the thread with a Try again below it: its failure said where
    // it was asked, and kept to ask again.
    bool failedKept(const QString& marker) const { return failedKeptIn(chatScreen(), marker); }
    // The same, drawn in `root`: the window's chat screen or quick ask's panel.
    static bool failedKeptIn(QWidget* root, const QString& marker) {
        if (!root)
            return false;
        int at = -1;
        for (QuestionView* view : root->findChildren<QuestionView*>())
            if (view->isVisibleTo(root) && questionTextOf(view).contains(marker))
                at = view->mapTo(root, QPoint()).y();
        if (at < 0)
            return false;
        for (AnswerView* answer : root->findChildren<AnswerView*>())
            if (answer->tryAgainButton() && answer->tryAgainButton()->isVisibleTo(root) &&
                answer->mapTo(root, QPoint()).y() > at)
                return true;
        return false;
    }
    // The newest message of `chat` is drawn in `root`: a row made as a message lands shows a turn of the
    // event loop later.
    static bool newestDrawn(QWidget* root, const Conversation& chat) {
        const qsizetype newest = chat.messages().size() - 1;
        if (!root || newest < 0)
            return true;
        for (AnswerView* answer : root->findChildren<AnswerView*>())
            if (answer->message().index == newest && answer->isVisibleTo(root))
                return true;
        for (QuestionView* question : root->findChildren<QuestionView*>())
            if (question->message().index == newest && question->isVisibleTo(root))
                return true;
        return false;
    }
    // A question sent and not stored whose failure is drawn with Try again, in the window or in `panel`, was
    // said where the user looks: asked on from there, it stays said though the Try again moves to the newest.
    void noteFailuresShown(QWidget* panel = nullptr) {
        for (auto it = sentAt.cbegin(); it != sentAt.cend(); ++it)
            if (!stored.contains(it.key()) && (failedKept(it.key()) || failedKeptIn(panel, it.key())))
                failureShown.insert(it.key());
    }
    // The box's button reads Stop: a question of the chat shown is running.
    bool stopShown() const {
        ChatScreen* screen = chatScreen();
        return screen && screen->composer() && screen->composer()->sendButton()->isVisible() &&
               screen->composer()->sendButton()->accessibleName() == QLatin1String("Stop");
    }
    // The screen's box has Stop for its button (read also while the window is closed, as it comes back).
    static bool stopOn(ChatScreen* screen) {
        return screen && screen->composer() && screen->composer()->sendButton()->isVisibleTo(screen) &&
               screen->composer()->sendButton()->accessibleName() == QLatin1String("Stop");
    }
    // The screen draws the loading sign of a chat being opened over its empty thread.
    static bool loadingShown(ChatScreen* screen) {
        return screen && screen->thread() && screen->thread()->openingSign() &&
               screen->thread()->openingSign()->isVisibleTo(screen);
    }
    QString spaceShown() const { return model().me() ? model().me()->workspace.id : QString(); }
    // The space a box's words are for: a chat's is the space whose list it was picked from (it stays its
    // own when the user picked it while a switch was on its way), any other box's the space shown.
    QString spaceOf(const QString& box) const { return listedIn.value(box, spaceShown()); }
    // The question on top of the window; empty when none is asked.
    QString question() const {
        DialogHost* host = DialogHost::of(window->root());
        auto* card = host && !host->entries().isEmpty()
                         ? qobject_cast<DialogCard*>(host->entries().last().content.data())
                         : nullptr;
        // The window's questions before a way out, not a dialog the user opened.
        static const QStringList asked{QStringLiteral("Leave your edit?"),
                                       QStringLiteral("Quit and lose what you typed?"),
                                       QStringLiteral("Sign out and lose what you typed?")};
        return card && card->isVisible() && asked.contains(card->titleLabel()->text())
                   ? card->titleLabel()->text()
                   : QString();
    }
    // The dialog on top of the window; null when none is.
    QWidget* topDialog() const {
        DialogHost* host = DialogHost::of(window->root());
        return host && !host->entries().isEmpty() ? host->entries().last().content.data() : nullptr;
    }
    // A dialog the user opened is on top of the window (not one of its questions).
    bool userDialogOpen() const {
        DialogHost* host = DialogHost::of(window->root());
        return host && !host->entries().isEmpty() && question().isEmpty();
    }
    MButton* questionButton(bool lose) const {
        DialogHost* host = DialogHost::of(window->root());
        MButton* found = nullptr;
        for (MButton* button : window->findChildren<MButton*>())
            if (button->isVisible() && host->isAncestorOf(button))
                if (!found || lose)
                    found = button;
        return found;
    }
    // The title of the chat the sidebar reads as selected; empty when none is.
    QString selectedChatTitle() const {
        RecentList* list = mainView() ? mainView()->rail()->recentList() : nullptr;
        QAccessibleInterface* read = list ? QAccessible::queryAccessibleInterface(list) : nullptr;
        for (int i = 0, n = read ? read->childCount() : 0; i < n; ++i)
            if (QAccessibleInterface* row = read->child(i);
                row && row->role() == QAccessible::ListItem && row->state().selected)
                return row->text(QAccessible::Name);
        return {};
    }
    // The chats the service stores whose questions hold `marker`.
    QStringList chatsHolding(const QString& marker) const {
        QStringList chats;
        for (const auto& row : service->database()
                                   .query("SELECT DISTINCT chat FROM chat_messages WHERE message LIKE ?",
                                          {service::Database::Value(("%" + marker + "%").toStdString())})
                                   .value_or(Rows{}))
            chats.append(QString::fromStdString(service::Database::text(row[0])));
        return chats;
    }
    // The pick a chat screen shows, read as a user reads it: the chat the sidebar selects, by its title (two
    // chats of one title told apart by the questions the thread draws); with none selected (a chat not
    // listed yet, or of another space), the chat the thread's drawn questions were asked in, or the New
    // chat they left. Empty when the screen names no chat: only the loading sign, or an empty thread.
    QString chatPickRead() const {
        const QStringList drawn = markersIn(threadText());
        const auto holdsDrawn = [&](const QString& chat) {
            return std::any_of(drawn.begin(), drawn.end(),
                               [&](const QString& m) { return chatsHolding(m).contains(chat); });
        };
        if (const QString title = selectedChatTitle(); !title.isEmpty()) {
            QStringList titled;
            for (const auto& row : service->database()
                                       .query("SELECT id FROM chats WHERE title = ?",
                                              {service::Database::Value(title.toStdString())})
                                       .value_or(Rows{}))
                titled.append(QString::fromStdString(service::Database::text(row[0])));
            if (titled.size() > 1) {
                const auto it = std::find_if(titled.begin(), titled.end(), holdsDrawn);
                if (it != titled.end())
                    return QStringLiteral("chat:") + *it;
            } else if (titled.size() == 1) {
                return QStringLiteral("chat:") + titled.first();
            }
        }
        for (const QString& marker : drawn) {
            if (const QStringList chats = chatsHolding(marker); chats.size() == 1)
                return QStringLiteral("chat:") + chats.first();
            const auto origin = origins.find(marker);
            if (origin == origins.end())
                continue;
            const QString chat = chatOfBox(origin->box);
            return chat.isEmpty() ? origin->box : QStringLiteral("chat:") + chat;
        }
        return {};
    }
    // The pick as the screen shows it: a chat, the New chat of the space shown, an entry or a place.
    QString shownPick() const {
        if (ChatScreen* screen = chatScreen()) {
            if (screen->home() && screen->home()->isVisibleTo(screen))
                return newBoxOf(spaceShown());
            if (const QString read = chatPickRead(); !read.isEmpty())
                return read;
            // Nothing on screen names the chat yet (its loading sign, or a thread with nothing drawn): the
            // app's own record of it stands in until it does.
            const std::optional<QString>& id = screen->conversation().id();
            return id ? QStringLiteral("chat:") + *id : newBoxOf(spaceShown());
        }
        if (EntryPage* page = shownScreen<EntryPage>()) {
            // The entry whose title heads the page (words are only ever typed at a title's end).
            FreeText* heading = page->titleText();
            const QString title = !heading               ? QString()
                                  : heading->isEditing() ? heading->draft()
                                                         : heading->display()->text();
            for (const QString& id : entries)
                if (!title.isEmpty() && title.startsWith(entryTitles.value(id)))
                    return QStringLiteral("entry:") + id;
            return QStringLiteral("entry:");
        }
        return QStringLiteral("place");
    }
    // The New chat of a space as the screen shows it: once a question left its box, the next empty New chat
    // the screen shows is another one.
    QString newBoxOf(const QString& space) const {
        const QString box = newBoxes.contains(space) ? newBoxes.value(space)
                                                     : QStringLiteral("new:") + space + QStringLiteral(":0");
        if (!sentFrom.contains(box))
            return box;
        ChatScreen* screen = chatScreen();
        if (screen && !screen->showsHome())
            return box;
        const QString next = QStringLiteral("new:%1:%2").arg(space).arg(++newCount);
        newBoxes.insert(space, next);
        return next;
    }

    // ---- The record ---------------------------------------------------------------------------------------

    // The chat a box's words are stored in: its chat, or the chat a New chat became.
    QString chatOfBox(const QString& box) const {
        if (box.startsWith(QStringLiteral("chat:")))
            return box.mid(5);
        return bound.value(box);
    }
    bool sameThing(const QString& a, const QString& b) const {
        if (a == b)
            return true;
        const QString ca = chatOfBox(a);
        return !ca.isEmpty() && ca == chatOfBox(b);
    }

    // Says a break once for each kind and marker; false when it was said already.
    bool firstTime(const std::string& kind, const QString& marker) {
        return reported.insert(QString::fromStdString(kind) + QLatin1Char(' ') + marker).second;
    }

    void breakFound(const std::string& kind, const QString& what) {
        std::cout << "[BREAK] " << kind << " at step " << stepIndex << " ("
                  << stepsDone.join(',').toStdString() << "): " << what.toStdString() << std::endl;
        std::cout << "  refused so far:";
        for (const auto& refusal : service->faults().drawnRefusals())
            std::cout << " " << refusal.method << " " << refusal.path << (refusal.dropped ? " (dropped)" : "")
                      << (refusal.handled ? " (after it acted)" : "");
        std::cout << std::endl;
        found.insert(kind);
        ADD_FAILURE() << "seed " << seed << ", step " << stepIndex << ": " << kind << ": "
                      << what.toStdString() << "\nreplay: NOLVAR_WALK_SEED=" << seed
                      << " NOLVAR_WALK_STEPS=" << stepsDone.join(',').toStdString();
        if (!firstFound.count(kind))
            firstFound[kind] = "seed " + std::to_string(seed) + " step " + std::to_string(stepIndex);
    }

    // Every question stored holds words typed for its own chat, in its own space; a New chat is bound to the
    // chat its first words made.
    void checkStored() {
        std::map<QString, int> storedCount;
        const auto rows = service->database()
                              .query("SELECT m.chat, m.message, c.workspace FROM chat_messages m JOIN chats "
                                     "c ON c.id = m.chat")
                              .value_or(Rows{});
        for (const auto& row : rows) {
            const QString chat = QString::fromStdString(service::Database::text(row[0]));
            const auto message =
                QJsonDocument::fromJson(QByteArray::fromStdString(service::Database::text(row[1]))).object();
            const QString space = QString::fromStdString(service::Database::text(row[2]));
            if (message.value("role").toString() != QLatin1String("u"))
                continue;
            for (const QString& marker : markersIn(message.value("text").toString())) {
                // One press of Return, one question stored.
                if (++storedCount[marker] > 1 && firstTime("stored twice", marker))
                    breakFound("stored twice", marker + " is stored in more than one question");
                const auto origin = origins.find(marker);
                if (origin == origins.end()) {
                    if (firstTime("stored unsent", marker))
                        breakFound("stored unsent", marker + " stored in " + chat + " was never typed");
                    continue;
                }
                if (!givenUp.contains(marker))
                    stored.insert(marker);
                const QString box = origin->box;
                if (!box.startsWith(QStringLiteral("chat:")) && !bound.contains(box) &&
                    !knownChats.contains(chat))
                    bound.insert(box, chat);
                if (chatOfBox(box) != chat) {
                    if (firstTime("stored in another chat", marker))
                        breakFound("stored in another chat",
                                   marker + " typed in " + box + " stored in chat " + chat);
                } else if (origin->space != space) {
                    if (firstTime("stored in another space", marker))
                        breakFound("stored in another space",
                                   marker + " typed in " + origin->space + " stored in a chat of " + space);
                }
            }
        }
        // A chat the user deleted stays listed until the service has deleted it, and may be asked in till
        // then: once it is gone, what was asked in it went with it at the user's word, after the press too.
        if (!deletedChats.isEmpty()) {
            std::set<QString> held;
            for (const auto& row : service->database().query("SELECT id FROM chats").value_or(Rows{}))
                held.insert(QString::fromStdString(service::Database::text(row[0])));
            for (auto it = origins.cbegin(); it != origins.cend(); ++it) {
                const QString chat = chatOfBox(it->box);
                if (!chat.isEmpty() && deletedChats.contains(chat) && !held.count(chat)) {
                    stored.remove(it.key());
                    givenUp.insert(it.key());
                    sentAt.remove(it.key());
                }
            }
        }
        // The walk edits and asks again only its newest question, keeping its words, or drops later ones when
        // asked first: nothing else stored goes.
        for (const QString& marker : std::as_const(stored))
            if (!storedCount.count(marker) && firstTime("stored question lost", marker))
                breakFound("stored question lost", marker + " was stored and is no longer");
        // Only chats whose questions were read are known: one made meanwhile is bound on the next read.
        for (const auto& row : rows)
            knownChats.insert(QString::fromStdString(service::Database::text(row[0])));
    }

    // Whether words typed into `box` belong on the screen showing `shown`: the same thing, or a New chat's
    // box whose first question made the chat shown (not yet read back from the service).
    bool belongsTo(const QString& box, const QString& shown) const {
        return sameThing(box, shown) ||
               (!box.startsWith(QStringLiteral("chat:")) && !bound.contains(box) &&
                shown.startsWith(QStringLiteral("chat:")) && !knownChats.contains(shown.mid(5)));
    }

    // The box shows only words typed for the thing the screen shows (a pick still loading shows its own
    // box; that the last pick is what is shown is checked once replies have landed).
    void checkBoxOwn() {
        if (!chatScreen() || !question().isEmpty())
            return;
        const QString shown = shownPick();
        for (const QString& marker : markersIn(boxText())) {
            const auto origin = origins.find(marker);
            if (origin == origins.end() || belongsTo(origin->box, shown) ||
                !firstTime("foreign words in the box", marker))
                continue;
            breakFound("foreign words in the box", marker + " typed in " + origin->box +
                                                       " shows in the box of " + shown + " (last pick " +
                                                       lastPick + ")");
        }
    }

    // Once every request has ended: the screen shows the last pick, its box holds the words kept for it, and
    // a title left is stored.
    void checkSettled() {
        checkStored();
        checkDeleted();
        const QString shown = shownPick();
        if (lastPick.startsWith(QStringLiteral("chat:")) || lastPick.startsWith(QStringLiteral("new:")) ||
            lastPick.startsWith(QStringLiteral("quick:"))) {
            const bool same =
                sameThing(shown, lastPick) ||
                // Quick ask's chat opened in the window before its question was read back: the chat it made
                // is one the walk has not seen.
                (lastPick.startsWith(QStringLiteral("quick:")) && shown.startsWith(QStringLiteral("chat:")) &&
                 !bound.contains(lastPick) && !knownAtPick.contains(shown.mid(5)));
            if (!same)
                breakFound("last pick overridden", "picked " + lastPick + ", shown " + shown);
            else if (question().isEmpty()) {
                const QString box = boxText();
                for (auto it = drafts.begin(); it != drafts.end(); ++it) {
                    if (!sameThing(it.key(), lastPick) && !sameThing(it.key(), shown))
                        continue;
                    // A Return pressed while the chat loaded sends the box once it has: refused, the failure
                    // said in the thread went with it when the user left.
                    const bool sentHeld = heldSends.contains(it.key());
                    for (const QString& marker : it.value())
                        if (!box.contains(marker) && !stored.contains(marker) &&
                            !(sentHeld &&
                              refusedWrite(QStringLiteral("/api/ask"), marker, heldSends.value(it.key()))) &&
                            !threadText().contains(marker) && firstTime("words lost", marker)) {
                            breakFound("words lost",
                                       marker + " typed in " + it.key() + " is not in the box of " + shown);
                        }
                }
            }
        }
        // Every question sent is stored in its chat, unless the service refused that very question: then its
        // chat, when shown, keeps it with its failure and Try again, or gives it back in the box.
        for (auto it = sentAt.begin(); it != sentAt.end();) {
            const QString& marker = it.key();
            // A question the user stopped is theirs to have cut short, stored or not.
            const bool cut = stopped.contains(marker);
            const bool refused = refusedWrite(QStringLiteral("/api/ask"), marker, it.value());
            const bool inBox = boxText().contains(marker);
            // Refused, it is that question's refusal once a failure names it, or its chat shows it failed
            // with Try again; a chat the user is away from shows it when they come back.
            const bool said = saidNaming(marker, 0) || failedKept(marker) || failureShown.contains(marker);
            const auto origin = origins.find(marker);
            const bool itsChatShown = origin != origins.end() && sameThing(origin->box, shown);
            if (!stored.contains(marker) && refused && !said && !inBox && !cut && !itsChatShown)
                failedAway.insert(marker);
            else if (!stored.contains(marker) && !(refused && said) && !inBox && !cut &&
                     firstTime("question lost", marker))
                breakFound(
                    "question lost",
                    marker + " was sent and is stored nowhere" +
                        (refused ? QStringLiteral(", and its chat, shown, does not show it failed with Try "
                                                  "again, nor did a failure name it")
                                 : QString()));
            it = sentAt.erase(it);
        }
        // A refused question failed while the user was away from its chat: back there, it shows it failed.
        for (auto it = failedAway.begin(); it != failedAway.end();) {
            const auto origin = origins.find(*it);
            if (stored.contains(*it) || saidNaming(*it, 0) || givenUp.contains(*it)) {
                it = failedAway.erase(it);
                continue;
            }
            if (origin == origins.end() || !sameThing(origin->box, shown)) {
                ++it;
                continue;
            }
            if (!failedKept(*it) && !boxText().contains(*it) && firstTime("question lost", *it))
                breakFound("question lost", *it + " was refused while the user was away from " + origin->box +
                                                ", and back there it shows neither failed with Try again nor "
                                                "in the box, and no failure named it");
            it = failedAway.erase(it);
        }
        // A question runs until its answer ends, it fails, or the user stops it.
        if (stopShown() && firstTime("question never ends", shown))
            breakFound("question never ends", shown + " still shows Stop once every request has ended");
        // One Return in the add row, one task at most.
        for (auto it = addedTasks.cbegin(); it != addedTasks.cend(); ++it) {
            const int count = tasksTitled(it.key());
            if (count > 1 && firstTime("added twice", it.key()))
                breakFound("added twice",
                           "the task \"" + it.key() + "\" is stored " + QString::number(count) + " times");
            const bool refused = refusedWrite(QStringLiteral("/api/tasks"), it.key(), it->at);
            if (count == 0 && !(refused && saidNaming(it.key(), it->said)) &&
                firstTime("task lost", it.key()))
                breakFound("task lost",
                           "added \"" + it.key() + "\" as a task; the service holds no such task" +
                               (refused ? QStringLiteral(", and its refusal was said without its title")
                                        : QString()));
        }
        for (auto it = addedPeople.cbegin(); it != addedPeople.cend(); ++it) {
            const int count = peopleNamed(it.key());
            if (count > 1 && firstTime("added twice", it.key()))
                breakFound("added twice", "\"" + it.key() + "\" is stored " + QString::number(count) +
                                              " times among people");
            const bool refused = refusedWrite(QStringLiteral("/api/people"), it.key(), it->at);
            if (count == 0 && !(refused && (saidNaming(it.key(), it->said) || personFormShows(it.key()))) &&
                firstTime("person lost", it.key()))
                breakFound("person lost",
                           "added \"" + it.key() + "\"; the service holds no such person" +
                               (refused ? QStringLiteral(", and its refusal was said without the name")
                                        : QString()));
        }
        // One press of Keep, one entry at most.
        const int entriesMade = entryCount() - entriesAtStart;
        if (entriesMade > keepPresses && firstTime("kept twice", QString::number(entriesMade)))
            breakFound("kept twice", QStringLiteral("%1 presses of Keep in the Brain made %2 entries")
                                         .arg(keepPresses)
                                         .arg(entriesMade));
        // A chat renamed holds its new title at the service, unless refused, and the sidebar shows what the
        // service holds.
        for (auto it = renames.begin(); it != renames.end(); it = renames.erase(it)) {
            const std::string id = it.key().toStdString();
            const QString held =
                QString::fromStdString(query("SELECT title FROM chats WHERE id = '" + id + "'"));
            // A chat the user deleted since holds no title: its delete is checked on its own.
            if (held == QLatin1String("<none>") && deletedChats.contains(it.key()))
                continue;
            // Only that rename's own refusal excuses it, said naming the title typed.
            const bool refused = refusedWrite(QStringLiteral("/api/chats/") + it.key(), it->title, it->at);
            if (held != it->title && !refused)
                breakFound("rename lost",
                           "renamed " + it.key() + " to \"" + it->title + "\"; stored \"" + held + "\"");
            if (held != it->title && refused && !saidNaming(it->title, it->said) &&
                firstTime("refusal unsaid", it->title))
                breakFound("refusal unsaid", "renaming " + it.key() + " to \"" + it->title +
                                                 "\" was refused and no failure said named it");
            for (const ChatSummary& chat : rail()->recentList()->chats())
                if (chat.id == it.key() && chat.title != held && firstTime("sidebar title", it->title))
                    breakFound("sidebar title", "the sidebar shows " + it.key() + " as \"" + chat.title +
                                                    "\"; the service holds \"" + held + "\"");
        }
        // A title or summary typed and left is stored, unless refused. Keyed "<field> <entry>".
        for (auto it = titles.begin(); it != titles.end();) {
            const QString field = it.key().section(QLatin1Char(' '), 0, 0);
            const QString id = it.key().section(QLatin1Char(' '), 1);
            if (lastPick == QStringLiteral("entry:") + id && !titlesLeft.contains(id)) {
                ++it;
                continue;
            }
            const QString held = heldPart(field, id);
            // Its save's failure said, naming the part and the entry.
            const auto failureSaid = [&] {
                const QString part = QString(field).replace(QLatin1Char('_'), QLatin1Char(' '));
                for (qsizetype i = titleSaid.value(it.key()); i < saidAll.size(); ++i)
                    if (saidAll[i].startsWith(QStringLiteral("The ") + part + QStringLiteral(" of ")) &&
                        saidAll[i].contains(entryTitles.value(id)))
                        return true;
                return false;
            };
            // A title or summary is stored as typed; an analysis or a point is cleaned up around its words.
            const bool whole = field == QLatin1String("title") || field == QLatin1String("summary");
            const bool kept = whole ? held == it.value() : held.contains(titleMarkers.value(it.key()));
            // Only the refusal of a save that carried these words excuses them, once said.
            if (!kept && !(refusedWrite(QStringLiteral("/api/brain/") + id, titleMarkers.value(it.key()),
                                        titleAt.value(it.key())) &&
                           failureSaid()))
                breakFound(field.toStdString() + " lost",
                           "typed \"" + it.value() + "\" into the " + field + " of " + id + "; stored \"" +
                               held + "\"" + (quits > titleQuits.value(it.key()) ? " (quit since)" : ""));
            it = titles.erase(it);
        }
        titlesLeft.clear();
        checkCards();
        checkMade();
        checkSettingsHeld();
    }

    // What the service holds of a part of entry `id`: a text, or a list's items one a line.
    QString heldPart(const QString& field, const QString& id) {
        if (field == QLatin1String("title") || field == QLatin1String("summary"))
            return QString::fromStdString(
                query("SELECT " + field.toStdString() + " FROM brain WHERE id = '" + id.toStdString() + "'"));
        const QJsonValue value =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(
                    query("SELECT fields FROM brain_entries WHERE memory_id = '" + id.toStdString() + "'")))
                .object()
                .value(field);
        // A point's owner is typed in a field of its own beside its words (Tab goes there).
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << (item.isString() ? item.toString()
                                      : QStringList{item.toObject().value("task").toString(),
                                                    item.toObject().value("owner").toString()}
                                            .join(QLatin1Char(' '))
                                            .trimmed());
        return value.isString() ? value.toString() : items.join(QLatin1Char('\n'));
    }

    // The keys are on a stop that a reader hears as `control` (its role and name, unavailable), laid over
    // its place beside it: where they wait while the control is busy with its press.
    static bool standsInPlaceOf(QWidget* focus, QWidget* control) {
        if (!focus || !control || focus == control || !focus->parentWidget() ||
            !focus->parentWidget()->isAncestorOf(control))
            return false;
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(focus);
        QAccessibleInterface* its = QAccessible::queryAccessibleInterface(control);
        return heard && its && heard->role() == its->role() &&
               heard->text(QAccessible::Name) == its->text(QAccessible::Name) && heard->state().disabled &&
               heard->rect().intersects(its->rect());
    }

    // After a press the keys are on the pressed control, or in the place or the question it opened: never on
    // a neighbour that acts. For a press in a popup that has gone, `pressed` is where the popup opened.
    // `outcome` gives what the press leads to (the chat a pick shows, the screen a Save stays on).
    void checkKeysAfterPress(QWidget* shown, const QString& press,
                             const std::function<QList<QWidget*>()>& outcome = {}) {
        // A press may take its control away (an answer rebuilt).
        const QPointer<QWidget> pressed(shown);
        QTest::qWait(300);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !window->isActiveWindow() || !mainView())
            return;
        const auto within = [&](QWidget* outer) {
            return outer && (outer == focus || outer->isAncestorOf(focus));
        };
        // The pressed control, disabled for its press, holds them by the stop laid in its place. A dialog on
        // top that was not there as the step began is what the press opened (a question before it acts,
        // "Think harder?").
        QWidget* dialog = topDialog();
        const QList<QWidget*> led = outcome ? outcome() : QList<QWidget*>();
        if (within(pressed) || standsInPlaceOf(focus, pressed) ||
            std::any_of(led.begin(), led.end(), within) || !question().isEmpty() ||
            !window->isAncestorOf(focus) || (dialog && dialog != dialogAtStep && within(dialog)))
            return;
        if (firstTime("keys on a neighbour", press))
            breakFound("keys on a neighbour", "after " + press + " the keys are on " +
                                                  QString::fromLatin1(focus->metaObject()->className()) +
                                                  " \"" + focus->accessibleName() + "\"");
    }

    // What a pick leads to: the chat screen shown, its box and thread.
    std::function<QList<QWidget*>()> chatShown() {
        return [this] { return QList<QWidget*>{chatScreen()}; };
    }
    // What a press on an answer or a card leads to: the thread it is in, or the box below it.
    std::function<QList<QWidget*>()> threadShown() {
        return [this] {
            ChatScreen* screen = chatScreen();
            return screen ? QList<QWidget*>{screen->thread(), screen->composer()} : QList<QWidget*>();
        };
    }

    // Every danger toast follows a refusal the service drew a moment before: nothing that did not fail is
    // said to have failed.
    void checkSaid() {
        for (const Said& toast : said) {
            // Within a while, or since the step before this one began (signing in again is long): the
            // refusals drawn by the toast's time outnumber those drawn before then.
            const qint64 from = std::min(toast.at - saidWithinMs, previousStepAt);
            int before = 0;
            for (const auto& sample : refusalTimes)
                if (sample.first < from)
                    before = sample.second;
            const QString& text = toast.text;
            // A Return held for a loading chat, set aside by the user's next pick: said so, and no failure.
            const bool setAside = !heldSends.isEmpty() && text.startsWith(QStringLiteral("Your question")) &&
                                  text.contains(QStringLiteral("was not sent. Its words are kept"));
            if (toast.refusals <= before && !setAside && firstTime("said falsely", text))
                breakFound("said falsely", "\"" + text + "\" said with no refusal in the " +
                                               QString::number(saidWithinMs / 1000) + " s before");
            // A failure naming words the user typed is that very write's: it was refused. Held words set
            // aside are named without a refusal; whether they came back is checked with the boxes.
            for (const QString& marker : setAside ? QStringList() : markersIn(text))
                if (!refusedWrite(QStringLiteral("/api/"), marker, toast.at - saidWithinMs) &&
                    !renameOfDeleted(text, marker) && firstTime("said falsely", marker))
                    breakFound("said falsely",
                               "\"" + text + "\" names " + marker + ", whose write was not refused");
        }
        said.clear();
    }

    // A rename still on its way when the user deleted its chat meets no chat: "Not found" is true, and the
    // user was told nothing else about a chat they chose to be rid of.
    bool renameOfDeleted(const QString& text, const QString& marker) const {
        if (!text.contains(QStringLiteral("Not found")))
            return false;
        for (auto it = renamedTitles.cbegin(); it != renamedTitles.cend(); ++it)
            if (deletedChats.contains(it.key()) && it.value().contains(marker))
                return true;
        return false;
    }

    // The event loop held no longer than the bound in the step just played.
    void checkHold() {
        const auto [longest, where] = hold.take();
        if (longest > holdBoundMs)
            breakFound("event loop held",
                       QStringLiteral("%1 ms of processor time in one stretch during %2 (bound %3 ms)")
                           .arg(longest)
                           .arg(where)
                           .arg(holdBoundMs));
    }

    int refusalsOf(const QString& pathStart) const {
        int count = 0;
        for (const auto& refusal : service->faults().drawnRefusals())
            if (QString::fromStdString(refusal.path).startsWith(pathStart))
                ++count;
        return count;
    }
    bool refusedSince(const QString& pathStart, int before) const { return refusalsOf(pathStart) > before; }

    // A write under `pathStart` (of `method` when given) sent since `since` (on `clock`) was refused or its
    // connection dropped. The stand-in refuses before it reads a body, so which write it was is told by its
    // path and time, and by the failure said naming `carried`, the thing it carried: each excuse asks for
    // both.
    bool refusedWrite(const QString& pathStart, const QString& carried, qint64 since,
                      const char* method = nullptr) const {
        Q_UNUSED(carried);
        const auto drawn = service->faults().drawnRefusals();
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (drawn[i].method == "GET" || (method && drawn[i].method != method) ||
                !QString::fromStdString(drawn[i].path).startsWith(pathStart))
                continue;
            // When the walk first saw it drawn (it looks every 100 ms).
            qint64 at = clock.elapsed();
            for (const auto& sample : refusalTimes)
                if (sample.second > int(i)) {
                    at = sample.first;
                    break;
                }
            if (at + 150 >= since)
                return true;
        }
        return false;
    }
    // Where the record stands as the user does something: the toasts said so far, and when.
    struct Mark {
        int said = 0;
        qint64 at = 0;
    };
    Mark mark() const { return {int(saidAll.size()), clock.elapsed()}; }
    // A danger toast said since the `from`th names `thing`: a failure the user can tell apart.
    bool saidNaming(const QString& thing, qsizetype from) const {
        for (qsizetype i = from; i < saidAll.size(); ++i)
            if (!thing.isEmpty() && saidAll[i].contains(thing))
                return true;
        return false;
    }

    // ---- The user's hands ---------------------------------------------------------------------------------

    void type(const QString& text, QWindow* into = nullptr) {
        for (const QChar letter : text) {
            hold.cut();
            QTest::keyClick(into ? into : keys, letter.toLatin1());
        }
    }
    QString nextMarker() { return QStringLiteral("w%1x").arg(++markerCount); }

    // Until no reply is awaited for a while (bounded: a stalled one is the check's to find).
    void settle() {
        QElapsedTimer quiet;
        quiet.start();
        spinUntil(
            [&] {
                ChatScreen* screen = chatScreen();
                if (awaitingReply() || service->faults().waiting() > 0 || stopOn(screen))
                    quiet.restart();
                return quiet.elapsed() > 400;
            },
            15000);
        QTest::qWait(150);
    }

    // Leave answered: what the question guarded is the user's to lose, and only that: fields still being
    // typed in as it was asked. A title left, a name saved or a person added went to the service before and
    // stays the record's.
    void forgetTyped() {
        EntryPage* page = shownScreen<EntryPage>();
        const QString onEntry = page && page->model() ? page->model()->id() : QString();
        for (auto it = titles.begin(); it != titles.end();)
            if (it.key().section(QLatin1Char(' '), 1) == onEntry && !titlesLeft.contains(onEntry))
                it = titles.erase(it);
            else
                ++it;
        // Added, or no longer in its form, the record follows it on.
        forgetUnsent();
    }

    // The fields no way out saves, being typed in and not sent: a name not saved, a task not added, the open
    // Add someone form, an edit left open (titles are left, and saved, by every way out). Read after a quit
    // too, the window's content gone with it.
    void forgetUnsent() {
        if (!nameSaved)
            typedName.clear();
        typedTask.clear();
        if (personFormHolds(typedPerson) && !addedPeople.contains(typedPerson))
            typedPerson.clear();
        heldEdit.clear();
    }

    // A question on top is answered as a user would, either way; true when they chose to keep editing.
    bool answerQuestion(std::mt19937_64& rng) {
        if (question().isEmpty())
            return false;
        const bool lose = rng() % 2;
        std::cout << "  asked \"" << question().toStdString() << "\": " << (lose ? "lose" : "keep")
                  << std::endl;
        if (lose) {
            // What the question guards is read as it is asked: Leave closes the forms waiting under it.
            forgetUnsent();
            click(questionButton(true));
            forgetTyped();
        } else {
            QTest::keyClick(keys, Qt::Key_Escape);
        }
        spinUntil([&] { return question().isEmpty(); }, 3000);
        return !lose;
    }

    // The options of the sidebar's row at `at`, opened by a right-click through the window as a user does.
    QMenu* rowMenu(const QRectF& at) {
        RecentList* list = rail()->recentList();
        hold.cut();
        QTest::mouseClick(keys, Qt::RightButton, {},
                          keys->mapFromGlobal(list->mapToGlobal(at.center().toPoint())));
        return openedMenu(3000);
    }

    // A chat of the sidebar drawn at random, and where its row is; no place when there is none.
    std::pair<ChatSummary, std::optional<QRectF>> sidebarChat(std::mt19937_64& rng) const {
        RecentList* list = rail()->recentList();
        const QList<ChatSummary> chats = list->chats();
        if (chats.isEmpty())
            return {};
        const ChatSummary chosen = chats.at(int(rng() % chats.size()));
        return {chosen, list->rowRect(chosen.id)};
    }

    // A chat from the sidebar, with a click or a double click where a click would do.
    void pickChat(std::mt19937_64& rng, bool twice = false) {
        RecentList* list = rail()->recentList();
        const auto [chosen, at] = sidebarChat(rng);
        if (!at)
            return;
        std::cout << "  pick " << chosen.id.toStdString() << (twice ? " (double click)" : "") << std::endl;
        // Through the window, as the window system hands clicks on: press and release, and for a double
        // click the second press made a double click by Qt.
        const QPoint point = keys->mapFromGlobal(list->mapToGlobal(at->center().toPoint()));
        // What the pointer is on as the user clicks: a cover over the row (the palette's scrim, a toast)
        // takes the click, and the second press of a double click on the row that came under it after the
        // first picks nothing either.
        QWidget* under = window->childAt(point);
        const bool onRow = under && (under == list || list->isAncestorOf(under));
        ++pickActions;
        if (twice)
            QTest::mouseDClick(keys, Qt::LeftButton, {}, point);
        else
            QTest::mouseClick(keys, Qt::LeftButton, {}, point);
        if (!onRow) {
            std::cout << "  the click fell on " << (under ? under->metaObject()->className() : "nothing")
                      << ", over the row" << std::endl;
            return;
        }
        lastPick = QStringLiteral("chat:") + chosen.id;
        knownAtPick = knownChats;
        listedIn.insert(lastPick, spaceShown());
        checkKeysAfterPress(list, twice ? "a double click on a chat" : "a click on a chat", chatShown());
    }

    // A chat of the space shown, opened by a link as a second launch hands it over.
    bool pickByLink(std::mt19937_64& rng) {
        const QList<ChatSummary> chats = model().recents();
        if (chats.isEmpty())
            return false;
        const QString id = chats.at(int(rng() % chats.size())).id;
        std::cout << "  link to " << id.toStdString() << std::endl;
        ++pickActions;
        app->receiveLink("tesquaar://chat?id=" + id);
        lastPick = QStringLiteral("chat:") + id;
        knownAtPick = knownChats;
        listedIn.insert(lastPick, spaceShown());
        return true;
    }

    // The window's close, answered if it asks; then a link brings the window back.
    void closeAndLink(std::mt19937_64& rng) {
        keys->close();
        spinUntil([&] { return !window->isVisible() || !question().isEmpty(); }, 3000);
        if (!question().isEmpty()) {
            answerQuestion(rng);
            spinUntil([&] { return !window->isVisible(); }, 3000);
        }
        std::cout << "  window " << (window->isVisible() ? "still shown" : "closed") << std::endl;
        if (!pickByLink(rng))
            app->openMain();
        spinUntil([&] { return window->isVisible() && mainView(); }, 5000);
        activate();
    }

    // Sign out from the account menu, answering as the user would if asked; then sign in again through the
    // browser, the service answering at once meanwhile (signing in is not what the walk plays).
    void signOutAndIn(std::mt19937_64& rng) {
        // The account menu, the palette's row or the tray's.
        const int way = int(rng() % 3);
        const char* from = way == 0 ? "the account menu" : way == 1 ? "the palette" : "the tray";
        std::cout << "  sign out from " << from << std::endl;
        if (way == 0) {
            click(rail()->accountRow());
            QMenu* menu = openedMenu(3000);
            if (!menu)
                return;
            nolvar::test::pick(menu, QStringLiteral("Sign out"));
        } else if (way == 1) {
            if (!openPalette()) {
                std::cout << "  the palette did not open" << std::endl;
                return;
            }
            // The commands are listed for what is typed, as a user finds them.
            SearchPalette* palette = window->root()->paletteLayer()->palette();
            const auto signOutRow = [&] {
                for (const SearchPalette::Item& item : palette->items())
                    if (item.label == QLatin1String("Sign out"))
                        return item.id;
                return QString();
            };
            type(QStringLiteral("sign out"));
            spinUntil([&] { return !signOutRow().isEmpty(); }, 3000);
            const QString id = signOutRow();
            // Not found: the user closes the palette, which would cover the window's next clicks.
            if (id.isEmpty())
                QTest::keyClick(keys, Qt::Key_Escape);
            if (id.isEmpty() || !litInPalette(id)) {
                std::cout << "  no Sign out in the palette" << std::endl;
                return;
            }
            QTest::keyClick(keys, Qt::Key_Return);
        } else {
            QMenu* tray = app->tray().menu();
            tray->popup(QPoint(200, 200));
            nolvar::test::pick(tray, QStringLiteral("Sign out"));
        }
        const int saidBefore = int(saidAll.size());
        const auto signedOut = [&] {
            return window->root()->signInScreen() && window->root()->signInScreen()->isVisible();
        };
        spinUntil([&] { return signedOut() || !question().isEmpty(); }, 30000);
        bool kept = false;
        if (!question().isEmpty()) {
            kept = answerQuestion(rng);
            spinUntil([&] { return signedOut(); }, 30000);
        }
        if (!signedOut()) {
            std::cout << "  still signed in" << std::endl;
            // Kept editing, or a change it waited for failed and said so: the user is still in.
            if (!kept && saidAll.size() == saidBefore &&
                firstTime("sign-out never ends", QString::number(stepIndex)))
                breakFound("sign-out never ends",
                           QStringLiteral("30 s after Sign out the window is still signed in, "
                                          "nothing asked and no failure said"));
            return;
        }
        std::cout << "  signed out" << std::endl;
        // Words left in chat boxes are kept for the account and go with it; a Return held for a loading
        // chat had not sent them.
        drafts.clear();
        heldSends.clear();
        SignInScreen* screen = nullptr;
        if (!spinUntil(
                [&] {
                    screen = window->root()->signInScreen();
                    return screen && screen->isVisible();
                },
                5000)) {
            ADD_FAILURE() << "no sign-in screen after signing out";
            return;
        }
        service->faults().setRandom(std::nullopt);
        browser.opened.clear();
        click(screen->signInButton());
        if (spinUntil([&] { return !browser.opened.isEmpty(); }, 5000)) {
            const std::string back = followDoor(service->port(), browser.opened.last());
            // The browser's wait is no hold of the app's.
            hold.rest();
            if (!back.empty())
                app->receiveLink(QString::fromStdString(back));
        }
        const bool in = spinUntil(
            [&] {
                return model().phase() == AppModel::Phase::signedIn && mainView() && mainView()->isVisible();
            },
            15000);
        waitStill(window);
        service->faults().setRandom(faults);
        if (!in) {
            ADD_FAILURE() << "seed " << seed << ", step " << stepIndex << ": not signed in again";
            return;
        }
        activate();
        std::cout << "  signed in again" << std::endl;
        lastPick = shownPick();
        knownAtPick = knownChats;
    }

    // Opens the palette with its shortcut; false when it did not open.
    bool openPalette() {
        SearchPaletteLayer* layer = window->root()->paletteLayer();
        QTest::keyClick(keys, Qt::Key_K, Qt::ControlModifier);
        return spinUntil([&] { return layer->isOpen(); }, 3000);
    }
    // Lights the palette's row `row` with the arrow keys; false (the palette closed) when it cannot.
    bool litInPalette(const QString& id) {
        SearchPalette* palette = window->root()->paletteLayer()->palette();
        // The row the user reads: it may move while they arrow to it (a chat named, rows for the one shown).
        const auto at = [&] {
            const QList<SearchPalette::Item> items = palette->items();
            for (int i = 0; i < items.size(); ++i)
                if (items[i].id == id)
                    return i;
            return -1;
        };
        for (int guard = 0; at() >= 0 && palette->lit() != at() && guard < 60; ++guard) {
            hold.cut();
            QTest::keyClick(keys, palette->lit() < at() ? Qt::Key_Down : Qt::Key_Up);
        }
        hold.cut();
        if (at() >= 0 && palette->lit() == at())
            return true;
        QTest::keyClick(keys, Qt::Key_Escape);
        return false;
    }

    void pickFromPalette(std::mt19937_64& rng) {
        // The palette gives the keys back where it found them.
        const QPointer<QWidget> opener = QApplication::focusWidget();
        if (!openPalette())
            return;
        SearchPalette* palette = window->root()->paletteLayer()->palette();
        QList<int> chats;
        QStringList ids;
        const QList<SearchPalette::Item> items = palette->items();
        for (int i = 0; i < items.size(); ++i)
            for (const ChatSummary& chat : model().recents())
                if (items[i].id == QStringLiteral("chat") + chat.id) {
                    chats.append(i);
                    ids.append(chat.id);
                }
        if (chats.isEmpty()) {
            QTest::keyClick(keys, Qt::Key_Escape);
            return;
        }
        const int chosen = int(rng() % chats.size());
        if (!litInPalette(items[chats[chosen]].id))
            return;
        std::cout << "  palette " << ids[chosen].toStdString() << ", from "
                  << (opener ? opener->metaObject()->className() : "nowhere") << " \""
                  << (opener ? opener->accessibleName().toStdString() : std::string()) << "\"" << std::endl;
        ++pickActions;
        QTest::keyClick(keys, Qt::Key_Return);
        lastPick = QStringLiteral("chat:") + ids[chosen];
        knownAtPick = knownChats;
        listedIn.insert(lastPick, spaceShown());
        checkKeysAfterPress(opener, "a chat picked in the palette", chatShown());
    }

    void newChat() {
        click(rail()->newChatRow());
        lastPick = newBoxOf(spaceShown());
        knownAtPick = knownChats;
        checkKeysAfterPress(rail()->newChatRow(), "New chat", chatShown());
    }

    // Words typed at the end of the field that has the keys, remembered with the box the screen shows as
    // they are typed.
    QString typeMarkerAtEnd(const QString& before = QString()) {
        QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
        const QString marker = nextMarker();
        type(QStringLiteral(" ") + before + marker);
        origins.insert(marker, {shownPick(), spaceOf(shownPick())});
        return marker;
    }

    // `before` goes ahead of the marker: a word that makes the answer a card.
    void typeInBox(const QString& before = QString()) {
        ChatScreen* screen = chatScreen();
        if (!screen || !screen->composer() || !question().isEmpty())
            return;
        MessageField* field = screen->composer()->messageField();
        if (!readyToClick(field))
            return;
        click(field);
        spinUntil([&] { return field->hasFocus() || !field->isVisible(); }, 2000);
        if (!field->isVisible() || !field->hasFocus())
            return;
        const QString marker = typeMarkerAtEnd(before);
        const QString box = origins.value(marker).box;
        drafts[box].append(marker);
        std::cout << "  typed " << marker.toStdString() << " into " << box.toStdString() << std::endl;
    }

    void returnInBox() {
        ChatScreen* screen = chatScreen();
        if (!screen || !screen->composer() || !question().isEmpty())
            return;
        MessageField* field = screen->composer()->messageField();
        if (!field->hasFocus() && readyToClick(field))
            click(field);
        if (!spinUntil([&] { return field->hasFocus(); }, 2000))
            return;
        const QStringList inBox = markersIn(boxText());
        const QString box = shownPick();
        // Counted before the press: the stand-in draws a refusal as the request arrives, which may be before
        // the box empties.
        const qint64 pressedAt = clock.elapsed();
        const QPointer<ChatScreen> on(screen);
        const bool loading = loadingShown(screen);
        QTest::keyClick(keys, Qt::Key_Return);
        auto more = extraDraws(1);
        pressAgain(more, [&] { QTest::keyClick(keys, Qt::Key_Return); });
        // Sent when they leave the box; a box that keeps them (an answer still coming) sent nothing, nor did
        // one the screen went away from meanwhile (a pick that failed to load keeps them as its draft).
        const bool left = spinUntil(
                              [&] {
                                  const QString now = boxText();
                                  return std::none_of(inBox.begin(), inBox.end(),
                                                      [&](const QString& m) { return now.contains(m); });
                              },
                              1500) &&
                          belongsTo(box, shownPick());
        // A Return pressed while the chat loads is held until it has: the words leave the box, and the thread
        // does not show them yet. They are the box's until the thread shows them sent.
        const QString drawn = threadText();
        const bool held =
            left && loading && on &&
            std::none_of(inBox.begin(), inBox.end(), [&](const QString& m) { return drawn.contains(m); });
        const QStringList sent = left && !held ? inBox : QStringList();
        if ((!left && loadingShown(on)) || held)
            heldSends.insert(box, pressedAt);
        std::cout << "  return "
                  << (held   ? "held "
                      : left ? "sent "
                             : "kept ")
                  << inBox.join(' ').toStdString() << std::endl;
        for (const QString& marker : sent)
            sentAt.insert(marker, pressedAt);
        if (!sent.isEmpty() && box.startsWith(QStringLiteral("new:"))) {
            sentFrom.insert(box);
            // A chat has its id from its first question's send: the chat this pick made, and no other.
            const QString made = shownPick();
            if (made.startsWith(QStringLiteral("chat:")) && !bound.contains(box))
                bound.insert(box, made.mid(5));
        }
        // Sent: no longer the box's to keep.
        for (auto it = drafts.begin(); it != drafts.end(); ++it)
            for (const QString& marker : sent)
                it.value().removeAll(marker);
        // Now and then Stop at once, before the first word of the answer comes: the question stays in its
        // chat, and what is typed next is that chat's.
        if (!sent.isEmpty() && more() % 5 == 0 && on && chatScreen() == on &&
            spinUntil([&] { return !on || stopShown(); }, 1000) && on) {
            std::cout << "  Stop at once" << std::endl;
            for (const QString& marker : sent)
                stopped.insert(marker);
            CircleButton* stop = on->composer()->sendButton();
            click(stop);
            if (!spinUntil([&] { return !on || chatScreen() != on || !stopShown(); }, 5000) &&
                firstTime("Stop stops nothing", QString::number(stepIndex)))
                breakFound("Stop stops nothing",
                           QStringLiteral("the box still shows Stop 5 s after it was pressed "
                                          "before the answer's first word"));
        }
    }

    void switchSpace(std::mt19937_64& rng) {
        const QString target =
            spaceShown() == QLatin1String("team-studio") ? personal : QStringLiteral("team-studio");
        QString name;
        for (const auto& space : model().me()->workspaces)
            if (space.id == target)
                name = space.name;
        click(rail()->workspaceSwitch());
        QMenu* menu = openedMenu(3000);
        if (!menu)
            return;
        nolvar::test::pick(menu, name);
        spinUntil([&] { return spaceShown() == target || !question().isEmpty(); }, 8000);
        // Asked first: kept editing, the switch does not happen; left, it lands only now.
        if (!question().isEmpty()) {
            if (answerQuestion(rng)) {
                std::cout << "  still in " << spaceShown().toStdString() << ", editing" << std::endl;
                return;
            }
            spinUntil([&] { return spaceShown() == target; }, 8000);
        }
        // Where the switch lands is the user's pick now.
        spinUntil([&] { return chatScreen() != nullptr; }, 3000);
        lastPick = shownPick();
        knownAtPick = knownChats;
        std::cout << "  now in " << spaceShown().toStdString() << " on " << lastPick.toStdString()
                  << std::endl;
    }

    // The Brain, an entry, and words typed at the end of its title or its summary.
    void typeInEntry(std::mt19937_64& rng, const QString& field) {
        if (spaceShown() != personal)
            return;
        openFromSidebar(QStringLiteral("Brain"));
        const QString id = entries.at(int(rng() % entries.size()));
        app->receiveLink("tesquaar://entry?id=" + id);
        lastPick = QStringLiteral("entry:") + id;
        QPointer<EntryPage> page;
        const auto text = [&]() -> FreeText* {
            return !page                             ? nullptr
                   : field == QLatin1String("title") ? page->titleText()
                                                     : page->summaryText();
        };
        if (!spinUntil(
                [&] {
                    page = shownScreen<EntryPage>();
                    return page && page->model()->loaded() && text() && text()->isVisible();
                },
                8000))
            return;
        click(text()->display());
        if (!spinUntil([&] { return text() && text()->isEditing(); }, 3000) || !page)
            return;
        QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
        const QString marker = nextMarker();
        type(QStringLiteral(" ") + marker);
        // What the field shows is what the user means to keep.
        if (!text())
            return;
        recordTyped(field, id, text()->draft(), marker);
    }

    // Words typed into a part of entry `id`, as the field shows them: the service's to keep once left.
    void recordTyped(const QString& field, const QString& id, const QString& shown, const QString& marker) {
        const QString key = field + QLatin1Char(' ') + id;
        titles.insert(key, shown);
        titleMarkers.insert(key, marker);
        titlesLeft.remove(id);
        titleAt.insert(key, clock.elapsed());
        titleSaid.insert(key, int(saidAll.size()));
        titleQuits.insert(key, quits);
        std::cout << "  " << key.toStdString() << ": " << shown.toStdString() << std::endl;
    }

    // The key of the entry's text being typed in ("title", "summary", "analysis", "Decision/0", "Action
    // point/1"...): the field with the keys on the entry page; empty when none has them.
    QString editedKey() const {
        EntryPage* page = shownScreen<EntryPage>();
        QWidget* focus = QApplication::focusWidget();
        if (!page || !focus || !page->column()->isAncestorOf(focus) ||
            !(qobject_cast<QTextEdit*>(focus) || qobject_cast<QLineEdit*>(focus)))
            return {};
        return EditStop::keyAt(focus, page->column());
    }
    // The part of an entry a key names: what the service stores it as.
    static QString partOf(const QString& key) {
        if (key == QLatin1String("analysis"))
            return QStringLiteral("key_takeaways");
        if (key.startsWith(QLatin1String("Decision/")))
            return QStringLiteral("decisions");
        if (key.startsWith(QLatin1String("Action point/")))
            return QStringLiteral("action_items");
        return key;
    }

    // A click through the window at the middle of `widget`, scrolled into view first as the user would.
    bool clickThrough(QWidget* widget) {
        if (!widget || !readyToClick(widget))
            return false;
        const QPoint middle = widget->rect().center();
        if (!widget->visibleRegion().contains(middle))
            for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up)) {
                    area->ensureWidgetVisible(widget);
                    break;
                }
        QWidget* top = widget->window();
        if (!top->windowHandle() || !widget->visibleRegion().contains(middle))
            return false;
        hold.cut();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          top->mapFromGlobal(widget->mapToGlobal(middle)));
        return true;
    }

    // The Brain, an entry, and words typed at the end of a line of its analysis, a decision or an action
    // point; then left by Tab, by a click beside the blocks, or not (the next step leaves it).
    void typeInEntryPart(std::mt19937_64& rng) {
        if (spaceShown() != personal || !question().isEmpty())
            return;
        static const char* const kinds[] = {"analysis", "Decision/", "Action point/"};
        const QString wanted = QString::fromLatin1(kinds[rng() % 3]);
        const QString id = entries.at(int(rng() % entries.size()));
        const quint64 drawn = rng();
        const int how = int(rng() % 3);
        const auto editing = [&] { return editedKey().startsWith(wanted); };
        if (lastPick != QStringLiteral("entry:") + id || !editing()) {
            openFromSidebar(QStringLiteral("Brain"));
            app->receiveLink("tesquaar://entry?id=" + id);
            lastPick = QStringLiteral("entry:") + id;
        }
        QPointer<EntryPage> page;
        // What the user clicks to type there: a line of the analysis, or a point.
        const auto targets = [&] {
            QList<QWidget*> found;
            if (!page)
                return found;
            if (wanted == QLatin1String("analysis")) {
                if (auto* view = page->column()->findChild<AnalysisView*>())
                    for (RunLabel* line : view->findChildren<RunLabel*>())
                        if (line->isVisible() && !line->text().isEmpty())
                            found.append(line);
            } else if (PointsEditor* points =
                           wanted == QLatin1String("Decision/") ? page->decisions() : page->actionPoints()) {
                for (PointText* point : points->findChildren<PointText*>())
                    if (point->isVisible())
                        found.append(point);
            }
            return found;
        };
        const auto ready = [&] {
            page = shownScreen<EntryPage>();
            return page && page->model()->loaded() && page->model()->id() == id &&
                   (editing() || !targets().isEmpty());
        };
        // A page whose load failed says so; the user goes on elsewhere.
        spinUntil(
            [&] {
                return ready() || !question().isEmpty() ||
                       (page && page->failureButton() && page->failureButton()->isVisible());
            },
            8000);
        if (!ready() || !question().isEmpty()) {
            std::cout << "  the entry's " << wanted.toStdString() << " did not show" << std::endl;
            return;
        }
        if (!editing()) {
            const QList<QWidget*> shown = targets();
            if (!clickThrough(shown.at(int(drawn % shown.size()))) ||
                !spinUntil([&] { return editing() || !page; }, 3000) || !page) {
                std::cout << "  the entry's " << wanted.toStdString() << " did not open" << std::endl;
                return;
            }
        }
        QWidget* field = QApplication::focusWidget();
        QTest::keyClick(keys, Qt::Key_End,
                        qobject_cast<QLineEdit*>(field) ? Qt::NoModifier : Qt::ControlModifier);
        const QString marker = nextMarker();
        type(QStringLiteral(" ") + marker);
        if (!page || !editing())
            return;
        field = QApplication::focusWidget();
        const QString typed = qobject_cast<QTextEdit*>(field) ? qobject_cast<QTextEdit*>(field)->toPlainText()
                                                              : qobject_cast<QLineEdit*>(field)->text();
        recordTyped(partOf(editedKey()), id, typed, marker);
        std::cout << "  then "
                  << (how == 0   ? "Tab"
                      : how == 1 ? "a click beside the blocks"
                                 : "stays")
                  << std::endl;
        if (how == 0) {
            QTest::keyClick(keys, Qt::Key_Tab);
        } else if (how == 1 && page) {
            QWidget* top = page->window();
            hold.cut();
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                              top->mapFromGlobal(page->column()->mapToGlobal(QPoint(2, 2))));
        }
        if (how != 2 && spinUntil([&] { return !editing(); }, 1000))
            titlesLeft.insert(id);
    }

    // Settings' account tab: the name typed there before is still in its field, stored, or was let go when
    // asked; then a new name typed over it, and Save pressed or not.
    void typeName(std::mt19937_64& rng) {
        if (!question().isEmpty())
            return;
        app->receiveLink(QStringLiteral("tesquaar://settings?tab=account"));
        // The user's pick, whether a question stands in its way: answered Leave, it goes ahead.
        lastPick = QStringLiteral("place");
        QPointer<ProfileCard> card;
        if (!spinUntil(
                [&] {
                    auto* screen = shownScreen<SettingsScreen>();
                    auto* tab = screen ? qobject_cast<AccountTab*>(screen->tabView()) : nullptr;
                    card = tab ? tab->profileCard() : nullptr;
                    return (card && card->isVisible() && card->isLoaded()) || !question().isEmpty();
                },
                8000) ||
            !question().isEmpty())
            return;
        QPointer<QLineEdit> field = card->nameField()->editor();
        // Only the refusal of the save that carried it, said naming it, lets the name go.
        const auto refused = [&] {
            return nameSaved && refusedWrite(QStringLiteral("/api/me"), typedName, nameMark.at) &&
                   saidNaming(typedName, nameMark.said);
        };
        // A save still on its way is looked at once it has landed.
        if (!typedName.isEmpty())
            spinUntil([&] { return !field || field->text() == typedName || refused(); }, 8000);
        if (!field || !card)
            return;
        const QString held = storedName();
        if (!typedName.isEmpty() && field->text() != typedName && !refused() &&
            firstTime(held == typedName ? "name not shown" : "name lost", typedName))
            breakFound(held == typedName ? "name not shown" : "name lost",
                       "typed \"" + typedName + "\" as the name; the field shows \"" + field->text() +
                           "\", the service holds \"" + held + "\"");
        click(field);
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Ada ") + nextMarker());
        if (!card)
            return;
        typedName = field->text();
        nameMark = mark();
        const bool save = rng() % 2;
        nameSaved = save;
        std::cout << "  name \"" << typedName.toStdString() << "\"" << (save ? ", saved" : "") << std::endl;
        if (save) {
            const QPointer<MButton> button = card->saveButton();
            click(button);
            auto more = extraDraws(1);
            pressAgain(more, [&] { clickThroughWindow(button); });
            checkKeysAfterPress(button, "Save",
                                [this] { return QList<QWidget*>{shownScreen<SettingsScreen>()}; });
        }
    }
    QString storedName() {
        return QString::fromStdString(query("SELECT name FROM accounts WHERE id = 'local'"));
    }

    // Tasks: the title typed into the add row before is still there, stored, or was let go when asked; then
    // a new one typed over it, and added with Return or not.
    void typeTask(std::mt19937_64& rng, std::optional<bool> addIt = std::nullopt) {
        if (!question().isEmpty())
            return;
        app->receiveLink(QStringLiteral("tesquaar://tasks"));
        lastPick = QStringLiteral("place");
        QPointer<TasksScreen> screen;
        if (!spinUntil(
                [&] {
                    screen = shownScreen<TasksScreen>();
                    return (screen && screen->isVisible() && screen->isLoaded()) || !question().isEmpty();
                },
                8000) ||
            !question().isEmpty())
            return;
        QLineEdit* field = screen->addRow()->titleEdit();
        // Typed and not added: nothing was sent, so nothing refused excuses it.
        if (!typedTask.isEmpty() && field->text() != typedTask && tasksTitled(typedTask) == 0 &&
            firstTime("task lost", typedTask))
            breakFound("task lost", "typed \"" + typedTask + "\" as a task; the add row shows \"" +
                                        field->text() + "\", the service holds no such task");
        click(field);
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Call ") + nextMarker());
        if (!screen)
            return;
        typedTask = field->text();
        const bool drawnAdd = rng() % 2;
        const bool add = addIt.value_or(drawnAdd);
        std::cout << "  task \"" << typedTask.toStdString() << "\"" << (add ? ", added" : "") << std::endl;
        if (add) {
            const Mark pressed = mark();
            QTest::keyClick(keys, Qt::Key_Return);
            pressAgain(rng, [&] { QTest::keyClick(keys, Qt::Key_Return); });
            // Its add may still be under way when the user comes back: it is checked once all have ended.
            addedTasks.insert(std::exchange(typedTask, QString()), pressed);
        }
    }
    // People: the name typed into "Add someone" before is still in its open form, stored, or was let go
    // when asked; then the form opened if it is not, a name typed, and Add pressed, Escape, or left open.
    void addPerson(std::mt19937_64& rng) {
        if (!question().isEmpty())
            return;
        QPointer<PeopleScreen> screen = shownScreen<PeopleScreen>();
        // A form left open stays over the screen: the user goes on in it.
        if (!screen || !screen->form() || !screen->form()->isVisible()) {
            openFromSidebar(QStringLiteral("People"));
            lastPick = QStringLiteral("place");
        }
        if (!spinUntil(
                [&] {
                    screen = shownScreen<PeopleScreen>();
                    return (screen && screen->isVisible() && screen->isLoaded()) || !question().isEmpty();
                },
                8000) ||
            !question().isEmpty())
            return;
        const auto form = [&]() -> PersonForm* {
            PersonForm* open = screen ? screen->form() : nullptr;
            return open && open->isAdding() && open->isVisible() ? open : nullptr;
        };
        const auto nameField = [&]() -> QLineEdit* {
            return form() ? form()->field(QStringLiteral("Name"))->editor() : nullptr;
        };
        if (!typedPerson.isEmpty() && (!nameField() || nameField()->text() != typedPerson) &&
            peopleNamed(typedPerson) == 0 &&
            !(refusedWrite(QStringLiteral("/api/people"), typedPerson, personMark.at) &&
              saidNaming(typedPerson, personMark.said)) &&
            firstTime("person lost", typedPerson))
            breakFound("person lost",
                       "typed \"" + typedPerson + "\" into Add someone; the form " +
                           (nameField() ? "shows \"" + nameField()->text() + "\"" : "is gone") +
                           ", the service holds no such person");
        if (!nameField() && userDialogOpen()) {
            // Another dialog is on top: the user closes it first.
            QTest::keyClick(keys, Qt::Key_Escape);
            return;
        }
        if (!nameField()) {
            click(screen->addButton());
            // The dialog takes clicks once it has come in.
            if (!spinUntil(
                    [&] {
                        DialogHost* host = DialogHost::of(window->root());
                        return (nameField() && host && !host->entries().isEmpty() &&
                                QApplication::focusWidget() == nameField()) ||
                               !question().isEmpty();
                    },
                    3000) ||
                !nameField())
                return;
        }
        // A refused Add keeps its name in the form to try again: typed over, the user let it go.
        if (const auto kept = addedPeople.constFind(nameField()->text());
            kept != addedPeople.cend() && refusedWrite(QStringLiteral("/api/people"), kept.key(), kept->at))
            addedPeople.remove(nameField()->text());
        click(nameField());
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Bo ") + nextMarker());
        if (!nameField())
            return;
        typedPerson = nameField()->text();
        personMark = mark();
        const int how = int(rng() % 3);
        std::cout << "  person \"" << typedPerson.toStdString() << "\": "
                  << (how == 0   ? "Add"
                      : how == 1 ? "Escape"
                                 : "left open")
                  << std::endl;
        if (how == 0) {
            QPointer<MButton> add = form()->saveButton();
            click(add);
            pressAgain(rng, [&] { clickThroughWindow(add); });
            checkKeysAfterPress(add, "Add", [this] { return QList<QWidget*>{shownScreen<PeopleScreen>()}; });
            addedPeople.insert(typedPerson, personMark);
            // The form goes once the person is stored; refused, it stays with what was typed.
            spinUntil(
                [&] {
                    return !form() || refusedWrite(QStringLiteral("/api/people"), typedPerson, personMark.at);
                },
                8000);
            if (!form())
                typedPerson.clear();
        } else if (how == 1) {
            // Escape is the user's own choice to lose what the form holds.
            QTest::keyClick(keys, Qt::Key_Escape);
            spinUntil([&] { return !form() || !question().isEmpty(); }, 3000);
            if (!form())
                typedPerson.clear();
        }
    }
    // The People screen's Add someone form is open with `name` in it, kept to add again.
    bool personFormShows(const QString& name) const {
        PeopleScreen* screen = shownScreen<PeopleScreen>();
        PersonForm* form = screen ? screen->form() : nullptr;
        return form && form->isVisible() && form->isAdding() &&
               form->field(QStringLiteral("Name"))->editor()->text() == name;
    }
    // The Add someone form is open with `name` in it, shown or waiting under a question the window asks,
    // which hides it.
    bool personFormHolds(const QString& name) const {
        PeopleScreen* screen = shownScreen<PeopleScreen>();
        PersonForm* form = screen ? screen->form() : nullptr;
        return form && screen->dialog() && screen->dialog()->isPresented() && form->isAdding() &&
               form->field(QStringLiteral("Name"))->editor()->text() == name;
    }
    int peopleNamed(const QString& name) {
        const auto rows = service->database().query("SELECT COUNT(*) FROM people WHERE name = ?",
                                                    {service::Database::Value(name.toStdString())});
        return rows && !rows->empty() ? int(service::Database::integer(rows->front()[0])) : 0;
    }
    int tasksTitled(const QString& title) {
        const auto rows = service->database().query("SELECT COUNT(*) FROM tasks WHERE title = ?",
                                                    {service::Database::Value(title.toStdString())});
        return rows && !rows->empty() ? int(service::Database::integer(rows->front()[0])) : 0;
    }

    // A chat of the sidebar renamed in its dialog: words typed after its title, then Save (Return or the
    // button) or Cancel (Escape).
    void renameChat(std::mt19937_64& rng) {
        if (!question().isEmpty())
            return;
        const auto [chosen, at] = sidebarChat(rng);
        if (!at)
            return;
        QMenu* menu = rowMenu(*at);
        if (!menu)
            return;
        nolvar::test::pick(menu, QStringLiteral("Rename"));
        QPointer<RenameForm> form;
        if (!spinUntil([&] { return (form = rail()->renameForm()) && form->isVisible(); }, 3000))
            return;
        click(form->field()->editor());
        QTest::keyClick(keys, Qt::Key_End);
        const QString marker = nextMarker();
        type(QStringLiteral(" ") + marker);
        if (!form)
            return;
        const QString title = form->text().trimmed();
        // Refusals from here on are this rename's (or a later change's).
        const int refusals = refusalsOf(QStringLiteral("/api/chats/") + chosen.id);
        const Mark before = mark();
        const int how = int(rng() % 3);
        std::cout << "  rename " << chosen.id.toStdString() << " to \"" << title.toStdString() << "\": "
                  << (how == 0   ? "Return"
                      : how == 1 ? "Save"
                                 : "Escape")
                  << std::endl;
        if (how == 1) {
            const QPointer<MButton> save = form->saveButton();
            click(save);
            auto more = extraDraws(1);
            pressAgain(more, [&] { clickThroughWindow(save); });
        } else {
            QTest::keyClick(keys, how == 0 ? Qt::Key_Return : Qt::Key_Escape);
        }
        // The dialog's scrim goes with it.
        spinUntil(
            [&] {
                DialogHost* host = DialogHost::of(window->root());
                return (!form || !form->isVisible()) && (!host || host->entries().isEmpty());
            },
            3000);
        if (form && form->isVisible() && firstTime("dialog stays", marker))
            breakFound("dialog stays", "the Rename chat dialog is still open after " +
                                           QString::fromLatin1(how == 2 ? "Escape" : "Save"));
        if (how != 2) {
            renames.insert(chosen.id, {title, refusals, before.said, before.at});
            renamedTitles.insert(chosen.id, title);
        }
    }

    // A chat of the sidebar deleted from its right-click menu; now and then the chat shown while its question
    // runs. What was asked in it goes with it, at the user's word.
    void deleteChat(std::mt19937_64& rng) {
        if (!question().isEmpty() || userDialogOpen())
            return;
        RecentList* list = rail()->recentList();
        auto [chosen, at] = sidebarChat(rng);
        const QString shown = shownPick();
        if (rng() % 2 && stopShown() && shown.startsWith(QStringLiteral("chat:")))
            for (const ChatSummary& chat : list->chats())
                if (chat.id == shown.mid(5)) {
                    chosen = chat;
                    at = list->rowRect(chat.id);
                }
        if (!at)
            return;
        std::cout << "  delete " << chosen.id.toStdString()
                  << (stopShown() && shown == QStringLiteral("chat:") + chosen.id ? " while it asks" : "")
                  << std::endl;
        QMenu* menu = rowMenu(*at);
        if (!menu)
            return;
        const Mark pressed = mark();
        nolvar::test::pick(menu, QStringLiteral("Delete"));
        deletions.insert(chosen.id, pressed);
        deletedChats.insert(chosen.id);
        // The questions asked in it, its box and a Return held for it go with it.
        const QString box = QStringLiteral("chat:") + chosen.id;
        for (auto it = origins.cbegin(); it != origins.cend(); ++it)
            if (chatOfBox(it->box) == chosen.id) {
                stored.remove(it.key());
                givenUp.insert(it.key());
                sentAt.remove(it.key());
            }
        for (auto it = drafts.begin(); it != drafts.end(); ++it)
            if (sameThing(it.key(), box))
                it.value().clear();
        heldSends.remove(box);
    }

    // A chat deleted is gone from the service and the sidebar, unless that very delete was refused and said;
    // the screen that showed it went to a New chat.
    void checkDeleted() {
        for (auto it = deletions.begin(); it != deletions.end(); it = deletions.erase(it)) {
            const bool held =
                std::atoi(
                    query("SELECT COUNT(*) FROM chats WHERE id = '" + it.key().toStdString() + "'").c_str()) >
                0;
            const bool refused =
                refusedWrite(QStringLiteral("/api/chats/") + it.key(), it.key(), it->at, "DELETE");
            if (held && !refused && firstTime("delete lost", it.key()))
                breakFound("delete lost", "deleted " + it.key() + "; the service still holds it");
            if (held && refused && it->said == saidAll.size() && firstTime("refusal unsaid", it.key()))
                breakFound("refusal unsaid", "deleting " + it.key() + " was refused and nothing said so");
            if (!held)
                for (const ChatSummary& chat : rail()->recentList()->chats())
                    if (chat.id == it.key() && firstTime("sidebar title", it.key()))
                        breakFound("sidebar title", "the sidebar still lists " + it.key() + ", deleted");
            if (!held && lastPick == QStringLiteral("chat:") + it.key())
                lastPick = newBoxOf(spaceShown());
        }
    }

    // The button `label` of the newest answer of the chat shown that offers it, ready to press.
    IconButton* newestAnswerButton(const QString& label) const {
        ChatScreen* screen = chatScreen();
        IconButton* found = nullptr;
        int lowest = -1;
        for (AnswerView* answer : screen ? screen->findChildren<AnswerView*>() : QList<AnswerView*>()) {
            IconButton* each = answer->isVisible() ? answer->button(label) : nullptr;
            if (each && readyToClick(each) && each->mapTo(screen, QPoint()).y() > lowest) {
                found = each;
                lowest = each->mapTo(screen, QPoint()).y();
            }
        }
        return found;
    }

    int entryCount() {
        const auto rows = service->database().query("SELECT COUNT(*) FROM brain");
        return rows && !rows->empty() ? int(service::Database::integer(rows->front()[0])) : 0;
    }

    // A stream of draws of the step's own for what was added to the steps later (presses made again, a Stop
    // at once, typing during a Quit), so that the step's other choices stay those its seed always made.
    std::mt19937_64 extraDraws(quint64 salt) const {
        return std::mt19937_64(seed * 7919u + quint64(stepIndex) * 31u + salt);
    }

    // The press just made, made again once or twice more, up to 150 ms apart, now and then, as an impatient
    // user does: still one press, one record.
    void pressAgain(std::mt19937_64& rng, const std::function<void()>& press) {
        const int more = rng() % 4 == 0 ? 1 + int(rng() % 2) : 0;
        if (more > 0)
            std::cout << "  pressed " << more + 1 << " times" << std::endl;
        for (int i = 0; i < more; ++i) {
            QTest::qWait(int(rng() % 150));
            press();
        }
    }

    // A click through the window on the middle of `control`, wherever the window shows it, while it is shown
    // (busy or not: a user's second click does not wait for it to be ready).
    void clickThroughWindow(QWidget* control) {
        if (control && control->isVisible() && control->window()->windowHandle() == keys)
            QTest::mouseClick(keys, Qt::LeftButton, {},
                              keys->mapFromGlobal(control->mapToGlobal(control->rect().center())));
    }

    // Keep in the Brain, with a click or now and then a double click where a click would do: one entry.
    void keepAnswer(std::mt19937_64& rng) {
        const QPointer<IconButton> button = newestAnswerButton(QStringLiteral("Keep in the Brain"));
        if (!button || !question().isEmpty())
            return;
        const bool twice = rng() % 3 == 0;
        std::cout << "  Keep in the Brain" << (twice ? " (double click)" : "") << std::endl;
        const QPoint point = keys->mapFromGlobal(button->mapToGlobal(button->rect().center()));
        if (twice)
            QTest::mouseDClick(keys, Qt::LeftButton, {}, point);
        else
            QTest::mouseClick(keys, Qt::LeftButton, {}, point);
        auto more = extraDraws(1);
        pressAgain(more, [&] { clickThroughWindow(button); });
        ++keepPresses;
        checkKeysAfterPress(button, QStringLiteral("Keep in the Brain"), threadShown());
    }

    // Ask again, or Think harder and its first level, on the newest answer of the chat shown.
    void askAgain(std::mt19937_64& rng) {
        ChatScreen* screen = chatScreen();
        if (!screen || !question().isEmpty())
            return;
        const bool harder = rng() % 2;
        const QString label = harder ? QStringLiteral("Think harder") : QStringLiteral("Ask again");
        const QPointer<IconButton> button = newestAnswerButton(label);
        if (!button)
            return;
        std::cout << "  " << label.toStdString() << std::endl;
        // The questions shown after the pressed answer (one whose answer failed or has not come): the press
        // asks first, and going on removes them with the user's assent.
        QStringList later;
        {
            const int at = button->mapTo(screen, QPoint()).y();
            for (QuestionView* each : screen->findChildren<QuestionView*>())
                if (each->isVisible() && each->mapTo(screen, QPoint()).y() > at)
                    later += markersIn(questionTextOf(each));
        }
        // The levels open in a loop of their own: the first is picked from the keyboard there.
        if (harder)
            QTimer::singleShot(300, qApp, [] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    QTest::keyClick(menu, Qt::Key_Down);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
            });
        click(button);
        // With questions after the answer, the press asks first: the keys are in what it opened, and the user
        // answers either way.
        DialogHost* host = DialogHost::of(window->root());
        if (question().isEmpty() && spinUntil([&] { return userDialogOpen(); }, harder ? 1000 : 300)) {
            checkKeysAfterPress(host, label);
            const bool go = rng() % 2;
            std::cout << "  asked first: " << (go ? label.toStdString() : "Cancel") << std::endl;
            if (go) {
                for (const QString& marker : std::as_const(later)) {
                    stored.remove(marker);
                    givenUp.insert(marker);
                }
                if (!later.isEmpty())
                    std::cout << "  removes " << later.join(QLatin1Char(' ')).toStdString() << std::endl;
                click(questionButton(true));
            } else
                QTest::keyClick(keys, Qt::Key_Escape);
            spinUntil([&] { return !userDialogOpen(); }, 3000);
            return;
        }
        if (question().isEmpty())
            checkKeysAfterPress(button ? button.data() : static_cast<QWidget*>(screen), label, threadShown());
    }

    // The newest question of the chat shown edited in place: words added at its end, then Send, Cancel, or
    // the edit left open (it is then held: still open, or asked about before it goes).
    void editQuestion(std::mt19937_64& rng) {
        ChatScreen* screen = chatScreen();
        if (!screen || !question().isEmpty() || !heldEdit.isEmpty())
            return;
        QPointer<QuestionView> view;
        int lowest = -1;
        for (QuestionView* each : screen->findChildren<QuestionView*>())
            if (each->isVisible() && !each->isEditing() && each->mapTo(screen, QPoint()).y() > lowest) {
                view = each;
                lowest = each->mapTo(screen, QPoint()).y();
            }
        if (!view)
            return;
        // Its Edit shows while the pointer is over the question.
        QTest::mouseMove(view->bubble(), view->bubble()->rect().center());
        if (!spinUntil([&] { return !view || readyToClick(view->editButton()); }, 2000) || !view) {
            std::cout << "  no Edit on the question" << std::endl;
            return;
        }
        click(view->editButton());
        if (!spinUntil([&] { return !view || (view->isEditing() && view->editor()->hasFocus()); }, 3000) ||
            !view) {
            std::cout << "  the question's edit did not open" << std::endl;
            return;
        }
        const QString marker = typeMarkerAtEnd();
        const QString box = origins.value(marker).box;
        const int how = int(rng() % 3);
        std::cout << "  edit a question in " << box.toStdString() << ": " << marker.toStdString() << ", "
                  << (how == 0   ? "Send"
                      : how == 1 ? "Cancel"
                                 : "left open")
                  << std::endl;
        if (how == 0 && view) {
            const qint64 sentWhen = clock.elapsed();
            const QPointer<MButton> send = view->sendButton();
            click(send);
            auto more = extraDraws(1);
            pressAgain(more, [&] { clickThroughWindow(send); });
            answerQuestion(rng);
            if (view && view->isEditing())
                heldEdit = marker;
            else
                sentAt.insert(marker, sentWhen);
        } else if (how == 1 && view) {
            for (MButton* button : view->findChildren<MButton*>())
                if (button->text() == QLatin1String("Cancel") && readyToClick(button)) {
                    click(button);
                    break;
                }
            if (view && view->isEditing())
                heldEdit = marker;
        } else {
            heldEdit = marker;
        }
    }

    // An edit left open is still open somewhere, or a question asks about it.
    void checkEditHeld() {
        if (heldEdit.isEmpty() || !question().isEmpty())
            return;
        for (QuestionView* view : window->findChildren<QuestionView*>())
            if (view->isEditing() && view->editor()->toPlainText().contains(heldEdit))
                return;
        breakFound("edit lost", heldEdit + ", typed into a question being edited, went without a word");
        heldEdit.clear();
    }

    // Stop while an answer comes: its button, or its keys from the box.
    void stopAnswer(std::mt19937_64& rng) {
        ChatScreen* screen = chatScreen();
        if (!stopOn(screen) || !question().isEmpty())
            return;
        Composer* composer = screen->composer();
        CircleButton* button = composer->sendButton();
        if (button->accessibleName() != QLatin1String("Stop") || !readyToClick(button))
            return;
        // The question the Stop cuts short.
        for (const QString& marker : markersIn(threadText()))
            stopped.insert(marker);
        const QPointer<ChatScreen> on(screen);
        if (rng() % 2) {
            std::cout << "  Stop" << std::endl;
            const QPointer<CircleButton> pressed(button);
            click(button);
            pressAgain(rng, [&] { clickThroughWindow(pressed); });
            checkKeysAfterPress(button, "Stop",
                                [on] { return QList<QWidget*>{on ? on->composer() : nullptr}; });
        } else {
            std::cout << "  Ctrl+. in the box" << std::endl;
            QTest::keyClick(keys, Qt::Key_Period, Qt::ControlModifier);
        }
        // A Stop ends the question at once: the box's button is Send again.
        if (on && chatScreen() == on &&
            !spinUntil([&] { return !on || chatScreen() != on || !stopShown(); }, 5000) &&
            firstTime("Stop stops nothing", QString::number(stepIndex)))
            breakFound("Stop stops nothing",
                       QStringLiteral("the box still shows Stop 5 s after it was pressed"));
    }

    // Tab or Shift+Tab away from where the keys are; an entry's title or summary left so is the service's to
    // keep.
    void tabAway(std::mt19937_64& rng) {
        if (!question().isEmpty() || !QApplication::focusWidget())
            return;
        // The entry's text being typed in: left once the keys are out of it (Tab from a point's text to its
        // owner stays in the point).
        const QString part = partOf(editedKey());
        const bool back = rng() % 2;
        std::cout << "  " << (back ? "Shift+Tab" : "Tab") << " away from "
                  << (!part.isEmpty() ? "the entry's " + part.toStdString()
                                      : QApplication::focusWidget()->metaObject()->className())
                  << std::endl;
        QTest::keyClick(keys, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        if (!part.isEmpty() && spinUntil([&] { return partOf(editedKey()) != part; }, 1000))
            titlesLeft.insert(shownPick().section(QLatin1Char(':'), 1));
    }

    // Quit inside the event loop, where a quit takes effect: by the menu's shortcut (way 0), File > Quit
    // opened on the menu bar with clicks (1), the tray's Quit with the window closed (2), or SIGTERM as the
    // desktop session ends (3, nothing asked). Then the app starts again on the same service and home, as a
    // user starts it.
    void quitAndStart(std::mt19937_64& rng, int way = 0) {
        static const char* const ways[] = {"the shortcut", "File > Quit", "the tray, the window closed",
                                           "SIGTERM"};
        if (way > 0)
            std::cout << "  quit by " << ways[way] << std::endl;
        // The window closed first: answered if it asks, as a close is.
        if (way == 2) {
            keys->close();
            spinUntil([&] { return !window->isVisible() || !question().isEmpty(); }, 3000);
            if (!question().isEmpty()) {
                answerQuestion(rng);
                spinUntil([&] { return !window->isVisible(); }, 3000);
            }
        }
        const bool windowShown = window->isVisible();
        bool quitted = false;
        bool kept = false;
        const int saidBefore = int(saidAll.size());
        struct Catcher : QObject {
            bool* seen;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (watched == qApp && event->type() == QEvent::Quit)
                    *seen = true;
                return false;
            }
        } catcher;
        catcher.seen = &quitted;
        qApp->installEventFilter(&catcher);
        // Now and then the user types on while the Quit waits: the window takes no typing then, or keeps it.
        // Not as the desktop session ends: nobody types into a session logging out.
        auto more = extraDraws(2);
        const bool typeOn = more() % 2 == 0 && windowShown && way != 3;
        QString takenBy;
        QString takenMarker;
        QTimer::singleShot(0, qApp, [&] {
            if (way == 0) {
                QTest::keyClick(keys, Qt::Key_Q, Qt::ControlModifier);
            } else if (way == 1 && windowShown) {
                // The menu bar's File, clicked where it is drawn, then its Quit.
                QMenuBar* bar = window->menuBar();
                QAction* file = nullptr;
                for (QAction* action : bar->actions())
                    if (action->text().remove(QLatin1Char('&')) == QLatin1String("File"))
                        file = action;
                if (file) {
                    hold.cut();
                    QTest::mouseClick(
                        keys, Qt::LeftButton, {},
                        keys->mapFromGlobal(bar->mapToGlobal(bar->actionGeometry(file).center())));
                    if (QMenu* menu = openedMenu(3000))
                        nolvar::test::pick(menu, QStringLiteral("Quit Nolvar"));
                }
            } else if (way == 3) {
                // The session's end reaches the app as the signal; its handler turns it into a quit.
                ::raise(SIGTERM);
            } else {
                QMenu* tray = app->tray().menu();
                tray->popup(QPoint(200, 200));
                nolvar::test::pick(tray, QStringLiteral("Quit Nolvar"));
            }
            if (typeOn) {
                spinUntil([&] { return quitted || !question().isEmpty(); }, 300);
                if (!quitted && question().isEmpty()) {
                    const QPointer<QWidget> focus = QApplication::focusWidget();
                    const QString marker = nextMarker();
                    const QString box = shownPick();
                    type(QStringLiteral(" ") + marker);
                    const auto textOf = [](QWidget* w) {
                        if (auto* line = qobject_cast<QLineEdit*>(w))
                            return line->text();
                        if (auto* edit = qobject_cast<QTextEdit*>(w))
                            return edit->toPlainText();
                        return QString();
                    };
                    std::cout << "  typed " << marker.toStdString() << " while the Quit waits" << std::endl;
                    if (focus && textOf(focus).contains(marker)) {
                        if (boxText().contains(marker)) {
                            // Taken by a chat's box, which keeps its words across a Quit.
                            origins.insert(marker, {box, spaceOf(box)});
                            drafts[box].append(marker);
                        } else {
                            takenMarker = marker;
                            takenBy = QString::fromLatin1(focus->metaObject()->className()) +
                                      QStringLiteral(" \"") + focus->accessibleName() + QStringLiteral("\"");
                        }
                    }
                }
            }
            // A quit waits for every change under way, queued ones included, however slow.
            spinUntil([&] { return quitted || !question().isEmpty(); }, 30000);
            if (!quitted && !question().isEmpty()) {
                const bool lose = rng() % 2;
                std::cout << "  asked \"" << question().toStdString() << "\": " << (lose ? "quit" : "cancel")
                          << std::endl;
                if (lose) {
                    forgetTyped();
                    click(questionButton(true));
                } else {
                    kept = true;
                    QTest::keyClick(keys, Qt::Key_Escape);
                }
                spinUntil([&] { return quitted; }, 30000);
            }
            // The app stays: the walk steps out of the event loop to go on, which no user can do. The app is
            // not told it ends (a running app never hears that), or it would keep nothing typed from now on.
            if (!quitted) {
                QCoreApplication::exit(0);
                qApp->blockSignals(true);
            }
        });
        QApplication::exec();
        qApp->blockSignals(false);
        qApp->removeEventFilter(&catcher);
        if (!quitted) {
            std::cout << "  still running" << std::endl;
            // The session's end waits for nothing past its bound and asks nothing.
            if (way == 3 && firstTime("quit never ends", QString::number(stepIndex)))
                breakFound("quit never ends", QStringLiteral("30 s after SIGTERM the app still runs"));
            // Cancelled by the user, or a change it waited for failed and said so: the app stays.
            if (!kept && saidAll.size() == saidBefore &&
                firstTime("quit never ends", QString::number(stepIndex)))
                breakFound(
                    "quit never ends",
                    QStringLiteral("30 s after Quit the app still runs, nothing asked and no failure said"));
            return;
        }
        std::cout << "  quit; started again" << std::endl;
        // The session ended with nothing asked: what no way out saves (a field still being typed in, not
        // sent) went with it, as it goes when the user answers Quit.
        if (way == 3)
            forgetUnsent();
        if (!takenMarker.isEmpty() && firstTime("typed during Quit lost", takenMarker))
            breakFound("typed during Quit lost", takenMarker +
                                                     ", typed while the Quit waited, was taken by " +
                                                     takenBy + " and the app quit without a word");
        ++quits;
        // Ending and starting the app are not holds of the window in use.
        hold.stop();
        // What main() does as exec() returns: the app goes, then its engines.
        app.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        engines.reset();
        // Words in chat boxes, questions sent and Returns held outlast a Quit: the record keeps them.
        start();
        hold.start();
        lastPick = shownPick();
        knownAtPick = knownChats;
        takeBackRefused();
    }

    // A question the service refused where nobody saw it fail, its failure naming only its chat, is back in
    // its chat's box after the app ends (a chat never made: the New chat's of its space): its words are that
    // box's from now on, as words typed there are, to be asked again.
    void takeBackRefused() {
        for (auto it = sentAt.begin(); it != sentAt.end();) {
            const QString marker = it.key();
            const auto origin = origins.find(marker);
            if (origin == origins.end() || stored.contains(marker) || stopped.contains(marker) ||
                failureShown.contains(marker) || saidNaming(marker, 0) ||
                !refusedWrite(QStringLiteral("/api/ask"), marker, it.value())) {
                ++it;
                continue;
            }
            if (chatOfBox(origin->box).isEmpty())
                origin->box = newBoxOf(origin->space);
            drafts[origin->box].append(marker);
            std::cout << "  " << marker.toStdString() << ", refused, is kept in " << origin->box.toStdString()
                      << std::endl;
            it = sentAt.erase(it);
        }
    }

    void quickAsk(std::mt19937_64& rng) {
        QuickAsk& quick = engines->quickAsk();
        quick.start(model(), [this] { app->openMain(); });
        quick.show();
        auto* controller = dynamic_cast<PanelController*>(&quick.panel());
        PanelView* view = controller ? controller->view() : nullptr;
        if (!view || !spinUntil([&] { return controller->isVisible() && view->composer(); }, 5000))
            return;
        QWidget* panelWidget = view->window();
        if (!QTest::qWaitForWindowExposed(panelWidget, 5000))
            return;
        panelWidget->activateWindow();
        if (!QTest::qWaitForWindowActive(panelWidget, 2000))
            QApplication::setActiveWindow(panelWidget);
        click(view->composer()->messageField());
        // A chat the panel still shows gives way to a new one first.
        if (view->hasContent() && view->newChatButton() && readyToClick(view->newChatButton())) {
            click(view->newChatButton());
            spinUntil([&] { return !view->hasContent(); }, 3000);
            click(view->composer()->messageField());
        }
        // Words typed now would be the shown chat's, whose box the walk does not follow.
        if (view->hasContent()) {
            QTest::keyClick(view->window()->windowHandle(), Qt::Key_Escape);
            std::cout << "  quick ask: the panel keeps its chat" << std::endl;
            return;
        }
        const QString box = QStringLiteral("quick:%1").arg(++newCount);
        const QString marker = nextMarker();
        QWindow* panel = view->window()->windowHandle();
        type(marker, panel);
        origins.insert(marker, {box, spaceOf(box)});
        const int askRefusals = refusalsOf(QStringLiteral("/api/ask"));
        QTest::keyClick(panel, Qt::Key_Return);
        // Open in window comes once the panel's chat has its id.
        if (!spinUntil([&] { return view->openButton()->isEnabled(); }, int(1000 + rng() % 6000))) {
            QTest::keyClick(panel, Qt::Key_Escape);
            std::cout << "  quick ask: no chat to open" << std::endl;
            return;
        }
        const QString half = nextMarker();
        click(view->composer()->messageField());
        type(half, panel);
        origins.insert(half, {box, spaceOf(box)});
        drafts[box].append(half);
        const int notOpenedBefore = chatsNotOpened;
        click(view->openButton());
        activate();
        // The window may first ask about an edit of its own; kept, the window stays where it was.
        spinUntil([&] { return !question().isEmpty(); }, 500);
        if (answerQuestion(rng)) {
            std::cout << "  quick ask " << marker.toStdString() << ", then " << half.toStdString()
                      << " not opened: the window kept its edit" << std::endl;
            return;
        }
        lastPick = box;
        knownAtPick = knownChats;
        checkStored();
        // The user looks at the window it opened.
        settle();
        // The window could not load the chat: it said so and went to a New chat.
        if (chatsNotOpened != notOpenedBefore)
            lastPick = newBoxOf(spaceShown());
        // Its question was refused before the service made the chat, as the panel said: there is no chat to
        // show, and the window is a New chat whose box holds the words typed for it.
        else if (refusedSince(QStringLiteral("/api/ask"), askRefusals) && shownPick().startsWith("new:")) {
            lastPick = newBoxOf(spaceShown());
            for (const QString& words : drafts.value(box))
                origins.insert(words, {lastPick, spaceOf(lastPick)});
            drafts[lastPick].append(drafts.take(box));
        }
        std::cout << "  the window shows " << shownPick().toStdString() << ", its box \""
                  << boxText().toStdString() << "\"" << std::endl;
        checkSettled();
        std::cout << "  quick ask " << marker.toStdString() << ", then " << half.toStdString()
                  << " opened in the window" << std::endl;
    }

    // Quick ask and the window on one chat, each asking. The panel opened by its hot key, a question asked
    // there; the window shows that chat (picked from the sidebar once it lists it) while the panel stays on
    // it for its answer; words typed in the window's box and sent, now and then
    // after a Stop in either window, else once the panel's question has ended; then now and then a question
    // in the panel again. The chat runs one question, shown with Stop in both windows, which either
    // window's Stop ends in both; each question is stored once, in that chat.
    void sharedChat(std::mt19937_64& rng) {
        if (!question().isEmpty() || userDialogOpen())
            return;
        QuickAsk& quick = engines->quickAsk();
        quick.start(model(), [this] { app->openMain(); });
        auto* controller = dynamic_cast<PanelController*>(&quick.panel());
        if (!controller)
            return;
        Conversation& asked = quick.conversation();
        // A tap of the hot key shows the panel, or puts it away when it was up.
        const bool byKey = hasXdotool() && quick.hotKey() && quick.hotKey()->registered();
        const auto tap = [&] {
            if (byKey)
                sendInput({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
            else
                quick.show();
        };
        if (controller->isVisible()) {
            tap();
            spinUntil([&] { return !controller->isVisible(); }, 3000);
        }
        tap();
        PanelView* view = nullptr;
        if (!spinUntil(
                [&] { return controller->isVisible() && (view = controller->view()) && view->composer(); },
                5000)) {
            std::cout << "  the hot key showed no panel" << std::endl;
            return;
        }
        QWidget* panelWidget = view->window();
        if (!QTest::qWaitForWindowExposed(panelWidget, 5000))
            return;
        QWindow* panel = panelWidget->windowHandle();
        const auto activatePanel = [&] {
            panelWidget->activateWindow();
            if (!QTest::qWaitForWindowActive(panelWidget, 2000))
                QApplication::setActiveWindow(panelWidget);
        };
        activatePanel();
        if (view->hasContent())
            spinUntil([&] { return view->newChatButton() && readyToClick(view->newChatButton()); }, 2000);
        if (view->hasContent() && view->newChatButton() && readyToClick(view->newChatButton())) {
            click(view->newChatButton());
            spinUntil([&] { return !view->hasContent(); }, 3000);
        }
        spinUntil([&] { return view->composer() && readyToClick(view->composer()->messageField()); }, 3000);
        if (view->hasContent() || !view->composer() || !readyToClick(view->composer()->messageField())) {
            QTest::keyClick(panel, Qt::Key_Escape);
            std::cout << "  quick ask: the panel keeps its chat"
                      << (view->hasContent() ? "" : " (its box not ready)") << std::endl;
            activate();
            return;
        }
        const auto panelHas = [&](const QString& marker) {
            for (const Message& message : asked.messages())
                if (message.role == QLatin1String("u") && message.text.contains(marker))
                    return true;
            return false;
        };
        // The panel shows the question failed, where it was asked: said there.
        const auto panelSaysFailed = [&](const QString& marker) {
            const QList<Message>& thread = asked.messages();
            for (qsizetype i = 0; i + 1 < thread.size(); ++i)
                if (thread[i].text.contains(marker) && thread[i + 1].error)
                    return true;
            return false;
        };
        // The panel's chat ended is drawn to its last row there, and in the window when it shows that chat.
        const auto endDrawn = [&] {
            ChatScreen* screen = chatScreen();
            const bool windowOnIt = screen && asked.id() && screen->conversation().id() == asked.id();
            return newestDrawn(panelWidget, asked) &&
                   (!windowOnIt || newestDrawn(screen, screen->conversation()));
        };
        // Return in the panel's box; the words go when no question runs in its chat, and stay in the box
        // while one does, to be sent once it has ended. The time of the Return that sent them, or none.
        const auto askInPanel = [&](const QString& marker) -> std::optional<qint64> {
            for (int attempt = 0; attempt < 2; ++attempt) {
                // A user presses again once they have seen the question end: its last row drawn in the panel
                // and in the window on that chat, a turn of the event loop after its end lands.
                if (attempt > 0 && spinUntil([&] { return !asked.busy(); }, 20000))
                    spinUntil([&] { return endDrawn(); }, 2000);
                if (!controller->isVisible() || !view->composer())
                    return std::nullopt;
                // A failure drawn in either window as the user asks on was seen there.
                noteFailuresShown(panelWidget);
                const qint64 at = clock.elapsed();
                QTest::keyClick(panel, Qt::Key_Return);
                if (spinUntil([&] { return panelHas(marker); }, 1500))
                    return at;
            }
            return std::nullopt;
        };
        click(view->composer()->messageField());
        const QString box = QStringLiteral("quick:%1").arg(++newCount);
        const QString first = nextMarker();
        type(first, panel);
        // The keys went elsewhere (the panel not yet taking them): nothing was typed there.
        if (!spinUntil([&] { return view->composer() && view->composer()->field().text.contains(first); },
                       1000)) {
            std::cout << "  quick ask: the panel's box did not take " << first.toStdString() << std::endl;
            QTest::keyClick(panel, Qt::Key_Escape);
            activate();
            return;
        }
        origins.insert(first, {box, spaceOf(box)});
        const std::optional<qint64> firstAt = askInPanel(first);
        if (!firstAt || !asked.id()) {
            std::cout << "  quick ask: " << first.toStdString() << " not sent" << std::endl;
            QTest::keyClick(panel, Qt::Key_Escape);
            activate();
            return;
        }
        const QString chat = *asked.id();
        sentAt.insert(first, *firstAt);
        sentFrom.insert(box);
        bound.insert(box, chat);
        std::cout << "  quick ask " << first.toStdString() << " (hot key" << (byKey ? "" : " missing: shown")
                  << ") in " << chat.toStdString() << std::endl;

        // The window on that chat, picked from the sidebar once it lists it, as a user picks it.
        activate();
        RecentList* list = rail()->recentList();
        std::optional<QRectF> row;
        spinUntil([&] { return (row = list->rowRect(chat)).has_value() || panelSaysFailed(first); }, 10000);
        if (panelSaysFailed(first))
            failureShown.insert(first);
        if (!row) {
            std::cout << "  the sidebar does not list " << chat.toStdString() << std::endl;
            return;
        }
        const QPoint point = keys->mapFromGlobal(list->mapToGlobal(row->center().toPoint()));
        QWidget* under = window->childAt(point);
        if (!under || !(under == list || list->isAncestorOf(under))) {
            std::cout << "  the click fell on " << (under ? under->metaObject()->className() : "nothing")
                      << ", over the row" << std::endl;
            return;
        }
        const QString pickBefore = lastPick;
        ++pickActions;
        lastPick = QStringLiteral("chat:") + chat;
        knownAtPick = knownChats;
        listedIn.insert(lastPick, spaceShown());
        std::cout << "  the window picks it from the sidebar" << std::endl;
        hold.cut();
        QTest::mouseClick(keys, Qt::LeftButton, {}, point);
        spinUntil([&] { return !question().isEmpty(); }, 300);
        if (!question().isEmpty())
            return;
        const auto onChat = [&] {
            ChatScreen* screen = chatScreen();
            return screen && screen->conversation().id() == chat && !screen->conversation().opening();
        };
        if (!spinUntil(onChat, 10000)) {
            std::cout << "  the window is not on " << chat.toStdString() << " (" << shownPick().toStdString()
                      << ", from " << pickBefore.toStdString() << ")" << std::endl;
            return;
        }
        const auto panelOnChat = [&] { return controller->isVisible() && asked.id() == chat; };
        // The panel's question, still running, shows in the window with Stop.
        if (asked.busy() && panelHas(first) &&
            !spinUntil([&] { return !asked.busy() || (threadText().contains(first) && stopShown()); },
                       3000) &&
            firstTime("running question not shown", first))
            breakFound("running question not shown",
                       first + ", running in the panel's chat " + chat +
                           ", is not shown with Stop in the window on that chat");
        if (!asked.busy() && panelOnChat() && panelSaysFailed(first))
            failureShown.insert(first);

        // Words typed in the window for that chat, and sent.
        const int typedBefore = markerCount;
        typeInBox();
        if (markerCount == typedBefore || !onChat())
            return;
        const QString second = QStringLiteral("w%1x").arg(markerCount);
        const int how = int(rng() % 3);
        if (how < 2 && (stopShown() || (panelOnChat() && asked.busy()))) {
            CircleButton* stop = how == 0 || !panelOnChat() ? chatScreen()->composer()->sendButton()
                                                            : view->composer()->sendButton();
            const bool inPanel = stop != chatScreen()->composer()->sendButton();
            if (readyToClick(stop) && stop->accessibleName() == QLatin1String("Stop")) {
                std::cout << "  Stop in the " << (inPanel ? "panel" : "window") << std::endl;
                stopped.insert(first);
                if (inPanel)
                    activatePanel();
                click(stop);
                if (!spinUntil([&] { return !asked.busy() && !stopShown(); }, 5000) &&
                    firstTime("Stop stops nothing", QString::number(stepIndex)))
                    breakFound(
                        "Stop stops nothing",
                        QStringLiteral("Stop pressed in the %1 on a chat both windows show: 5 s on, %2 "
                                       "still runs a question")
                            .arg(inPanel ? QStringLiteral("panel") : QStringLiteral("window"),
                                 asked.busy() ? QStringLiteral("the panel") : QStringLiteral("the window")));
                if (inPanel)
                    activate();
            }
        }
        // A user waits for the running answer before sending.
        spinUntil([&] { return !stopShown(); }, 20000);
        if (!onChat())
            return;
        noteFailuresShown(panelWidget);
        returnInBox();
        if (!sentAt.contains(second) && !stored.contains(second) && onChat() && boxText().contains(second)) {
            spinUntil([&] { return !stopShown(); }, 20000);
            if (onChat()) {
                noteFailuresShown(panelWidget);
                returnInBox();
            }
        }
        // Asked in the window, it shows in the panel on that chat.
        if (sentAt.contains(second) && panelOnChat() &&
            !spinUntil([&] { return !panelOnChat() || panelHas(second); }, 5000)) {
            checkStored();
            if (stored.contains(second) && panelOnChat() &&
                firstTime("question not shown in the panel", second))
                breakFound("question not shown in the panel",
                           second + ", asked in the window on " + chat +
                               ", is stored and not shown in the panel on that chat");
        }
        // Now and then a question in the panel again, while it is still on the chat.
        if (rng() % 2 && panelOnChat()) {
            activatePanel();
            if (view->composer() && readyToClick(view->composer()->messageField())) {
                click(view->composer()->messageField());
                const QString third = nextMarker();
                type(QStringLiteral(" ") + third, panel);
                origins.insert(third, {lastPick, spaceOf(lastPick)});
                if (const std::optional<qint64> at = askInPanel(third)) {
                    sentAt.insert(third, *at);
                    std::cout << "  quick ask " << third.toStdString() << " in the panel on "
                              << chat.toStdString() << std::endl;
                    // The window on the chat shows it.
                    if (onChat() &&
                        !spinUntil([&] { return !onChat() || threadText().contains(third); }, 5000)) {
                        checkStored();
                        if (stored.contains(third) && onChat() &&
                            firstTime("question not shown in the window", third))
                            breakFound("question not shown in the window",
                                       third + ", asked in the panel on " + chat +
                                           ", is stored and not shown in the window on that chat");
                    }
                } else {
                    std::cout << "  the panel keeps " << third.toStdString() << " in its box" << std::endl;
                }
            }
            activate();
        }
    }

    // A save the service refuses once, then its toast's "Edit again": an entry's title typed and left by
    // Tab, or a chat's name saved from its dialog. The failure names it and offers Edit again; pressed, the
    // field or the dialog opens again on the words typed, with the keys, and saved from there they are
    // stored (or their new refusal said, as any).
    void refusedSave(std::mt19937_64& rng) {
        if (!question().isEmpty() || userDialogOpen())
            return;
        // What is under way ends first, so that the refusal is this save's.
        settle();
        const bool title = rng() % 2 && spaceShown() == personal;
        QString id;
        QString typed;
        // A save refused once, counted among the walk's refusals.
        const auto refuseOnce = [&](const QString& path) {
            service::Fault fault;
            fault.method = "PATCH";
            fault.path = path.toStdString();
            fault.kind = service::Fault::Kind::refuse;
            fault.status = 503;
            fault.message = "The service is busy. Try again in a moment.";
            fault.drawn = true;
            service->faults().add(fault);
        };
        QSet<QUuid> before;
        for (const Toasts::Toast& toast : model().toasts().items())
            before.insert(toast.id);
        QPointer<EntryPage> entry;
        const auto titleEditor = [&]() -> QWidget* {
            EntryPage* shown = shownScreen<EntryPage>();
            FreeText* text = shown && shown == entry ? shown->titleText() : nullptr;
            return text && text->isEditing() ? text->editor() : nullptr;
        };
        const auto renameEditor = [&]() -> QWidget* {
            RenameForm* form = rail()->renameForm();
            return form && form->isVisible() ? form->field()->editor() : nullptr;
        };
        const int marked = markerCount;
        if (title) {
            typeInEntry(rng, QStringLiteral("title"));
            id = shownPick().section(QLatin1Char(':'), 1);
            entry = shownScreen<EntryPage>();
            if (markerCount == marked || !titleEditor())
                return;
            typed = TypedInput::textOf(titleEditor()).value_or(QString());
            refuseOnce(QStringLiteral("/api/brain/") + id);
            std::cout << "  Tab from the title, its save refused" << std::endl;
            QTest::keyClick(keys, Qt::Key_Tab);
            titlesLeft.insert(id);
        } else {
            const auto [chosen, at] = sidebarChat(rng);
            if (!at)
                return;
            QMenu* menu = rowMenu(*at);
            if (!menu)
                return;
            nolvar::test::pick(menu, QStringLiteral("Rename"));
            if (!spinUntil([&] { return renameEditor() != nullptr; }, 3000))
                return;
            id = chosen.id;
            click(renameEditor());
            QTest::keyClick(keys, Qt::Key_End);
            type(QStringLiteral(" ") + nextMarker());
            if (!renameEditor())
                return;
            typed = rail()->renameForm()->text().trimmed();
            refuseOnce(QStringLiteral("/api/chats/") + id);
            std::cout << "  rename " << id.toStdString() << " to \"" << typed.toStdString()
                      << "\", its save refused" << std::endl;
            renames.insert(id, {typed, refusalsOf(QStringLiteral("/api/chats/") + id), int(saidAll.size()),
                                clock.elapsed()});
            QTest::keyClick(keys, Qt::Key_Return);
        }
        const QString path = (title ? QStringLiteral("/api/brain/") : QStringLiteral("/api/chats/")) + id;
        const auto refused = [&] {
            for (const auto& drawn : service->faults().drawnRefusals())
                if (QString::fromStdString(drawn.path) == path && drawn.method == "PATCH")
                    return true;
            return false;
        };
        Toasts::Toast offered;
        const bool said = spinUntil(
            [&] {
                for (const Toasts::Toast& toast : model().toasts().items())
                    if (!before.contains(toast.id) && toast.danger &&
                        toast.action.value_or(QString()) == QLatin1String("Edit again"))
                        offered = toast;
                return !offered.text.isEmpty();
            },
            10000);
        if (!said) {
            if (refused() && firstTime("Edit again not offered", typed))
                breakFound("Edit again not offered",
                           "the save of \"" + typed + "\" was refused and no failure offered Edit again");
            return;
        }
        // Now and then the user lets it go: the failure said is the excuse the checks take.
        if (rng() % 4 == 0) {
            std::cout << "  \"" << offered.text.toStdString() << "\" left" << std::endl;
            return;
        }
        ToastHost* host = window->findChild<ToastHost*>();
        ToastRow* shown = nullptr;
        if (!host || !spinUntil(
                         [&] {
                             shown = host->row(offered.id);
                             return shown && shown->actionButton() && readyToClick(shown->actionButton()) &&
                                    shown->presence() >= 1.0;
                         },
                         3000)) {
            std::cout << "  \"" << offered.text.toStdString() << "\" is not drawn to press" << std::endl;
            return;
        }
        std::cout << "  Edit again on \"" << offered.text.toStdString() << "\"" << std::endl;
        click(shown->actionButton());
        const auto reopened = [&] { return title ? titleEditor() : renameEditor(); };
        QWidget* field = nullptr;
        if (!spinUntil([&] { return (field = reopened()) && field->hasFocus(); }, 3000)) {
            if (firstTime("Edit again lost words", typed))
                breakFound("Edit again lost words", "Edit again on \"" + offered.text + "\" opened no " +
                                                        (title ? "title" : "Rename chat dialog") +
                                                        " with the keys");
            return;
        }
        const QString back = TypedInput::textOf(field).value_or(QString());
        if ((title ? back : back.trimmed()) != typed) {
            if (firstTime("Edit again lost words", typed))
                breakFound("Edit again lost words", "Edit again on \"" + offered.text + "\" opened \"" +
                                                        back + "\", typed \"" + typed + "\"");
            return;
        }
        // Saved again from there: stored, as a save is checked.
        if (title) {
            recordTyped(QStringLiteral("title"), id, back, titleMarkers.value(QStringLiteral("title ") + id));
            const bool byReturn = rng() % 2;
            std::cout << "  saved again by " << (byReturn ? "Return" : "Tab") << std::endl;
            QTest::keyClick(keys, byReturn ? Qt::Key_Return : Qt::Key_Tab);
            titlesLeft.insert(id);
        } else {
            renames.insert(id, {typed, refusalsOf(QStringLiteral("/api/chats/") + id), int(saidAll.size()),
                                clock.elapsed()});
            std::cout << "  saved again by Return" << std::endl;
            QTest::keyClick(keys, Qt::Key_Return);
            spinUntil([&] { return !renameEditor(); }, 3000);
        }
    }

    // The id of the card `card` of the chat on `screen` shows: its answer's, or the last answer's when it
    // is docked below the thread.
    static QString cardIdOf(ActionCard* card, ChatScreen& screen) {
        for (QWidget* up = card->parentWidget(); up && up != &screen; up = up->parentWidget())
            if (auto* answer = qobject_cast<AnswerView*>(up))
                return answer->message().card ? answer->message().card->id : QString();
        AnswerView* last = screen.thread() ? screen.thread()->lastAnswer() : nullptr;
        return last && last->message().card ? last->message().card->id : QString();
    }

    // An action card of the chat shown: its Confirm or Cancel, or Undo once done, pressed with a click or
    // now and then a double click; with no card to press, a question asking for one is typed and sent.
    void pressCard(std::mt19937_64& rng) {
        ChatScreen* screen = chatScreen();
        if (!screen || !screen->composer() || !question().isEmpty())
            return;
        const quint64 drawn = rng();
        const bool cancel = rng() % 2;
        const bool twice = rng() % 4 == 0;
        const QString shown = shownPick();
        const std::optional<QString> chat =
            shown.startsWith(QStringLiteral("chat:")) ? std::optional(shown.mid(5)) : std::nullopt;
        QList<std::pair<QPointer<MButton>, QString>> buttons;
        // What each card reads as (its title, or what was done) and its state, as the user pressed it.
        QHash<QString, std::pair<QString, QString>> reads;
        for (ActionCard* card : chat ? screen->findChildren<ActionCard*>() : QList<ActionCard*>()) {
            const QString id = cardIdOf(card, *screen);
            if (!card->isVisible() || !card->busy().isEmpty() || id.isEmpty())
                continue;
            MButton* button = card->state() == QLatin1String("open")
                                  ? (cancel ? card->cancelButton() : card->confirmButton())
                              : card->state() == QLatin1String("done") ? card->undoButton()
                                                                       : nullptr;
            if (button && readyToClick(button)) {
                buttons.append({button, id});
                reads.insert(id, {card->accessibleName(), card->state()});
            }
        }
        if (buttons.isEmpty()) {
            std::cout << "  no card: ask for one" << std::endl;
            typeInBox(QStringLiteral("remind "));
            returnInBox();
            return;
        }
        const auto [button, id] = buttons.at(int(drawn % buttons.size()));
        const QString label = button->text();
        const QString action = label == QLatin1String("Undo") ? QStringLiteral("undo")
                               : cancel                       ? QStringLiteral("cancel")
                                                              : QStringLiteral("confirm");
        const QString path =
            action == QLatin1String("undo") ? QStringLiteral("/api/undo/") : QStringLiteral("/api/ask/card");
        std::cout << "  card " << id.toStdString() << ": " << label.toStdString()
                  << (twice ? " (double click)" : "") << std::endl;
        cardPresses.insert(id, {*chat, action, refusalsOf(path), saidCount, reads.value(id).first,
                                reads.value(id).second, mark()});
        const QPoint point = keys->mapFromGlobal(button->mapToGlobal(button->rect().center()));
        hold.cut();
        if (twice)
            QTest::mouseDClick(keys, Qt::LeftButton, {}, point);
        else
            QTest::mouseClick(keys, Qt::LeftButton, {}, point);
        auto more = extraDraws(1);
        pressAgain(more, [&] { clickThroughWindow(button); });
        checkKeysAfterPress(button, label, threadShown());
    }

    // The state of card `id` as the service holds it in chat `chat`; empty when it holds no such card.
    QString storedCardState(const QString& chat, const QString& id) {
        const auto rows = service->database().query("SELECT message FROM chat_messages WHERE chat = ?",
                                                    {service::Database::Value(chat.toStdString())});
        for (const auto& row : rows.value_or(Rows{})) {
            const QJsonObject card =
                QJsonDocument::fromJson(QByteArray::fromStdString(service::Database::text(row[0])))
                    .object()
                    .value("card")
                    .toObject();
            if (card.value("id").toString() == id)
                return card.value("state").toString(QStringLiteral("open"));
        }
        return {};
    }

    // Each card pressed holds the user's decision at the service (decided once), or its refusal was said;
    // the card shown says what the service holds.
    void checkCards() {
        static const QHash<QString, QString> meant{{QStringLiteral("confirm"), QStringLiteral("done")},
                                                   {QStringLiteral("cancel"), QStringLiteral("off")},
                                                   {QStringLiteral("undo"), QStringLiteral("undone")}};
        for (auto it = cardPresses.begin(); it != cardPresses.end();) {
            // An answer asked again or a question edited before it takes the card out of its chat: then only
            // a confirmation leaves a trace, its decision.
            QString held = storedCardState(it->chat, it.key());
            const int decided = std::atoi(
                query("SELECT COUNT(*) FROM card_decisions WHERE card = '" + it.key().toStdString() + "'")
                    .c_str());
            if (held.isEmpty() && it->action == QLatin1String("confirm") && decided > 0)
                held = meant.value(it->action);
            if (held.isEmpty() && it->action != QLatin1String("confirm")) {
                it = cardPresses.erase(it);
                continue;
            }
            const QString path = it->action == QLatin1String("undo") ? QStringLiteral("/api/undo/")
                                                                     : QStringLiteral("/api/ask/card");
            const bool refused = refusedWrite(path, it->title, it->pressed.at);
            ChatScreen* screen = chatScreen();
            const bool chatShown = screen && shownPick() == QStringLiteral("chat:") + it->chat;
            // Refused, the card stays as it was, its buttons ready to press again: said where it was pressed.
            const auto keptToPress = [&] {
                for (ActionCard* card :
                     chatShown ? screen->findChildren<ActionCard*>() : QList<ActionCard*>())
                    if (cardIdOf(card, *screen) == it.key() && card->isVisible() && card->busy().isEmpty() &&
                        card->state() == it->state)
                        return true;
                return false;
            };
            const bool said = saidNaming(it->title, it->pressed.said) || keptToPress();
            // Its chat away, whether the card was kept is seen when the user is back there.
            if (held != meant.value(it->action) && refused && !said && !chatShown) {
                ++it;
                continue;
            }
            if (decided > 1 && firstTime("decided twice", it.key()))
                breakFound("decided twice", "the card " + it.key() + " was carried out " +
                                                QString::number(decided) + " times");
            if (held != meant.value(it->action) && !refused && firstTime("card lost", it.key()))
                breakFound("card lost", it->action + " pressed on the card " + it.key() + " of " + it->chat +
                                            "; the service holds it " + held);
            if (held != meant.value(it->action) && refused && !said && firstTime("refusal unsaid", it.key()))
                breakFound("refusal unsaid", it->action + " on the card " + it.key() + " (\"" + it->title +
                                                 "\") was refused; no failure named it and its chat does not "
                                                 "show it as it was, to press again");
            if (!chatShown) {
                it = cardPresses.erase(it);
                continue;
            }
            for (ActionCard* card : screen->findChildren<ActionCard*>())
                if (cardIdOf(card, *screen) == it.key() && card->busy().isEmpty() && card->state() != held &&
                    firstTime("card shown", it.key()))
                    breakFound("card shown", "the card " + it.key() + " shows " + card->state() +
                                                 "; the service holds it " + held);
            it = cardPresses.erase(it);
        }
    }

    // A dialog the user opens and types into: the chat's Share (who can open the link picked, then Make a
    // link or Escape), New workspace (a name typed, then Create or Cancel) or an event of the calendar (a
    // title typed, then Save or Cancel).
    void openDialog(std::mt19937_64& rng) {
        if (!question().isEmpty() || userDialogOpen())
            return;
        const int which = int(rng() % 3);
        const bool done = rng() % 3 != 0;
        const bool byKeys = rng() % 2;
        if (which == 0) {
            shareChat(rng, done);
        } else if (which == 1) {
            // Now and then with a task typed in the Tasks add row and not added: the new space is a leave.
            auto more = extraDraws(3);
            if (more() % 3 == 0 && spaceShown() == personal) {
                std::cout << "  a task held first" << std::endl;
                typeTask(more, false);
                if (!question().isEmpty() || userDialogOpen())
                    return;
            }
            newWorkspace(rng, done, byKeys);
        } else
            newEvent(rng, done);
    }

    void shareChat(std::mt19937_64& rng, bool make) {
        ChatScreen* screen = chatScreen();
        const QString shown = shownPick();
        if (!screen || !screen->thread() || !shown.startsWith(QStringLiteral("chat:")))
            return;
        const QString chat = shown.mid(5);
        MButton* share = screen->thread()->shareButton();
        if (!share || !readyToClick(share))
            return;
        std::cout << "  share " << chat.toStdString() << (make ? ": Make a link" : ": Escape") << std::endl;
        click(share);
        QPointer<ChatShareForm> form;
        if (!spinUntil([&] { return (form = screen->shareForm()) && form->isVisible() && form->isLoaded(); },
                       8000) ||
            !form) {
            // Its load failed: said, and the dialog closed or left to close.
            if (userDialogOpen())
                QTest::keyClick(keys, Qt::Key_Escape);
            return;
        }
        if (!make) {
            QTest::keyClick(keys, Qt::Key_Escape);
            return;
        }
        shares.insert(chat, {refusalsOf(QStringLiteral("/api/chats/") + chat), int(saidAll.size()), 0,
                             clock.elapsed()});
        QPointer<MButton> save = form->saveButton();
        click(save);
        pressAgain(rng, [&] { clickThroughWindow(save); });
        checkKeysAfterPress(save, QStringLiteral("Make a link"));
        // Made, the link shows; the user closes the dialog.
        spinUntil([&] { return !form || !form->isBusy(); }, 8000);
        shares[chat].saidUntil = int(saidAll.size());
        if (form && form->isVisible())
            QTest::keyClick(keys, Qt::Key_Escape);
    }

    void newWorkspace(std::mt19937_64& rng, bool create, bool byKeys) {
        click(rail()->workspaceSwitch());
        QMenu* menu = openedMenu(3000);
        if (!menu)
            return;
        nolvar::test::pick(menu, QStringLiteral("New workspace"));
        QPointer<NewWorkspaceForm> form;
        if (!spinUntil(
                [&] {
                    form = window->root()->findChild<NewWorkspaceForm*>();
                    return form && form->isVisible() && form->nameField()->editor()->hasFocus();
                },
                3000))
            return;
        const QString name = QStringLiteral("Club ") + nextMarker();
        type(name);
        if (!form)
            return;
        std::cout << "  new workspace \"" << name.toStdString()
                  << "\": " << (create ? (byKeys ? "Return" : "Create") : (byKeys ? "Escape" : "Cancel"))
                  << std::endl;
        const int refusals = refusalsOf(QStringLiteral("/api/workspaces"));
        const QString before = spaceShown();
        // The first press was taken: the form went busy with it.
        bool taken = false;
        if (create) {
            spaces.insert(name, {refusals, int(saidAll.size()), 0, clock.elapsed()});
            if (byKeys) {
                QTest::keyClick(keys, Qt::Key_Return);
                taken = form && form->busy();
                pressAgain(rng, [&] { QTest::keyClick(keys, Qt::Key_Return); });
            } else {
                QPointer<QWidget> create = form->createButton();
                click(create);
                taken = form && form->busy();
                pressAgain(rng, [&] { clickThroughWindow(create); });
            }
        } else if (byKeys) {
            QTest::keyClick(keys, Qt::Key_Escape);
        } else {
            click(form->cancelButton());
        }
        // The dialog covers the window until the workspace is made (the account read again) or refused.
        const auto settled = [&] {
            return !form || !form->isVisible() || refusedSince("/api/workspaces", refusals) ||
                   (taken && !form->busy() && question().isEmpty());
        };
        spinUntil([&] { return settled() || !question().isEmpty(); }, 20000);
        // Typing held elsewhere is asked about first, as a switch asks: kept, no workspace is made and the
        // form stays open with its name, which the user has not sent.
        // (The question covers the form while it is asked.)
        if (create && !question().isEmpty() && answerQuestion(rng))
            spaces.remove(name);
        spinUntil([&] { return (question().isEmpty() && settled()) || !spaces.contains(name); }, 20000);
        // A second press that came as the question opened answered it (Return, like a click on its scrim,
        // keeps editing): no workspace is made, and the form, shown again, holds the name to create it with.
        if (taken && spaces.contains(name) && form && form->isVisible() && !form->busy() &&
            question().isEmpty() && !refusedSince("/api/workspaces", refusals) &&
            form->nameField()->text() == name) {
            std::cout << "  a second press kept editing; the form holds \"" << name.toStdString() << "\""
                      << std::endl;
            spaces.remove(name);
        }
        // Made, it is the space the window shows: where the user is now.
        if (create && (!form || !form->isVisible())) {
            spinUntil([&] { return spaceShown() != before && chatScreen() && chatScreen()->showsHome(); },
                      8000);
            lastPick = shownPick();
        }
        knownAtPick = knownChats;
    }

    void newEvent(std::mt19937_64& rng, bool save) {
        openFromSidebar(QStringLiteral("Calendar"));
        lastPick = QStringLiteral("place");
        QPointer<CalendarScreen> screen;
        if (!spinUntil(
                [&] {
                    screen = shownScreen<CalendarScreen>();
                    return (screen && screen->model()->loaded() && readyToClick(screen->newButton())) ||
                           !question().isEmpty();
                },
                8000) ||
            !question().isEmpty())
            return;
        click(screen->newButton());
        const auto form = [&]() -> EventForm* {
            EventForm* open = screen ? screen->editor() : nullptr;
            return open && open->isVisible() ? open : nullptr;
        };
        if (!spinUntil([&] { return form() && readyToClick(form()->titleField()->editor()); }, 3000))
            return;
        click(form()->titleField()->editor());
        const QString title = QStringLiteral("Meet ") + nextMarker();
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        type(title);
        if (!form())
            return;
        std::cout << "  event \"" << title.toStdString() << "\": " << (save ? "Save" : "Cancel") << std::endl;
        const int refusals = refusalsOf(QStringLiteral("/api/events"));
        if (save) {
            events.insert(title, {refusals, int(saidAll.size()), 0, clock.elapsed()});
            QPointer<MButton> button = form()->saveButton();
            const QString label = button->text();
            click(button);
            pressAgain(rng, [&] { clickThroughWindow(button); });
            checkKeysAfterPress(button, label,
                                [this] { return QList<QWidget*>{shownScreen<CalendarScreen>()}; });
        } else {
            click(form()->cancelButton());
        }
        spinUntil([&] { return !form() || refusedSince("/api/events", refusals); }, 8000);
    }

    // Calendar: the event opened with a click on its row, words typed after its title, then Save (now and
    // then pressed again). The title saved before is the one stored and drawn; a save refused keeps its
    // form open with the words to try again.
    void saveEvent(std::mt19937_64& rng) {
        if (!question().isEmpty() || userDialogOpen())
            return;
        const QString id = QString::fromLatin1(walkEvent);
        const auto held = [&] {
            return QString::fromStdString(
                query("SELECT title FROM events WHERE id = '" + id.toStdString() + "'"));
        };
        // The last save, once landed.
        if (!savedEvent.title.isEmpty()) {
            spinUntil([&] { return held() == savedEvent.title; }, 8000);
            if (held() != savedEvent.title && firstTime("event lost", savedEvent.title))
                breakFound("event lost", "saved the event's title \"" + savedEvent.title +
                                             "\" and its form closed; the service holds \"" + held() + "\"");
            savedEvent = {};
        }
        openFromSidebar(QStringLiteral("Calendar"));
        lastPick = QStringLiteral("place");
        QPointer<CalendarScreen> screen;
        // The event's row as drawn, by the title the service holds.
        const auto row = [&]() -> std::optional<QRect> {
            EventList* list = screen ? screen->list() : nullptr;
            if (!list || !list->isVisible())
                return std::nullopt;
            const QString title = held();
            for (int day = 0; day < list->days().size(); ++day)
                for (int item = 0; item < int(list->days()[day].items.size()); ++item)
                    if (list->titleLines(day, item).join(QLatin1Char(' ')) == title)
                        return list->rowRect(day, item).toRect();
            return std::nullopt;
        };
        if (!spinUntil(
                [&] {
                    screen = shownScreen<CalendarScreen>();
                    return row().has_value() || !question().isEmpty();
                },
                8000) ||
            !question().isEmpty()) {
            std::cout << "  no row drawn for the event \"" << held().toStdString() << "\"" << std::endl;
            return;
        }
        // The user clicks the row once the place holds still.
        waitStill(window);
        if (!row() || !question().isEmpty())
            return;
        const QRect at = *row();
        hold.cut();
        QTest::mouseClick(keys, Qt::LeftButton, {},
                          keys->mapFromGlobal(screen->list()->mapToGlobal(at.center())));
        const auto form = [&]() -> EventForm* {
            EventForm* open = screen ? screen->editor() : nullptr;
            return open && open->isVisible() ? open : nullptr;
        };
        if (!spinUntil(
                [&] {
                    return form() && form()->titleField() && readyToClick(form()->titleField()->editor());
                },
                3000)) {
            std::cout << "  the event did not open (" << (screen && screen->openEvent() ? "open" : "not open")
                      << ", form " << (screen && screen->editor() ? "made" : "none") << ", clicked at "
                      << at.center().x() << "," << at.center().y() << " on "
                      << (window->childAt(keys->mapFromGlobal(screen->list()->mapToGlobal(at.center())))
                              ? window->childAt(keys->mapFromGlobal(screen->list()->mapToGlobal(at.center())))
                                    ->metaObject()
                                    ->className()
                              : "nothing")
                      << ")" << std::endl;
            return;
        }
        QLineEdit* field = form()->titleField()->editor();
        click(field);
        QTest::keyClick(keys, Qt::Key_End);
        type(QStringLiteral(" ") + nextMarker());
        if (!form())
            return;
        const QString title = form()->titleField()->editor()->text().trimmed();
        std::cout << "  event \"" << title.toStdString() << "\": Save" << std::endl;
        const Mark pressed = mark();
        QPointer<MButton> button = form()->saveButton();
        click(button);
        pressAgain(rng, [&] { clickThroughWindow(button); });
        checkKeysAfterPress(button, QStringLiteral("Save"),
                            [this] { return QList<QWidget*>{shownScreen<CalendarScreen>()}; });
        const QString path = QStringLiteral("/api/events/") + id;
        spinUntil([&] { return !form() || refusedWrite(path, title, pressed.at); }, 8000);
        const int copies = std::atoi(
            query("SELECT COUNT(*) FROM events WHERE title = '" + title.toStdString() + "'").c_str());
        if (copies > 1 && firstTime("made twice", title))
            breakFound("made twice", "saving the event as \"" + title + "\" stored it " +
                                         QString::number(copies) + " times");
        if (form()) {
            // Refused, the form keeps the words to save again, or the failure names them; else lost.
            const bool kept = form()->titleField()->editor()->text().trimmed() == title;
            if (!(refusedWrite(path, title, pressed.at) && (kept || saidNaming(title, pressed.said))) &&
                held() != title && firstTime("event lost", title))
                breakFound("event lost", "saved the event's title \"" + title +
                                             "\"; the form is still open showing \"" +
                                             form()->titleField()->editor()->text() +
                                             "\", the service holds \"" + held() + "\"");
            return;
        }
        // Saved and closed: the service holds it, and the list draws it.
        savedEvent = {title, pressed};
        if (!spinUntil([&] { return row().has_value() && held() == title; }, 8000) && held() == title &&
            firstTime("event not shown", title))
            breakFound("event not shown",
                       "the event saved as \"" + title + "\" is not drawn in the calendar");
    }

    // ---- Settings saves, a team space's members, leaving a space
    // -------------------------------------------

    // The settings place on `tab`, through a link as the palette's commands go there, on the space `space`
    // (picked with clicks in its space picker when another shows; the one shown when empty); its tab view
    // once `ready` says it is loaded. Null when it did not come (a question on the way, a load refused).
    template <typename Tab>
    QPointer<Tab> settingsTab(const QString& tab, const QString& space,
                              const std::function<bool(Tab*)>& ready) {
        app->receiveLink(QStringLiteral("tesquaar://settings?tab=") + tab);
        lastPick = QStringLiteral("place");
        QPointer<SettingsScreen> screen;
        const auto view = [&]() -> Tab* {
            screen = shownScreen<SettingsScreen>();
            auto* shown = screen ? qobject_cast<Tab*>(screen->tabView()) : nullptr;
            return shown && shown->isVisible() ? shown : nullptr;
        };
        if (!spinUntil([&] { return view() || !question().isEmpty(); }, 8000) || !question().isEmpty())
            return nullptr;
        if (!space.isEmpty() && screen->route().chosen.id != space) {
            QString name;
            for (const Space& each : screen->route().candidates)
                if (each.id == space)
                    name = each.name;
            SelectField* picker = screen->picker();
            if (name.isEmpty() || !picker || !clickThrough(picker->findChild<QAbstractButton*>())) {
                std::cout << "  no space picker for " << space.toStdString() << std::endl;
                return nullptr;
            }
            QMenu* menu = openedMenu(3000);
            if (!menu)
                return nullptr;
            nolvar::test::pick(menu, name);
            if (!spinUntil([&] { return (screen && screen->route().chosen.id == space && view()); }, 5000))
                return nullptr;
        }
        QPointer<Tab> shown;
        spinUntil(
            [&] {
                shown = view();
                return (shown && ready(shown)) || !question().isEmpty();
            },
            8000);
        if (!shown || !question().isEmpty() || !ready(shown)) {
            std::cout << "  the " << tab.toStdString() << " tab " << (shown ? "did not load" : "did not show")
                      << (screen ? " (on " + screen->route().chosen.id.toStdString() + ")" : std::string())
                      << std::endl;
            return nullptr;
        }
        return shown;
    }
    std::function<QList<QWidget*>()> settingsShown() {
        return [this] { return QList<QWidget*>{shownScreen<SettingsScreen>()}; };
    }
    // An item of the menu just opened that shows without scrolling it, drawn at random; null when none does.
    static QAction* shownItem(QMenu* menu, quint64 drawn) {
        QList<QAction*> shown;
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator() &&
                menu->rect().contains(menu->actionGeometry(action)))
                shown.append(action);
        return shown.isEmpty() ? nullptr : shown.at(int(drawn % shown.size()));
    }
    // What the service holds for `key` of space `space`'s settings, as text; `otherwise` when it holds none.
    QString storedSetting(const QString& space, const QString& key, const QString& otherwise = QString()) {
        const std::string value = query("SELECT value FROM space_settings WHERE space = '" +
                                        space.toStdString() + "' AND key = '" + key.toStdString() + "'");
        if (value == "<none>")
            return otherwise;
        const QJsonValue held =
            QJsonDocument::fromJson("[" + QByteArray::fromStdString(value) + "]").array().first();
        return held.isBool()     ? QString::fromLatin1(held.toBool() ? "true" : "false")
               : held.isDouble() ? QString::number(held.toDouble())
                                 : held.toString();
    }
    bool memberOf(const QString& space, const QString& account) {
        return query("SELECT role FROM members WHERE workspace = '" + space.toStdString() +
                     "' AND account = '" + account.toStdString() + "'") != "<none>";
    }

    // The members the walk added, by the name their row shows: the e-mail their add is recorded under.
    QHash<QString, QString> addedEmails;
    // A change made in Settings, to be held by the service once every request has ended.
    struct Saved {
        QString what;
        QString value;
        std::function<QString()> held;
        QString path;
        Mark pressed;
    };
    // Once the change pressed has landed or was refused: refused, it is said naming `named`, or shown as it
    // was, ready to press again (`kept`: the words still in their field, a picker or a switch on what the
    // service holds, the row still there); else the user does not know it was not done.
    void awaitSaved(const Saved& saved, const QString& named, const std::function<bool()>& kept) {
        const auto refused = [&] { return refusedWrite(saved.path, named, saved.pressed.at); };
        const auto told = [&] { return saidNaming(named, saved.pressed.said) || kept(); };
        spinUntil([&] { return saved.held() == saved.value || (refused() && told()); }, 8000);
        if (saved.held() == saved.value || !refused())
            return;
        std::cout << "  " << saved.what.toStdString() << " refused" << std::endl;
        if (!told() && firstTime("refusal unsaid", saved.value))
            breakFound("refusal unsaid", saved.what + " \"" + saved.value +
                                             "\" was refused; no failure named \"" + named +
                                             "\" and the screen does not show it as it was, to do again");
    }
    // Every change made in Settings is held by the service, unless that very change was refused.
    void checkSettingsHeld() {
        for (auto it = settingSaves.begin(); it != settingSaves.end(); it = settingSaves.erase(it)) {
            const QString held = it->held();
            if (held != it->value && !refusedWrite(it->path, it->value, it->pressed.at) &&
                firstTime(it->what.toStdString() + " lost", it->value))
                breakFound(it->what.toStdString() + " lost",
                           it->what + " \"" + it->value + "\" was done; the service holds \"" + held + "\"");
        }
    }

    // Settings: words typed into "About you" (a team's "About") and saved, the daily report's hour picked,
    // the profile's time zone picked and saved, or the cookies asked about answered (the chat's banner while
    // it asks, else the Privacy switch).
    void changeSetting(std::mt19937_64& rng) {
        if (!question().isEmpty() || userDialogOpen())
            return;
        const int which = int(rng() % 4);
        if (which == 0)
            saveAbout();
        else if (which == 1)
            pickReportHour(rng);
        else if (which == 2)
            pickZone(rng);
        else
            answerConsent(rng);
    }

    void saveAbout() {
        const QPointer<NolvarTab> tab =
            settingsTab<NolvarTab>(QStringLiteral("nolvar"), QString(), [](NolvarTab* t) {
                return !t->cards().isEmpty() && t->cards().first()->saveButton() &&
                       readyToClick(t->cards().first()->area());
            });
        if (!tab) {
            std::cout << "  the Nolvar tab did not show" << std::endl;
            return;
        }
        const QString space = shownScreen<SettingsScreen>()->route().chosen.id;
        const QPointer<TextCard> card = tab->cards().first();
        if (!clickThrough(card->area()->editor()) ||
            !spinUntil([&] { return !card || card->area()->editor()->hasFocus(); }, 2000) || !card)
            return;
        QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
        const QString marker = nextMarker();
        type(QStringLiteral(" ") + marker);
        if (!card)
            return;
        const QString typed = card->area()->text();
        const QString title = card->area()->accessibleName();
        const QPointer<MButton> save = card->saveButton();
        std::cout << "  " << title.toStdString() << " \"" << typed.toStdString() << "\": Save" << std::endl;
        const Saved saved{title, typed,
                          [this, space] { return storedSetting(space, QStringLiteral("about")); },
                          QStringLiteral("/api/settings"), mark()};
        // Not ready to press: the words stay typed, and a way out asks about them.
        if (!clickThrough(save))
            return;
        auto more = extraDraws(1);
        pressAgain(more, [&] { clickThroughWindow(save); });
        checkKeysAfterPress(save, QStringLiteral("Save ") + title, settingsShown());
        settingSaves.insert(space + QStringLiteral(" about"), saved);
        awaitSaved(saved, marker, [&] {
            return card && card->area()->text() == typed && card->saveButton() &&
                   readyToClick(card->saveButton());
        });
    }

    // The daily report's hour of the team space, picked in its menu (now and then picked again as the
    // picker still shows the hour before): the service's once its save has landed.
    void pickReportHour(std::mt19937_64& rng) {
        const QString space = QStringLiteral("team-studio");
        const QPointer<ReportTab> tab =
            settingsTab<ReportTab>(QStringLiteral("report"), space, [](ReportTab* t) {
                return t->hourField() && readyToClick(t->hourField());
            });
        if (!tab) {
            std::cout << "  the report's hour did not show" << std::endl;
            return;
        }
        const auto face = [&]() -> QWidget* {
            return tab && tab->hourField() ? tab->hourField()->findChild<QAbstractButton*>() : nullptr;
        };
        const quint64 drawn = rng();
        if (!clickThrough(face()))
            return;
        QMenu* menu = openedMenu(3000);
        QAction* item = menu ? shownItem(menu, drawn) : nullptr;
        if (!item) {
            if (menu)
                QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        const QString label = item->text();
        const QString hour = QString::number(label.section(QLatin1Char(':'), 0, 0).toInt());
        const auto held = [this, space] {
            return storedSetting(space, QStringLiteral("reportHour"), QStringLiteral("9"));
        };
        std::cout << "  the report at " << label.toStdString() << " (held " << held().toStdString() << ")"
                  << std::endl;
        const Saved saved{QStringLiteral("the report's hour"), hour, held, QStringLiteral("/api/settings"),
                          mark()};
        nolvar::test::pick(menu, label);
        auto more = extraDraws(1);
        pressAgain(more, [&] {
            clickThroughWindow(face());
            if (QMenu* again = openedMenu(300))
                nolvar::test::pick(again, label);
        });
        settingSaves.insert(space + QStringLiteral(" reportHour"), saved);
        awaitSaved(saved, label, [&] {
            return tab && tab->hourField() && tab->hourField()->value().toString() == held() &&
                   readyToClick(tab->hourField());
        });
    }

    // The profile's time zone picked among those its menu shows, then Save.
    void pickZone(std::mt19937_64& rng) {
        const QPointer<AccountTab> tab =
            settingsTab<AccountTab>(QStringLiteral("account"), QString(), [](AccountTab* t) {
                return t->profileCard() && t->profileCard()->isLoaded() && t->profileCard()->zoneField() &&
                       readyToClick(t->profileCard()->zoneField());
            });
        if (!tab) {
            std::cout << "  the time zone did not show" << std::endl;
            return;
        }
        const QPointer<ProfileCard> card = tab->profileCard();
        const quint64 drawn = rng();
        if (!clickThrough(card->zoneField()->select()->findChild<QAbstractButton*>()))
            return;
        QMenu* menu = openedMenu(3000);
        QAction* item = menu ? shownItem(menu, drawn) : nullptr;
        if (!item) {
            if (menu)
                QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        const QString label = item->text();
        nolvar::test::pick(menu, label);
        if (!card)
            return;
        const QString zone = card->zoneField()->value();
        const QPointer<MButton> save = card->saveButton();
        std::cout << "  time zone " << label.toStdString() << (readyToClick(save) ? ", Save" : ", as it was")
                  << std::endl;
        if (!readyToClick(save))
            return;
        const QString personal = model().me()->personal;
        // The automatic zone is held as a flag; a picked one by its name.
        const auto held = [this, personal] {
            return storedSetting(personal, QStringLiteral("timezoneAuto"), QStringLiteral("true")) ==
                           QLatin1String("true")
                       ? QString()
                       : storedSetting(personal, QStringLiteral("timezone"));
        };
        const Saved saved{QStringLiteral("the time zone"), zone, held, QStringLiteral("/api/"), mark()};
        if (!clickThrough(save))
            return;
        auto more = extraDraws(1);
        pressAgain(more, [&] { clickThroughWindow(save); });
        checkKeysAfterPress(save, QStringLiteral("Save"), settingsShown());
        settingSaves.insert(personal + QStringLiteral(" timezone"), saved);
        awaitSaved(saved, label, [&] {
            return card && card->zoneField()->value() == zone && card->saveButton() &&
                   readyToClick(card->saveButton());
        });
    }

    // The cookies asked about: Accept or Refuse on the chat's banner while it asks (now and then pressed
    // again), else the Privacy switch flipped.
    void answerConsent(std::mt19937_64& rng) {
        const bool yes = rng() % 2;
        const auto held = [this] {
            return QString::fromStdString(query("SELECT analytics FROM accounts WHERE id = 'local'"));
        };
        ChatScreen* screen = chatScreen();
        const QPointer<Consent> banner = screen ? screen->findChild<Consent*>() : nullptr;
        if (banner && readyToClick(banner) && held().isEmpty()) {
            const QPointer<QWidget> chip = yes ? static_cast<QWidget*>(banner->acceptButton())
                                               : static_cast<QWidget*>(banner->refuseButton());
            std::cout << "  cookies: " << (yes ? "Accept" : "Refuse") << " on the banner" << std::endl;
            const Saved saved{QStringLiteral("the cookies' answer"), QString::fromLatin1(yes ? "yes" : "no"),
                              held, QStringLiteral("/api/me"), mark()};
            if (!clickThrough(chip))
                return;
            auto more = extraDraws(1);
            pressAgain(more, [&] { clickThroughWindow(chip); });
            checkKeysAfterPress(chip, yes ? QStringLiteral("Accept") : QStringLiteral("Refuse"), chatShown());
            settingSaves.insert(QStringLiteral("analytics"), saved);
            awaitSaved(saved, QStringLiteral("cookies"),
                       [&] { return banner && chip && readyToClick(chip); });
            return;
        }
        const QPointer<AccountTab> tab =
            settingsTab<AccountTab>(QStringLiteral("account"), QString(), [](AccountTab* t) {
                return t->privacyPart() && t->privacyPart()->cookiesSwitch() &&
                       readyToClick(t->privacyPart()->cookiesSwitch());
            });
        if (!tab) {
            std::cout << "  the Privacy switches did not show" << std::endl;
            return;
        }
        const QPointer<MSwitch> cookies = tab->privacyPart()->cookiesSwitch();
        const bool on = !cookies->isChecked();
        std::cout << "  cookies switched " << (on ? "on" : "off") << std::endl;
        const Saved saved{QStringLiteral("the cookies' answer"), QString::fromLatin1(on ? "yes" : "no"), held,
                          QStringLiteral("/api/me"), mark()};
        if (!clickThrough(cookies))
            return;
        checkKeysAfterPress(cookies, QStringLiteral("Cookies"), settingsShown());
        settingSaves.insert(QStringLiteral("analytics"), saved);
        awaitSaved(saved, QStringLiteral("cookies"), [&] {
            return cookies && readyToClick(cookies) &&
                   cookies->isChecked() == (held() == QLatin1String("yes"));
        });
    }

    // A team space's members: someone added by e-mail (Add now and then pressed again), someone the walk
    // added removed, or a space the walk made left (made first when there is none).
    void changeMembers(std::mt19937_64& rng) {
        if (!question().isEmpty() || userDialogOpen())
            return;
        const int which = int(rng() % 3);
        if (which == 2) {
            leaveSpace(rng);
            return;
        }
        const QString space = QStringLiteral("team-studio");
        const QPointer<WorkspaceTab> tab =
            settingsTab<WorkspaceTab>(QStringLiteral("workspace"), space, [](WorkspaceTab* t) {
                return t->members() && t->members()->model()->canManage() && !t->members()->rows().isEmpty();
            });
        if (!tab) {
            std::cout << "  the members did not show" << std::endl;
            return;
        }
        const QPointer<MembersPart> part = tab->members();
        // The members the walk added are the ones it may remove.
        QList<QPointer<QWidget>> removes;
        for (IconButton* button : part->findChildren<IconButton*>())
            if (button->accessibleName().startsWith(QLatin1String("Remove ")) && readyToClick(button))
                removes.append(button);
        if (which == 1 && !removes.isEmpty()) {
            const QPointer<QWidget> remove = removes.at(int(rng() % removes.size()));
            const QString title =
                remove->accessibleName().mid(7).section(QStringLiteral(" from the workspace"), 0, 0);
            const QString account = QString::fromStdString(
                query("SELECT id FROM accounts WHERE name = '" + title.toStdString() + "'"));
            std::cout << "  remove " << title.toStdString() << " (" << account.toStdString() << ")"
                      << std::endl;
            const Saved saved{QStringLiteral("the removal of ") + title, QStringLiteral("removed"),
                              [this, space, account] {
                                  return memberOf(space, account) ? QStringLiteral("a member")
                                                                  : QStringLiteral("removed");
                              },
                              QStringLiteral("/api/members/") + account, mark()};
            if (!clickThrough(remove))
                return;
            auto more = extraDraws(1);
            pressAgain(more, [&] { clickThroughWindow(remove); });
            // The removal is what the user wants held now, not the add that made them a member.
            settingSaves.remove(QStringLiteral("member ") + addedEmails.value(title));
            settingSaves.insert(QStringLiteral("member ") + account, saved);
            awaitSaved(saved, title, [&] { return remove && readyToClick(remove); });
            return;
        }
        // Add someone: its dialog, an address and a name typed, then Add.
        MButton* open = nullptr;
        for (MButton* button : part->findChildren<MButton*>())
            if (button->text() == QLatin1String("Add someone"))
                open = button;
        if (!clickThrough(open) ||
            !spinUntil([&] { return !part || readyToClick(part->emailField()->editor()); }, 3000) || !part)
            return;
        const QString marker = nextMarker();
        const QString email = marker + QStringLiteral("@walk.example");
        const QString name = QStringLiteral("Bo ") + marker;
        for (const auto& typed : {std::pair{part->emailField(), email}, std::pair{part->nameField(), name}}) {
            InputField* field = typed.first;
            if (!part || !clickThrough(field->editor()) ||
                !spinUntil([&] { return !part || field->editor()->hasFocus(); }, 2000) || !part)
                return;
            QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
            type(typed.second);
        }
        if (!part)
            return;
        const QPointer<MButton> add = part->addButton();
        const QPointer<Dialog> dialog = part->addDialog();
        std::cout << "  add " << name.toStdString() << " <" << email.toStdString() << ">" << std::endl;
        const auto held = [this, space, email] {
            return QString::fromStdString(
                query("SELECT COUNT(*) FROM members m JOIN accounts a ON a.id = m.account "
                      "WHERE m.workspace = '" +
                      space.toStdString() + "' AND a.email = '" + email.toStdString() + "'"));
        };
        const Saved saved{QStringLiteral("the member ") + name, QStringLiteral("1"), held,
                          QStringLiteral("/api/members"), mark()};
        if (!clickThrough(add))
            return;
        auto more = extraDraws(1);
        pressAgain(more, [&] { clickThroughWindow(add); });
        checkKeysAfterPress(add, QStringLiteral("Add"), settingsShown());
        settingSaves.insert(QStringLiteral("member ") + email, saved);
        addedEmails.insert(name, email);
        // Refused, the dialog stays with what was typed to add again.
        awaitSaved(saved, name, [&] {
            return part && part->addDialog()->isPresented() && part->emailField()->text() == email &&
                   part->nameField()->text() == name;
        });
        // Added, the dialog goes once the list shows them.
        if (saved.held() == saved.value &&
            !spinUntil([&] { return !dialog || !dialog->isPresented(); }, 8000) &&
            firstTime("dialog stays", name))
            breakFound("dialog stays",
                       "the Add someone dialog is still open 8 s after " + name + " was added");
    }

    // A space the walk made, left from its Workspace tab: Leave, then Leave again in its question (now and
    // then pressed again). Made first, by New workspace, when there is none.
    void leaveSpace(std::mt19937_64& rng) {
        const auto club = [this]() -> std::optional<Space> {
            if (model().me())
                for (const Space& space : model().me()->workspaces)
                    if (space.name.startsWith(QLatin1String("Club ")))
                        return space;
            return std::nullopt;
        };
        if (!club()) {
            std::cout << "  no space of the walk's to leave: one made first" << std::endl;
            newWorkspace(rng, true, rng() % 2);
            if (!question().isEmpty() || userDialogOpen() || !club())
                return;
        }
        const Space space = *club();
        const QPointer<WorkspaceTab> tab =
            settingsTab<WorkspaceTab>(QStringLiteral("workspace"), space.id, [](WorkspaceTab* t) {
                return t->leavePart() && readyToClick(t->leavePart()->leaveButton());
            });
        if (!tab) {
            std::cout << "  the Leave of " << space.name.toStdString() << " did not show" << std::endl;
            return;
        }
        const QPointer<LeavePart> part = tab->leavePart();
        if (!clickThrough(part->leaveButton()) ||
            !spinUntil(
                [&] { return !part || (part->confirmButton() && readyToClick(part->confirmButton())); },
                3000) ||
            !part)
            return;
        const QPointer<MButton> confirm = part->confirmButton();
        std::cout << "  leave " << space.name.toStdString() << " (" << space.id.toStdString() << ")"
                  << std::endl;
        const QString account = QString::fromLatin1(service::ServiceApp::localAccount);
        const Saved saved{QStringLiteral("leaving ") + space.name, QStringLiteral("left"),
                          [this, space, account] {
                              return memberOf(space.id, account) ? QStringLiteral("a member")
                                                                 : QStringLiteral("left");
                          },
                          QStringLiteral("/api/workspaces/leave"), mark()};
        if (!clickThrough(confirm))
            return;
        auto more = extraDraws(1);
        pressAgain(more, [&] { clickThroughWindow(confirm); });
        settingSaves.insert(QStringLiteral("leave ") + space.id, saved);
        awaitSaved(saved, space.name, [&] { return part && readyToClick(part->leaveButton()); });
    }

    // What the user made in a dialog is stored once, or its refusal was said.
    void checkMade() {
        const auto check = [&](QHash<QString, Made>& made, const std::string& what, const std::string& count,
                               const QString& path) {
            for (auto it = made.begin(); it != made.end(); it = made.erase(it)) {
                const int held = std::atoi(query(count + "'" + it.key().toStdString() + "'").c_str());
                // Only its own request's refusal excuses it, said naming it.
                const bool refused = refusedWrite(path, it.key(), it->at);
                if (held > 1 && firstTime("made twice", it.key()))
                    breakFound("made twice", "the " + QString::fromStdString(what) + " \"" + it.key() +
                                                 "\" is stored " + QString::number(held) + " times");
                if (held == 0 && !refused && firstTime(what + " lost", it.key()))
                    breakFound(what + " lost", "made the " + QString::fromStdString(what) + " \"" + it.key() +
                                                   "\"; the service holds none");
                if (held == 0 && refused && !saidNaming(it.key(), it->said) &&
                    firstTime("refusal unsaid", it.key()))
                    breakFound("refusal unsaid", "making the " + QString::fromStdString(what) + " \"" +
                                                     it.key() +
                                                     "\" was refused and no failure said named it");
            }
        };
        check(spaces, "workspace",
              "SELECT COUNT(*) FROM workspaces WHERE name = ", QStringLiteral("/api/workspaces"));
        check(events, "event",
              "SELECT COUNT(*) FROM events WHERE removed = 0 AND title = ", QStringLiteral("/api/events"));
        // An event's title saved, its form closed on the service's yes: held.
        if (!savedEvent.title.isEmpty()) {
            const QString held = QString::fromStdString(
                query(std::string("SELECT title FROM events WHERE id = '") + walkEvent + "'"));
            if (held != savedEvent.title && firstTime("event lost", savedEvent.title))
                breakFound("event lost", "saved the event's title \"" + savedEvent.title +
                                             "\" and its form closed; the service holds \"" + held + "\"");
            savedEvent = {};
        }
        for (auto it = shares.begin(); it != shares.end(); it = shares.erase(it)) {
            const int held = std::atoi(
                query("SELECT COUNT(*) FROM chat_shares WHERE chat = '" + it.key().toStdString() + "'")
                    .c_str());
            const bool refused = refusedWrite(
                QStringLiteral("/api/chats/") + it.key() + QStringLiteral("/share"), QString(), it->at);
            if (held == 0 && !refused && firstTime("share lost", it.key()))
                breakFound("share lost", "made a link to " + it.key() + "; the service holds none");
            // Said while its dialog, which names the chat, was open.
            if (held == 0 && refused && it->saidUntil <= it->said && firstTime("refusal unsaid", it.key()))
                breakFound("refusal unsaid",
                           "the link to " + it.key() +
                               " was refused and nothing said so while its dialog was open");
        }
    }

    // ---- The walk
    // -------------------------------------------------------------------------------------------

    // After each step has run, before a question it raised is answered: where a replay reads what its row
    // must reach.
    virtual void stepRan(const QString&) {}

    // A fresh service and app for the next walk, and a fresh record.
    void again() {
        TearDown();
        QFile::remove(dir.filePath("state.db"));
        stepsDone.clear();
        lastPick.clear();
        notOpenedChat.clear();
        knownAtPick.clear();
        knownChats.clear();
        newBoxes.clear();
        sentFrom.clear();
        origins.clear();
        listedIn.clear();
        drafts.clear();
        bound.clear();
        stored.clear();
        givenUp.clear();
        reported.clear();
        titles.clear();
        titlesLeft.clear();
        renames.clear();
        typedName.clear();
        typedTask.clear();
        addedTasks.clear();
        typedPerson.clear();
        addedPeople.clear();
        heldEdit.clear();
        stopped.clear();
        titleAt.clear();
        titleSaid.clear();
        titleMarkers.clear();
        cardPresses.clear();
        spaces.clear();
        events.clear();
        shares.clear();
        savedEvent = {};
        settingSaves.clear();
        deletions.clear();
        deletedChats.clear();
        renamedTitles.clear();
        failureShown.clear();
        failedAway.clear();

        sentAt.clear();
        heldSends.clear();
        // The words typed are numbered from the first again, as in a walk replayed alone.
        markerCount = 0;
        entries.clear();
        entryTitles.clear();
        saidAll.clear();
        SetUp();
    }

    // Plays `steps` (or, when empty, `count` drawn by weight); the kinds of break found.
    void walk(quint64 walkSeed, const QStringList& steps, int count) {
        seed = walkSeed;
        stepAt = previousStepAt = 0;
        keepPresses = 0;
        entriesAtStart = entryCount();
        clock.start();
        refusalTimes.clear();
        said.clear();
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, &sampler, [this] {
            const auto drawn = service->faults().drawnRefusals();
            const int now = int(drawn.size());
            if (refusalTimes.isEmpty() || refusalTimes.last().second != now) {
                for (int i = refusalTimes.isEmpty() ? 0 : refusalTimes.last().second; i < now; ++i)
                    std::cout << "  refused " << drawn[std::size_t(i)].method << " "
                              << drawn[std::size_t(i)].path
                              << (drawn[std::size_t(i)].dropped ? " (dropped)" : "")
                              << (drawn[std::size_t(i)].handled ? " (after it acted)" : "") << std::endl;
                refusalTimes.append({clock.elapsed(), now});
            }
        });
        sampler.start(100);
        faults.seed = seed;
        faults.maxDelayMs = 3000;
        faults.refuseRate = 0.08;
        // Some refusals come after the service stored the write: the reply is lost, not the write.
        faults.afterShare = 0.15;
        service->faults().setRandom(faults);
        walking = true;
        hold.start();
        personal = spaceShown();
        lastPick = shownPick();
        std::mt19937_64 drawSteps(seed);
        int totalWeight = 0;
        for (const auto& kind : stepKinds)
            totalWeight += kind.weight;
        std::mt19937_64 drawLater(seed * 104729u + 17u);
        int laterWeight = 0;
        for (const auto& kind : laterKinds)
            laterWeight += kind.weight;
        std::mt19937_64 drawNewer(seed * 1299709u + 29u);
        int newerWeight = 0;
        for (const auto& kind : newerKinds)
            newerWeight += kind.weight;
        std::mt19937_64 drawSetting(seed * 130363u + 29u);
        int settingWeight = 0;
        for (const auto& kind : settingKinds)
            settingWeight += kind.weight;
        const int length = steps.isEmpty() ? count : int(steps.size());
        for (stepIndex = 0; stepIndex < length && !HasFatalFailure(); ++stepIndex) {
            QString name;
            if (!steps.isEmpty()) {
                name = steps.at(stepIndex);
            } else {
                int drawn = int(drawSteps() % totalWeight);
                for (const auto& kind : stepKinds)
                    if ((drawn -= kind.weight) < 0 && name.isEmpty())
                        name = QString::fromLatin1(kind.name);
                // A user often types on while an answer comes, and sends what they typed.
                const QString before = stepsDone.isEmpty() ? QString() : stepsDone.last();
                const quint64 bias = drawSteps() % 6;
                if (before == QLatin1String("ret") && bias < 3)
                    name = QStringLiteral("type");
                else if (before == QLatin1String("type") && bias < 2)
                    name = QStringLiteral("ret");
                // A step added since the seeds were walked takes the place of the one drawn now and then,
                // from a stream of its own, so older seeds keep their other steps.
                const auto replaceFrom = [&name](std::mt19937_64& stream, int share, int weight,
                                                 const auto& kinds) {
                    if (int(stream() % 100) >= share)
                        return;
                    int pick = int(stream() % weight);
                    for (const auto& kind : kinds)
                        if ((pick -= kind.weight) < 0) {
                            name = QString::fromLatin1(kind.name);
                            return;
                        }
                };
                replaceFrom(drawLater, laterShare, laterWeight, laterKinds);
                replaceFrom(drawNewer, newerShare, newerWeight, newerKinds);
                replaceFrom(drawSetting, settingShare, settingWeight, settingKinds);
            }
            // A dialog left open covers the window: a user finishes with it before working the window.
            static const QStringList aboveDialogs{QStringLiteral("link"),   QStringLiteral("close"),
                                                  QStringLiteral("quit"),   QStringLiteral("signout"),
                                                  QStringLiteral("quick"),  QStringLiteral("wait"),
                                                  QStringLiteral("settle"), QStringLiteral("person")};
            if (userDialogOpen() && !aboveDialogs.contains(name))
                name = QStringLiteral("person");
            stepsDone.append(name);
            previousStepAt = std::exchange(stepAt, clock.elapsed());
            // Each step's own choices come from the seed and its place, so a replay makes the same ones.
            std::mt19937_64 rng(seed * 1000003u + quint64(stepIndex));
            std::cout << "step " << stepIndex << ": " << name.toStdString() << std::endl;
            hold.where = name;
            const QString pickBefore = lastPick;
            const std::set<QString> knownBefore = knownAtPick;
            const int notOpenedBefore = chatsNotOpened;
            dialogAtStep = topDialog();
            runStep(name, rng);
            stepRan(name);
            // A chat the step picked that did not load, said while the step still ran: the New chat the app
            // went to is where the user is, unless the step picked again after it was said (quick ask's chat
            // opened in the window, the same chat picked again after an earlier load of it failed).
            if (chatsNotOpened != notOpenedBefore && question().isEmpty() && !notOpenedChat.isEmpty() &&
                lastPick == QStringLiteral("chat:") + notOpenedChat &&
                pickActionsAtNotOpened == pickActions) {
                spinUntil([&] { return chatScreen() && chatScreen()->showsHome(); }, 3000);
                lastPick = newBoxOf(spaceShown());
            }
            const bool asked = !question().isEmpty();
            // Kept editing: the pick the question stopped did not happen.
            if (answerQuestion(rng)) {
                lastPick = pickBefore;
                knownAtPick = knownBefore;
            } else if (asked && lastPick.startsWith(QStringLiteral("new:"))) {
                // Left: the New chat comes only now, and after a question sent from the last one it is
                // another.
                spinUntil([&] { return chatScreen() && chatScreen()->showsHome(); }, 3000);
                lastPick = newBoxOf(spaceShown());
            }
            checkHold();
            checkStored();
            // A question's failure shown in its chat, with Try again, is said where it was asked.
            noteFailuresShown();
            checkBoxOwn();
            checkEditHeld();
            checkSaid();
            if (name == QLatin1String("settle"))
                checkSettled();
            // The walk's own reading is no hold of the app's.
            hold.rest();
        }
        settle();
        std::mt19937_64 last(seed);
        answerQuestion(last);
        checkHold();
        hold.stop();
        checkSettled();
        checkSaid();
        walking = false;
        service->faults().setRandom(std::nullopt);
    }

    void runStep(const QString& name, std::mt19937_64& rng) {
        if (name == QLatin1String("pick"))
            pickChat(rng);
        else if (name == QLatin1String("dpick"))
            pickChat(rng, true);
        else if (name == QLatin1String("link"))
            pickByLink(rng);
        else if (name == QLatin1String("close"))
            closeAndLink(rng);
        else if (name == QLatin1String("signout"))
            signOutAndIn(rng);
        else if (name == QLatin1String("palette"))
            pickFromPalette(rng);
        else if (name == QLatin1String("new"))
            newChat();
        else if (name == QLatin1String("type"))
            typeInBox();
        else if (name == QLatin1String("ret"))
            returnInBox();
        else if (name == QLatin1String("ws"))
            switchSpace(rng);
        else if (name == QLatin1String("title"))
            typeInEntry(rng, QStringLiteral("title"));
        else if (name == QLatin1String("summary"))
            typeInEntry(rng, QStringLiteral("summary"));
        else if (name == QLatin1String("part"))
            typeInEntryPart(rng);
        else if (name == QLatin1String("quit"))
            quitAndStart(rng);
        else if (name == QLatin1String("end"))
            quitAndStart(rng, 1 + int((rng() >> 17) % 3));
        else if (name == QLatin1String("evsave"))
            saveEvent(rng);
        else if (name == QLatin1String("setting"))
            changeSetting(rng);
        else if (name == QLatin1String("member"))
            changeMembers(rng);
        else if (name == QLatin1String("quick"))
            quickAsk(rng);
        else if (name == QLatin1String("shared"))
            sharedChat(rng);
        else if (name == QLatin1String("refused"))
            refusedSave(rng);
        else if (name == QLatin1String("stop"))
            stopAnswer(rng);
        else if (name == QLatin1String("tab"))
            tabAway(rng);
        else if (name == QLatin1String("rename"))
            renameChat(rng);
        else if (name == QLatin1String("delete"))
            deleteChat(rng);
        else if (name == QLatin1String("name"))
            typeName(rng);
        else if (name == QLatin1String("task"))
            typeTask(rng);
        else if (name == QLatin1String("person"))
            addPerson(rng);
        else if (name == QLatin1String("again"))
            askAgain(rng);
        else if (name == QLatin1String("edit"))
            editQuestion(rng);
        else if (name == QLatin1String("keep"))
            keepAnswer(rng);
        else if (name == QLatin1String("card"))
            pressCard(rng);
        else if (name == QLatin1String("dialog"))
            openDialog(rng);
        else if (name == QLatin1String("wait"))
            QTest::qWait(int(rng() % 2500));
        else if (name == QLatin1String("settle"))
            settle();
        else
            ADD_FAILURE() << "no step " << name.toStdString();
    }

    struct Origin {
        QString box;
        QString space;
    };

    QWindow* keys = nullptr;
    HoldMeter hold;
    service::RandomFaults faults;
    bool walking = false;
    quint64 seed = 0;
    int stepIndex = 0;
    QStringList stepsDone;
    QStringList entries;
    // Each entry's title as it was made, which its failures name.
    QHash<QString, QString> entryTitles;
    QString personal;
    // The user's last pick: "chat:<id>", a New chat's box "new:<space>:<n>", quick ask's "quick:<n>",
    // "entry:<id>", or "place".
    QString lastPick;
    // The dialog on top as the step began.
    QPointer<QWidget> dialogAtStep;
    std::set<QString> knownAtPick;
    std::set<QString> knownChats;
    // The space shown when a chat was picked from its list or by a link.
    QHash<QString, QString> listedIn;
    // The New chat each space shows now, and the boxes a question left (whose chat is made or refused).
    mutable QHash<QString, QString> newBoxes;
    mutable int newCount = 0;
    QSet<QString> sentFrom;
    int markerCount = 0;
    QHash<QString, Origin> origins;
    // Words typed into each box and not sent.
    QHash<QString, QStringList> drafts;
    // A New chat's or quick ask's box, and the chat its first question made.
    QHash<QString, QString> bound;
    QSet<QString> stored;
    // Questions the user agreed to remove (asked first by a retry of an earlier answer).
    QSet<QString> givenUp;
    std::set<QString> reported;
    // Titles typed and not yet seen stored, and the refusals of their entry before.
    QHash<QString, QString> titles;
    QHash<QString, qint64> titleAt;
    // The failures said before it was typed.
    QHash<QString, int> titleSaid;
    QHash<QString, int> titleQuits;
    // The marker typed last into each, which an analysis or a point keeps however it is cleaned up.
    QHash<QString, QString> titleMarkers;
    // The name last typed in Settings, until it is seen kept, stored or let go, and the refusals of the
    // profile's changes before.
    QString typedName;
    Mark nameMark;
    bool nameSaved = false;
    // The title typed last into the Tasks add row, the refusals of tasks before, and the titles added.
    QString typedTask;

    QHash<QString, Mark> addedTasks;
    // The same for the name typed into "Add someone", and the names added.
    QString typedPerson;
    Mark personMark;
    QHash<QString, Mark> addedPeople;
    // The danger toasts said since the last check: when (on `clock`), the refusals drawn by then, and what;
    // and when the count of refusals drawn changed, and to what.
    QElapsedTimer clock;
    QSet<QUuid> saidIds;
    struct Said {
        qint64 at = 0;
        int refusals = 0;
        QString text;
    };
    QList<Said> said;
    QList<std::pair<qint64, int>> refusalTimes;
    int saidCount = 0;
    // Picked chats that did not load, as the app said, and the last one, when its screen was still on it.
    int chatsNotOpened = 0;
    // Chats picked so far (a click, a link, the palette), counted as the pick is made, and how many had been
    // when a chat last did not open: a failure said before the step's own pick is an earlier load's.
    int pickActions = 0;
    int pickActionsAtNotOpened = -1;
    QString notOpenedChat;
    // When the step under way and the one before it began, on `clock`.
    qint64 stepAt = 0;
    qint64 previousStepAt = 0;
    // How long after a refusal is drawn its toast may come: the longest delay, the app's own retry, a load.
    static constexpr qint64 saidWithinMs = 10000;
    // The presses of Keep in the Brain, and the Brain's entries before the walk.
    int keepPresses = 0;
    int entriesAtStart = 0;
    // The words added to a question whose edit was left open.
    QString heldEdit;
    // Chats renamed: the title saved, the refusals of that chat's changes and the toasts said before.
    struct Rename {
        QString title;
        int refusals = 0;
        int said = 0;
        qint64 at = 0;
    };
    QHash<QString, Rename> renames;
    // Every title a chat was renamed to this walk (not cleared as each rename is checked).
    QMultiHash<QString, QString> renamedTitles;
    // Cards pressed: the chat, the decision, the refusals of such presses and the toasts said before.
    struct CardPress {
        QString chat;
        QString action;
        int refusals = 0;
        int said = 0;
        // The card's accessible name and state as pressed, and the record then.
        QString title;
        QString state;
        Mark pressed;
    };
    QHash<QString, CardPress> cardPresses;
    // Made in a dialog (keyed by name, title or chat): the refusals of such requests and the toasts before.
    struct Made {
        int refusals = 0;
        int said = 0;
        // The toasts said by the time its dialog closed.
        int saidUntil = 0;
        qint64 at = 0;
    };
    QHash<QString, Made> spaces;
    QHash<QString, Made> events;
    QHash<QString, Made> shares;
    // The event opened and changed, and its title last saved and closed, not yet seen stored.
    static constexpr const char* walkEvent = "walk-event";
    struct SavedEvent {
        QString title;
        Mark pressed;
    } savedEvent;
    // Changes made in Settings and to members, by what they change, not yet seen held.
    QHash<QString, Saved> settingSaves;
    // Chats deleted, and the record as each was.
    QHash<QString, Mark> deletions;
    // Every chat the user deleted this walk.
    QSet<QString> deletedChats;
    // Entries whose typed title the user left (Tab) while the page stays.
    QSet<QString> titlesLeft;
    // Questions whose failure their chat showed, with Try again.
    QSet<QString> failureShown;
    // Questions refused while the user was away from their chat, and said nowhere yet.
    QSet<QString> failedAway;
    // Words of questions the user stopped.
    QSet<QString> stopped;
    int quits = 0;
    // Words sent, and the refusals of questions before.
    QHash<QString, qint64> sentAt;
    // Boxes whose Return waits for their chat to load, and the refusals of questions before it.
    QHash<QString, qint64> heldSends;
    std::set<std::string> found;
    std::map<std::string, std::string> firstFound;
    // Every danger toast said in this walk, in order.
    QStringList saidAll;
};

} // namespace
