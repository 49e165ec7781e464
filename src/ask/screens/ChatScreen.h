#pragma once

#include "ask/screens/BoxDraft.h"
#include "ask/screens/ChatShareForm.h"
#include "client/Chip.h"
#include "client/JSON.h"
#include "design/Dialog.h"
#include "session/ChatActions.h"
#include "session/PlaceScreen.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedLayout;

namespace nolvar {

class AppModel;
class ChatHome;
class Composer;
class ChatShareForm;
class ChatThread;
class Conversation;
class Dialog;
class HomeModel;

// The chat place: one conversation for as long as the screen lives, shown as the home while the chat is
// new and empty, else as the thread. It follows the place's chat id (open a stored chat, or start anew),
// moves the place to the chat's id once the first answer brings one, loads the home's suggestion chips
// and shows the Share dialog.
class ChatScreen : public QWidget, public PlaceScreen {
    Q_OBJECT
public:
    ChatScreen(AppModel& app, std::optional<QString> chatId, ChatActions actions, QWidget* parent = nullptr);
    ~ChatScreen() override;

    Conversation& conversation() { return *m_conversation; }
    const std::optional<QString>& chatId() const { return m_chatId; }
    // The place names another chat (or a new one): open it, or start a new chat.
    void setChatId(const std::optional<QString>& chatId);
    void follow(const Place& place) override { setChatId(place.payload); }
    // The chat on screen, named by the place once its id came.
    bool shows(const Place& place) const override;
    bool showsHome() const;
    // Takes a new chat request, or an ask ("type", "voice") that the visible composer can take.
    bool take(const PlaceRequest& request) override;
    // The composer on show: the home's or the thread's.
    Composer* composer() const;
    ChatHome* home() const { return m_home; }
    ChatThread* thread() const { return m_thread; }
    const QList<Chip>& chips() const;
    const QString& hello() const { return m_hello; }
    bool isSharing() const { return m_sharing; }
    void setSharing(bool sharing);
    ChatShareForm* shareForm() const { return m_form; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Tab goes from the ask box through the page as drawn, top to bottom, then out of the screen: the rows of
    // a thread are made in any order, and the ask box is drawn below them but comes first.
    bool focusNextPrevChild(bool next) override;

private:
    void lifecycle();
    void startNewChat();
    void followChatId();
    void greet();
    void loadChips();
    QCoro::Task<> tapChip(const Chip& chip);
    QWidget* receipts(qint64 position);
    void arrange();
    void buildHome();
    // The controls Tab stops at, as drawn: the ask box's, then the page's.
    QList<QWidget*> tabStops() const;
    void orderTabs();
    void chainTabs(const QList<QWidget*>& stops);
    // Whether the window's chain goes from each of `stops` to the next, past controls that take no Tab.
    bool chainHolds(const QList<QWidget*>& stops) const;

    AppModel& m_app;
    std::optional<QString> m_chatId;
    ChatActions m_actions;
    Conversation* m_conversation;
    HomeModel* m_homeModel;
    QString m_hello;
    bool m_sharing = false;
    bool m_compact = false;
    quint64 m_run = 0; // bumped for every lifecycle run: an older run's load no longer speaks
    // Set once the screen is made: a rename while its place is still putting it up would build a second.
    bool m_built = false;
    QStackedLayout* m_stack = nullptr;
    ChatHome* m_home = nullptr;
    ChatThread* m_thread = nullptr;
    QPointer<Dialog> m_dialog;
    QPointer<ChatShareForm> m_form;
    QList<QPointer<QWidget>> m_chained; // the stops as the chain last took them
    // What is typed in the home's box and in the thread's stays with the chat it was typed for.
    std::unique_ptr<BoxDraft> m_homeDraft;
    std::unique_ptr<BoxDraft> m_threadDraft;
};

} // namespace nolvar
