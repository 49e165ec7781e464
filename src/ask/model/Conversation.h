#pragma once

#include "ask/model/AskedQuestions.h"
#include "ask/model/CardDecisions.h"
#include "ask/model/FollowUp.h"
#include "ask/model/Keeping.h"
#include "client/API.h"
#include "client/APIError.h"
#include "client/About.h"
#include "client/Message.h"
#include "session/Writes.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace nolvar {

class EventStream;

// One chat with the assistant as the app holds it: the thread, the question being answered and the answer
// text while it streams in. A question posts to the ask endpoint as an event stream; when it ends, its
// last event is folded into one answer. Confined to the main thread; setters announce real changes only.
//
// A question belongs to its chat, not to the conversation that asked it: a reset, an open or the
// conversation going lets it run on, kept with the session's asked questions, and a conversation back in
// its chat shows it again (its answer growing, Stop) and takes its end. Only Stop cancels it (and, with the
// session's writes, sign-out).
class Conversation : public QObject {
    Q_OBJECT
public:
    static constexpr int questionLimit = 2000;

    explicit Conversation(QObject* parent = nullptr);
    ~Conversation() override;

    const std::optional<QString>& id() const { return m_id; }
    const QString& title() const { return m_title; }
    const QList<Message>& messages() const { return m_messages; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& live() const { return m_live; }
    bool opening() const { return m_opening; }
    // Why the last open that ended `failed` did.
    const std::optional<APIError>& openError() const { return m_openError; }
    const std::optional<QString>& seed() const { return m_seed; }
    // The index of the answer that the change being reported brings in as a request ends, so that views
    // built for it can tell it as news; none outside that report.
    std::optional<qint64> arriving() const { return m_arriving; }
    Keeping& keeping() { return *m_keeping; }
    // The user's decisions on the answers' action cards. Each lands on the message of its card, here, even
    // when the card's view is gone or a newer question was asked meanwhile.
    CardDecisions& cardDecisions() { return *m_cardDecisions; }
    // The user's marks on answers (ratings, keeps, shares), card decisions and keeps run under the signed-in
    // session's writes: they land when the chat screen is gone, a failure shows as a toast, and sign-out ends
    // them. Until the conversation has them, a mark is not sent.
    void useWrites(Writes& writes);
    // The questions it asks are kept there, by chat, beyond the conversation; else it keeps its own. A
    // question another conversation starts in the chat shown here shows here too.
    void useQuestions(AskedQuestions& asked);
    // Whether what it shows is before the user now; a view that lives on hidden (a panel put away, a
    // window closed) says so. Without one, always.
    void setOnScreen(std::function<bool()> onScreen) { m_onScreen = std::move(onScreen); }
    bool onScreen() const { return !m_onScreen || m_onScreen(); }
    // Whether a request runs that stop() would cancel.
    bool hasTask() const;

    // Sends a question unless it is blank, a request runs or a chat loads. `retry` r rebuilds the thread from
    // its first r messages (a trailing question among them dropped) before the question joins it. A new
    // chat takes its id as the question is sent, made here and sent with it. A question running in the chat
    // (asked from another window) is shown instead, and this one is not sent. Ends once its request has (at
    // once when nothing was sent): what pressed for it is busy till then.
    QCoro::Task<> send(const QString& text, std::optional<qint64> retry = std::nullopt,
                       const QString& level = {}, const std::optional<About>& about = std::nullopt);
    void editAndResend(qint64 index, const QString& text);
    void regenerate(qint64 index, const QString& level);
    // How many questions come after the message at `index`: asking it again (editAndResend, regenerate)
    // drops them with their answers.
    qsizetype laterQuestions(qint64 index) const;
    // Cancels the running request (the composer's Stop); its end still folds what arrived.
    void stop();
    // How an open ended: the chat shown, no such chat, the service refusing it or out of reach (why in
    // openError()), or a newer open or reset taking the thread's place meanwhile.
    enum class Opened { loaded, gone, failed, replaced };
    // Loads a stored chat; `loaded` also when it is already shown. Never throws. From the call on it is the
    // picked chat: its id, no thread and `opening` until the load lands, so that nothing of the chat shown
    // before stays under the new one; no question is sent meanwhile. On failure it is an empty chat. A chat
    // with a question the service may not hold yet (running, or failed while the user was away) shows that
    // question's thread without a load; a new chat's own key (which the toast of its failure leads to) finds
    // it too.
    QCoro::Task<Opened> open(QString id);
    // The key its chat's questions are kept under with the session's asked questions: the id, or a new
    // chat's own key from its first question on; empty before.
    const QString& key() const { return m_key; }
    // The chat shown: its key, else its id; empty for a new chat not yet asked in.
    QString chatKey() const;
    void reset();
    std::optional<FollowUp> followUp() const;
    void setSeed(const std::optional<QString>& seed);
    // With the session's writes, it is also called for a question that ends after the conversation has gone:
    // it must not reach into its owner.
    void storeOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }
    // Where the live transcript tail of a séance being recorded comes from; sent as "room" when it has one.
    void setRoomTail(std::function<std::optional<QString>()> roomTail) { m_roomTail = std::move(roomTail); }

    // Feedback. rate() shows the new rating at once and posts it in the background (posts for one answer go
    // one at a time, the last press last); it returns whether to offer sharing the rated exchange.
    bool rate(qint64 index, qint64 rating);
    // Whether rate() would offer sharing the rated exchange, asked before it.
    bool asksToShare(qint64 index, qint64 rating) const;
    // None on success; the flag lands only on the answer that was asked about, if it is still there. The
    // outcome shows as a toast wherever the user is ("Thank you", "Kept in the Brain" or the failure).
    QCoro::Task<std::optional<Failure>> shareRating(qint64 index);
    QCoro::Task<std::optional<Failure>> keep(qint64 index);

    // The question of an answer: the nearest earlier question's text, "" when there is none.
    QString questionOf(qint64 index) const;

signals:
    void idChanged();
    void titleChanged();
    void messagesChanged();
    void busyChanged();
    void liveChanged();
    void openingChanged();
    void seedChanged();

private:
    struct RatingQueue {
        bool posting = false;
        std::optional<JSON> next;
        std::optional<QList<Message>> upTo; // see upTo()
    };

    void setId(const std::optional<QString>& id);
    void setTitle(const QString& title);
    void setMessages(QList<Message> messages);
    void setBusy(bool busy);
    void setLive(const std::optional<QString>& live);
    void growLive(const QString& streamed, const QString& delta);
    void setOpening(bool opening);
    void applyChat(const JSON& chat);
    void runChanged();
    // A decision on a card settled: every message of that card shows it.
    void settleCard(const QString& cardId, const QString& state, const QString& receipt,
                    const QString& undoId);
    // The cards of `messages` that stand at the same place as now take the state they have now: a decision
    // that settled while a question was answered outlasts the thread that question was sent from.
    void keepCardStates(QList<Message>& messages) const;
    // The thread changed under any request or reply still on its way.
    void newThread() { ++m_thread; }
    // The running question goes on to its end without this conversation: nothing of it lands here.
    void letGo();
    // Shows a question kept for the chat with this key, and takes its end.
    void follow(const QString& key, const AskedQuestions::Question& question);
    AskedQuestions::Question* shown() const;
    // A question's end, in the conversation in its chat.
    void land(AskedQuestions::Question question, std::optional<Message> answer, const JSON& last, bool isNew);
    bool isValid(qint64 index) const { return index >= 0 && index < m_messages.size(); }

    // kept: with a retry in a thread out of step with the stored one, what the retry keeps on screen.
    QCoro::Task<> streamAnswer(JSON body, bool isNew, quint64 serial, std::optional<QList<Message>> kept);
    // With the thread on screen out of step with the stored one, the messages up to the answer at `index`,
    // to find its stored place by; none while a position on screen is the stored one.
    std::optional<QList<Message>> upTo(qint64 index) const;
    // Where `kept` ends in the chat's stored thread, read from the service.
    static QCoro::Task<Result<qint64>> storedPlace(API api, QString chat, QList<Message> kept);
    // Posts a mark of an answer, its "index" first moved to the answer's stored place when `upTo` is given.
    static QCoro::Task<Result<JSON>> postMark(API api, QString path, JSON body,
                                              std::optional<QList<Message>> upTo);
    void postRating(const QString& key, JSON body, std::optional<QList<Message>> upTo);
    QCoro::Task<> drainRatings(QString key);
    JSON shareBody(qint64 index) const;
    JSON keepBody(qint64 index) const;
    QCoro::Task<std::optional<Failure>> markAfter(qint64 index, QString path, JSON body, bool Message::*flag,
                                                  QString done, QString failed);

    std::optional<QString> m_id;
    QString m_title;
    QList<Message> m_messages;
    bool m_busy = false;
    std::optional<QString> m_live;
    bool m_opening = false;
    std::optional<APIError> m_openError;
    std::optional<QString> m_seed;
    std::optional<qint64> m_arriving;
    // The thread on screen is the stored one, message for message: loaded, and since then only answered.
    bool m_inStep = true;
    QPointer<Writes> m_writes;
    Keeping* m_keeping;
    CardDecisions* m_cardDecisions;
    AskedQuestions* m_ownQuestions;
    QPointer<AskedQuestions> m_asked;
    // The key of the chat on screen with the asked questions; empty while it has none.
    QString m_key;
    std::function<void()> m_onChanged;
    std::function<bool()> m_onScreen;
    std::function<std::optional<QString>()> m_roomTail;

    quint64 m_thread = 0; // bumped whenever the thread is replaced or rebuilt
    QHash<QString, RatingQueue> m_ratings;
};

} // namespace nolvar
