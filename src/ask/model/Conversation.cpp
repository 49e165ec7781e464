#include "ask/model/Conversation.h"

#include "ask/model/AnswerFold.h"
#include "ask/model/StoredPosition.h"
#include "client/API.h"
#include "client/EventStream.h"
#include "client/Reading.h"
#include "client/RequestRecipe.h"

#include <QDateTime>

#include <memory>

namespace nolvar {

namespace {

const QString askPath = QStringLiteral("/api/ask");
const QString ratePath = QStringLiteral("/api/ask/rate");
const QString keepPath = QStringLiteral("/api/ask/keep");
// The most of a streamed answer that is shown, as much as a stored answer keeps; pieces past it are dropped.
constexpr qsizetype answerLength = 200000;

// The same answer still stands at its place: a flag may land on it.
bool sameAnswer(const Message& a, const Message& b) {
    return a.role == b.role && a.text == b.text && a.identity() == b.identity();
}

QList<Message> messagesOf(const JSON& chat) {
    QList<Message> messages;
    const JSONArray list = readList(chat["msgs"]);
    for (size_t i = 0; i < list.size(); ++i)
        messages.append(Message::from(list[i], qint64(i)));
    return messages;
}

} // namespace

Conversation::Conversation(QObject* parent)
    : QObject(parent), m_keeping(new Keeping(this)), m_cardDecisions(new CardDecisions(this)),
      m_ownQuestions(new AskedQuestions(nullptr, this)) {
    connect(m_cardDecisions, &CardDecisions::settled, this, &Conversation::settleCard);
    useQuestions(*m_ownQuestions);
}

void Conversation::useQuestions(AskedQuestions& asked) {
    if (m_asked)
        disconnect(m_asked, nullptr, this, nullptr);
    m_asked = &asked;
    // A question asked in the chat shown here from another window (the panel, the main window) shows here
    // too, with Stop: the chat has one question running, whichever window shows it.
    connect(&asked, &AskedQuestions::started, this, [this](const QString& key) {
        const QString chat = chatKey();
        if (m_opening || chat.isEmpty() || !m_asked || m_asked->resolve(chat) != key)
            return;
        const AskedQuestions::Question* running = m_asked->find(key);
        if (!running || running->shows(this))
            return;
        const AskedQuestions::Question question = *running;
        follow(key, question);
    });
}

QString Conversation::chatKey() const {
    return m_key.isEmpty() ? m_id.value_or(QString()) : m_key;
}

void Conversation::useWrites(Writes& writes) {
    m_writes = &writes;
    m_keeping->useWrites(writes);
    m_cardDecisions->useWrites(writes);
}

Conversation::~Conversation() = default;

void Conversation::setId(const std::optional<QString>& id) {
    if (id == m_id)
        return;
    m_id = id;
    emit idChanged();
}

void Conversation::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void Conversation::setMessages(QList<Message> messages) {
    if (messages == m_messages)
        return;
    m_messages = std::move(messages);
    emit messagesChanged();
}

void Conversation::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void Conversation::setLive(const std::optional<QString>& live) {
    if (live == m_live)
        return;
    m_live = live;
    emit liveChanged();
}

void Conversation::growLive(const QString& streamed, const QString& delta) {
    // In place: comparing and copying the whole answer for every piece made a long stream quadratic.
    if (m_live)
        m_live->append(delta);
    else
        m_live = streamed;
    emit liveChanged();
}

void Conversation::setOpening(bool opening) {
    if (opening == m_opening)
        return;
    m_opening = opening;
    emit openingChanged();
}

void Conversation::setSeed(const std::optional<QString>& seed) {
    if (seed == m_seed)
        return;
    m_seed = seed;
    emit seedChanged();
}

void Conversation::runChanged() {
    if (m_onChanged)
        m_onChanged();
}

QCoro::Task<> Conversation::send(const QString& text, std::optional<qint64> retry, const QString& level,
                                 const std::optional<About>& about) {
    const QString question = API::firstCharacters(text.trimmed(), questionLimit);
    // While a picked chat loads, its thread is not here to ask in: the question waits for it.
    if (question.isEmpty() || m_busy || m_opening)
        return []() -> QCoro::Task<> { co_return; }();
    if (!m_asked)
        useQuestions(*m_ownQuestions);
    // One question runs in a chat at a time: one asked there from another window shows here instead.
    if (const QString chat = chatKey(); !chat.isEmpty()) {
        if (const AskedQuestions::Question* running = m_asked->find(chat); running && running->running) {
            const AskedQuestions::Question shown = *running;
            follow(chat, shown);
            return []() -> QCoro::Task<> { co_return; }();
        }
    }

    QList<Message> base = m_messages;
    if (retry) {
        base = m_messages.mid(0, qsizetype(std::clamp<qint64>(*retry, 0, m_messages.size())));
        if (!base.isEmpty() && base.last().role == QLatin1String("u"))
            base.removeLast();
        newThread();
    }
    // The question is its chat's: kept under the chat's key, so that the chat shows it wherever it is opened.
    // The key comes first: those who hear the question start find the chat by it. A new chat's key is the
    // id it is made under, sent with its first question, so that nothing between the send and the answer's
    // first event leaves the chat nameless (a Stop, a drop): the next question goes to the same chat.
    letGo();
    const bool isNew = !m_id.has_value();
    m_key = m_asked->keyOf(m_id, m_key);
    // Until it answers there, the service may not hold the chat: it is made with the question.
    const bool unheld = m_asked->isOwnKey(m_key);
    // Once the thread on screen may hold what the service does not (or miss what it does), a retry's place
    // is read from the stored thread first: a position counted on screen would overwrite or repeat. A chat
    // not yet held has no stored thread to read; the service counts the place within what it holds.
    std::optional<QList<Message>> kept;
    if (retry && m_id && !m_inStep && !unheld)
        kept = base;
    Message asked;
    asked.index = base.size();
    asked.role = QStringLiteral("u");
    asked.text = question;
    asked.about = about;
    base.append(asked);
    setMessages(base);
    setBusy(true);
    setLive(std::nullopt);

    JSON body = JSON::object(
        {{QStringLiteral("question"), question},
         {QStringLiteral("chat"), m_key},
         {QStringLiteral("surface"), QStringLiteral("web")},
         {QStringLiteral("stream"), true},
         {QStringLiteral("level"), level},
         {QStringLiteral("about"), about ? about->id : QString()},
         {QStringLiteral("spoken_at"),
          QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC).toString(Qt::ISODate)}});
    if (retry)
        body.set(QStringLiteral("retry"), JSON(std::max<qint64>(*retry, 0)));
    if (unheld)
        body.set(QStringLiteral("new"), true);
    if (m_roomTail)
        if (const std::optional<QString> room = m_roomTail(); room && !room->isEmpty())
            body.set(QStringLiteral("room"), *room);

    AskedQuestions::Question running;
    running.serial = m_asked->nextSerial();
    running.id = m_key;
    running.title = m_title;
    running.thread = base;
    running.shownBy = {this};
    const quint64 serial = running.serial;
    m_asked->start(m_key, std::move(running));
    setId(m_key);
    return streamAnswer(std::move(body), isNew, serial, std::move(kept));
}

QCoro::Task<> Conversation::streamAnswer(JSON body, bool isNew, quint64 serial,
                                         std::optional<QList<Message>> kept) {
    QPointer<AskedQuestions> asked(m_asked);
    // Under the session's writes the question outlives its chat's screen: left for another chat or place,
    // it still reaches the service, which keeps the answer in its chat. Sign-out ends it.
    const bool outlives = !m_writes.isNull();
    const API api = outlives ? m_writes->api() : API(this);
    // Who lists the chats, for a request that ends with nobody in its chat.
    const std::function<void()> onChanged = outlives ? m_onChanged : std::function<void()>();
    // Until the service has it, a question is under way as a change is: a workspace switch, a sign-out or
    // Quit waits for it, so that it is stored, and a new chat's is made in the space it was asked in.
    QPointer<Writes> writes(m_writes);
    quint64 placing = writes ? writes->hold() : 0;
    const auto placed = [&] {
        if (placing && writes)
            writes->release(placing);
        placing = 0;
    };
    bool placeKnown = true;
    std::optional<APIError> unread;
    if (kept) {
        auto read = storedPlace(api, body["chat"].text(), std::move(*kept));
        Result<qint64> place = co_await std::move(read);
        placeKnown = bool(place);
        if (place)
            body.set(QStringLiteral("retry"), JSON(*place));
        else if (!place.cancelled())
            // Sent blind, the retry could overwrite what the service holds: the question fails instead.
            unread = place.error();
    }
    AskedQuestions::Question* starting = asked ? asked->running(serial) : nullptr;
    std::unique_ptr<EventStream> stream;
    if (starting && !starting->cancelled && placeKnown) {
        stream = api.stream(askPath, std::move(body));
        starting->stream = stream.get();
    }
    QString streamed;
    JSON last;
    while (stream) {
        std::optional<JSON> event = co_await stream->next();
        placed();
        if (!event)
            break;
        AskedQuestions::Question* question = asked ? asked->running(serial) : nullptr;
        // The service answers in the chat: it holds it.
        if (question && question->id)
            asked->held(*question->id);
        QString delta = readText((*event)["d"]);
        if (delta.isEmpty()) {
            last = *event;
            // A chat the service names otherwise than it was asked in (a service that makes its own ids) is
            // that chat from now on.
            if (const std::optional<QString> id = last["chat"]["id"].string();
                id && question && question->id != id)
                asked->name(serial, *id);
            continue;
        }
        if (streamed.size() >= answerLength)
            continue;
        if (streamed.size() + delta.size() > answerLength)
            delta.truncate(answerLength - streamed.size());
        streamed += delta;
        if (!question)
            continue;
        question->live = streamed;
        // Copied: a conversation growing may leave the chat, which changes the list.
        const QList<QPointer<Conversation>> showers = question->shownBy;
        for (const QPointer<Conversation>& shower : showers)
            if (shower)
                shower->growLive(streamed, delta);
    }
    placed();

    const std::optional<QString> chatId = last["chat"]["id"].string();
    if (chatId && asked)
        asked->name(serial, *chatId);
    QString key;
    std::optional<AskedQuestions::Question> question = asked ? asked->take(serial, &key) : std::nullopt;
    const bool cancelled = question && question->cancelled;
    const std::optional<APIError> failure = stream ? stream->error() : unread;
    std::optional<Message> answer = foldAnswer(StreamEnd{last, streamed, failure, cancelled});
    // A question that failed with nobody before its chat stays there, which the service may not hold it
    // in, and is said at once; one the user saw fail is theirs to ask again, not kept. A view of it kept
    // hidden (a panel put away) takes its end too, which nobody sees.
    if (question && !question->onScreen() && answer && answer->error && !cancelled) {
        AskedQuestions::Question failed = *question;
        Message told = *answer;
        told.index = failed.thread.size();
        told.role = QStringLiteral("m");
        failed.thread.append(told);
        if (chatId)
            failed.id = chatId;
        asked->keepFailed(chatId.value_or(key), std::move(failed));
    }
    if (question && question->seen()) {
        // Every window in its chat takes its end.
        const QList<QPointer<Conversation>> showers = question->shownBy;
        for (const QPointer<Conversation>& shower : showers)
            if (shower)
                shower->land(*question, answer, last, isNew);
        co_return;
    }
    // The list of chats hears of the chat the question made or changed.
    if (onChanged && (chatId || isNew))
        onChanged();
}

void Conversation::land(AskedQuestions::Question question, std::optional<Message> answer, const JSON& last,
                        bool isNew) {
    QPointer<Conversation> self(this);
    // Nothing says what the service kept of a question that failed or was stopped.
    if (!answer || answer->error || question.cancelled)
        m_inStep = false;
    const std::optional<QString> chatId = last["chat"]["id"].string();
    if (chatId) {
        setId(chatId);
        if (const std::optional<QString> title = last["chat"]["title"].string())
            setTitle(*title);
        m_key = *chatId;
    }
    QList<Message> base = std::move(question.thread);
    std::optional<qint64> arriving;
    if (answer) {
        answer->index = base.size();
        answer->role = QStringLiteral("m");
        arriving = answer->index;
        base.append(*answer);
    }
    keepCardStates(base);
    m_arriving = arriving;
    setMessages(std::move(base));
    if (!self)
        return;
    m_arriving.reset();
    setLive(std::nullopt);
    setBusy(false);
    if (chatId || isNew)
        runChanged();
    if (!self)
        return;
    if (question.cancelled && !m_id)
        runChanged();
}

AskedQuestions::Question* Conversation::shown() const {
    AskedQuestions::Question* question = m_asked && !m_key.isEmpty() ? m_asked->find(m_key) : nullptr;
    return question && question->shows(this) ? question : nullptr;
}

bool Conversation::hasTask() const {
    const AskedQuestions::Question* question = shown();
    return question && question->running;
}

void Conversation::follow(const QString& key, const AskedQuestions::Question& question) {
    m_key = key;
    m_asked->show(key, this);
    setId(question.id);
    setTitle(question.title);
    setMessages(question.thread);
    m_inStep = false;
    setLive(question.live);
    setBusy(question.running);
}

void Conversation::stop() {
    AskedQuestions::Question* question = shown();
    if (!question || !question->running)
        return;
    // Before its stream starts (its place still being read), the question then never starts.
    question->cancelled = true;
    if (question->stream)
        question->stream->cancel();
}

void Conversation::editAndResend(qint64 index, const QString& text) {
    std::optional<About> about;
    if (isValid(index)) {
        const std::optional<About>& had = m_messages[index].about;
        if (had && text.contains(had->title))
            about = had;
    }
    send(text, index + 1, QString(), about);
}

qsizetype Conversation::laterQuestions(qint64 index) const {
    if (index < -1)
        return 0;
    return std::count_if(m_messages.begin() + std::min<qsizetype>(index + 1, m_messages.size()),
                         m_messages.end(), [](const Message& m) { return m.role == QLatin1String("u"); });
}

void Conversation::regenerate(qint64 index, const QString& level) {
    for (qint64 i = std::min<qint64>(index, m_messages.size()) - 1; i >= 0; --i) {
        if (m_messages[i].role == QLatin1String("u")) {
            // Copies: send() replaces the list the question stands in.
            const Message question = m_messages[i];
            send(question.text, index, level, question.about);
            return;
        }
    }
}

QCoro::Task<Conversation::Opened> Conversation::open(QString id) {
    if (id.isEmpty())
        co_return Opened::gone;
    if (m_id == id && !m_messages.isEmpty())
        co_return Opened::loaded;
    QPointer<Conversation> self(this);
    letGo();
    newThread();
    setLive(std::nullopt);
    setBusy(false);
    const quint64 thread = m_thread;
    m_keeping->setReceipts({});
    if (m_asked) {
        // Copied: showing it may run code that changes the kept questions.
        if (const AskedQuestions::Question* kept = m_asked->find(id)) {
            const AskedQuestions::Question question = *kept;
            follow(id, question);
            setOpening(false);
            co_return Opened::loaded;
        }
    }
    m_key.clear();
    // A new chat's key (a toast's way back) names the chat the service made of it, once it did.
    if (m_asked)
        id = m_asked->resolve(id);
    // From the pick on, the conversation is the picked chat, loading: the last chat's thread, its title and
    // its id go, so that nothing asked or shown meanwhile is taken for the last chat's.
    setOpening(true);
    setId(id);
    setTitle(QString());
    setMessages({});
    if (!self || m_thread != thread)
        co_return Opened::replaced;
    // A chat with its messages is a page, not a list.
    const QString path = QStringLiteral("/api/chats/") + API::segment(id);
    const API api(this);
    auto call = recipe::getPage(api, path);
    Result<JSON> reply = co_await std::move(call);
    if (!self || m_thread != thread)
        co_return Opened::replaced;
    if (!reply) {
        // It stands for no chat it could show.
        setId(std::nullopt);
        setOpening(false);
        // A cancelled load is the session ending: nothing to say.
        if (reply.cancelled())
            co_return Opened::replaced;
        if (reply.error().status() == 404)
            co_return Opened::gone;
        m_openError = reply.error();
        co_return Opened::failed;
    }
    applyChat((*reply)["chat"]);
    if (m_asked) {
        m_asked->held(id);
        // A question asked in the chat from another window while it loaded shows here too.
        if (const AskedQuestions::Question* kept = m_asked->find(id); kept && kept->running) {
            const AskedQuestions::Question question = *kept;
            follow(id, question);
        }
    }
    setOpening(false);
    co_return Opened::loaded;
}

void Conversation::applyChat(const JSON& chat) {
    setId(chat["id"].string());
    setTitle(readText(chat["title"]));
    setMessages(messagesOf(chat));
    m_inStep = true;
}

void Conversation::letGo() {
    if (m_asked)
        m_asked->release(this);
}

void Conversation::reset() {
    letGo();
    m_key.clear();
    newThread();
    setId(std::nullopt);
    setTitle(QString());
    setMessages({});
    m_inStep = true;
    setBusy(false);
    setLive(std::nullopt);
    setOpening(false);
    m_keeping->setReceipts({});
}

std::optional<FollowUp> Conversation::followUp() const {
    if (m_busy || m_messages.isEmpty())
        return std::nullopt;
    const Message& last = m_messages.last();
    if (last.role == QLatin1String("u"))
        return std::nullopt;
    if (last.card && last.card->state == QLatin1String("open"))
        return FollowUp::openCard(last.index);
    if (last.choices.size() >= 2)
        return FollowUp::withChoices(last.choices);
    return std::nullopt;
}

void Conversation::settleCard(const QString& cardId, const QString& state, const QString& receipt,
                              const QString& undoId) {
    bool changed = false;
    for (Message& message : m_messages) {
        if (!message.card || message.card->id != cardId)
            continue;
        Card& card = *message.card;
        if (card.state == state && card.receipt == receipt && card.undoId == undoId)
            continue;
        card.state = state;
        card.receipt = receipt;
        card.undoId = undoId;
        changed = true;
    }
    if (changed)
        emit messagesChanged();
}

void Conversation::keepCardStates(QList<Message>& messages) const {
    for (Message& message : messages) {
        if (!message.card || !isValid(message.index))
            continue;
        const Message& now = m_messages[message.index];
        if (!now.card || now.card->id != message.card->id)
            continue;
        message.card->state = now.card->state;
        message.card->receipt = now.card->receipt;
        message.card->undoId = now.card->undoId;
    }
}

QString Conversation::questionOf(qint64 index) const {
    for (qint64 i = std::min<qint64>(index, m_messages.size()) - 1; i >= 0; --i)
        if (m_messages[i].role == QLatin1String("u"))
            return m_messages[i].text;
    return QString();
}

bool Conversation::asksToShare(qint64 index, qint64 rating) const {
    if (!isValid(index))
        return false;
    const Message& answer = m_messages[index];
    // A press on the rating it has takes it back.
    return rating != 0 && rating != answer.rating && !answer.shared && m_id.has_value();
}

bool Conversation::rate(qint64 index, qint64 rating) {
    if (!isValid(index))
        return false;
    const bool ask = asksToShare(index, rating);
    Message& answer = m_messages[index];
    const qint64 fresh = rating == answer.rating ? 0 : rating;
    answer.rating = fresh;
    emit messagesChanged();
    const Message& rated = m_messages[index];
    const QString chat = m_id.value_or(QString());
    postRating(chat + QLatin1Char('#') + QString::number(index),
               JSON::object({{QStringLiteral("chat"), chat},
                             {QStringLiteral("index"), JSON(index)},
                             {QStringLiteral("rating"), JSON(fresh)},
                             {QStringLiteral("question"), questionOf(index)},
                             {QStringLiteral("answer"), rated.text}}),
               upTo(index));
    return ask;
}

std::optional<QList<Message>> Conversation::upTo(qint64 index) const {
    if (m_inStep || !m_id || !isValid(index))
        return std::nullopt;
    return m_messages.mid(0, index + 1);
}

QCoro::Task<Result<qint64>> Conversation::storedPlace(API api, QString chat, QList<Message> kept) {
    auto call = recipe::getPage(api, QStringLiteral("/api/chats/") + API::segment(chat));
    Result<JSON> stored = co_await std::move(call);
    if (!stored)
        co_return stored.failure();
    co_return storedPosition(kept, messagesOf((*stored)["chat"]));
}

QCoro::Task<Result<JSON>> Conversation::postMark(API api, QString path, JSON body,
                                                 std::optional<QList<Message>> upTo) {
    if (upTo) {
        auto read = storedPlace(api, body["chat"].text(), std::move(*upTo));
        Result<qint64> place = co_await std::move(read);
        if (!place)
            co_return place.failure();
        // The answer stands just before where the messages up to it end.
        body.set(QStringLiteral("index"), JSON(*place - 1));
    }
    auto post = api.post(path, std::move(body));
    co_return co_await std::move(post);
}

void Conversation::postRating(const QString& key, JSON body, std::optional<QList<Message>> upTo) {
    RatingQueue& queue = m_ratings[key];
    queue.next = std::move(body);
    queue.upTo = std::move(upTo);
    if (queue.posting)
        return;
    queue.posting = true;
    drainRatings(key);
}

// Posts of one answer's rating go one at a time, so the service ends with the last one pressed.
QCoro::Task<> Conversation::drainRatings(QString key) {
    QPointer<Conversation> self(this);
    for (;;) {
        auto it = m_ratings.find(key);
        if (it == m_ratings.end() || !it->next || !m_writes) {
            m_ratings.remove(key);
            co_return;
        }
        JSON body = std::move(*it->next);
        it->next.reset();
        // The rating shown stays as pressed either way; a failure says so where the user is.
        auto mark = postMark(m_writes->api(), ratePath, std::move(body), std::move(it->upTo));
        auto post = m_writes->run(QStringLiteral("Your rating of the answer wasn't saved."), std::move(mark));
        co_await std::move(post);
        if (!self)
            co_return;
    }
}

QCoro::Task<std::optional<Failure>> Conversation::markAfter(qint64 index, QString path, JSON body,
                                                            bool Message::*flag, QString done,
                                                            QString failed) {
    QPointer<Conversation> self(this);
    const quint64 thread = m_thread;
    const Message asked = m_messages[index];
    if (!m_writes) {
        const Failure signedOut{Cancelled{}};
        co_return signedOut;
    }
    // The mark lands when the chat screen is gone; only the flag on the answer needs this conversation.
    Writes::Change change;
    change.request = [path, body = std::move(body), place = upTo(index)](const API& api) {
        return postMark(api, path, body, place);
    };
    change.done = std::move(done);
    change.failed = std::move(failed);
    auto post = m_writes->change(std::move(change));
    Result<JSON> reply = co_await std::move(post);
    if (!reply)
        co_return reply.failure();
    if (!self || m_thread != thread || !isValid(index) || !sameAnswer(m_messages[index], asked))
        co_return std::nullopt;
    if (!(m_messages[index].*flag)) {
        m_messages[index].*flag = true;
        emit messagesChanged();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Failure>> Conversation::shareRating(qint64 index) {
    if (!isValid(index))
        co_return std::nullopt;
    // Built before the wait: g++ 12 cannot keep an initialiser list alive across one.
    JSON body = shareBody(index);
    auto mark = markAfter(index, ratePath, std::move(body), &Message::shared, QStringLiteral("Thank you"),
                          QStringLiteral("The answer wasn't shared."));
    co_return co_await std::move(mark);
}

QCoro::Task<std::optional<Failure>> Conversation::keep(qint64 index) {
    if (!isValid(index))
        co_return std::nullopt;
    JSON body = keepBody(index);
    auto mark =
        markAfter(index, keepPath, std::move(body), &Message::kept, QStringLiteral("Kept in the Brain"),
                  QStringLiteral("The answer wasn't kept in the Brain."));
    co_return co_await std::move(mark);
}

JSON Conversation::shareBody(qint64 index) const {
    return JSON::object({{QStringLiteral("chat"), m_id.value_or(QString())},
                         {QStringLiteral("index"), JSON(index)},
                         {QStringLiteral("rating"), JSON(m_messages[index].rating)},
                         {QStringLiteral("share"), true}});
}

JSON Conversation::keepBody(qint64 index) const {
    return JSON::object({{QStringLiteral("chat"), m_id.value_or(QString())},
                         {QStringLiteral("index"), JSON(index)},
                         {QStringLiteral("question"), questionOf(index)},
                         {QStringLiteral("answer"), m_messages[index].text}});
}

} // namespace nolvar

#include "moc_Conversation.cpp"
