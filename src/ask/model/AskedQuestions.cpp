/*
 * Holds the questions put to chats apart from the Conversations that show them, so a question can
 * outlast its view. Each sits in m_questions under a key from keyOf(), entered by start(). Its
 * serial stays the same when name() moves it to the chat's id, which is why the later steps look
 * it up by serial. take() removes it, and keepFailed() can put it back with its error. m_session
 * is stamped on each question, and endAll() raises it to hide the earlier ones.
 */
#include "ask/model/AskedQuestions.h"

#include "ask/model/Conversation.h"

#include "client/API.h"
#include "client/EventStream.h"
#include "client/Notices.h"
#include "session/AppModel.h"
#include "session/Place.h"

#include <QUuid>

#include <algorithm>

namespace nolvar {

namespace {

const QString sessionsOwn = QStringLiteral("askedQuestions");
// The words naming a new chat that has no title yet: its question's.
constexpr int nameLength = 40;

} // namespace

AskedQuestions& AskedQuestions::of(AppModel& app) {
    // One instance per AppModel, found again by its object name and destroyed with the app as its
    // child.
    if (auto* asked = app.findChild<AskedQuestions*>(sessionsOwn, Qt::FindDirectChildrenOnly))
        return *asked;
    auto* asked = new AskedQuestions(&app, &app);
    asked->setObjectName(sessionsOwn);
    connect(&Notices::shared(), &Notices::posted, asked, [asked](const QString& notice) {
        if (notice == Notices::sessionEnded)
            asked->endAll();
    });
    connect(&app, &AppModel::chatDeleted, asked, &AskedQuestions::forget);
    return *asked;
}

AskedQuestions::AskedQuestions(AppModel* app, QObject* parent) : QObject(parent), m_app(app) {}

QString AskedQuestions::keyOf(const std::optional<QString>& id, const QString& local) {
    // A known id wins, then the key the caller already has; only with neither is a new one made.
    // m_keys remembers the made ones so that unanswered() can tell them from other keys.
    if (id)
        return *id;
    if (!local.isEmpty())
        return local;
    // The chat's name from now on: the service makes the chat under it.
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_keys.insert(key);
    return key;
}

QString AskedQuestions::resolve(const QString& key) const {
    // Follows one renaming, from the old key to the id; a key that was never renamed comes back as
    // it is.
    return m_named.value(key, key);
}

AskedQuestions::Question* AskedQuestions::find(const QString& key) {
    auto it = m_questions.find(resolve(key));
    // A question of an ended session counts as absent even while it is still in the map. The
    // pointer leads into m_questions, so don't hold it across an insert or erase.
    return it == m_questions.end() || it->session != m_session ? nullptr : &*it;
}

AskedQuestions::Question* AskedQuestions::running(quint64 serial) {
    // Matches by serial alone, whatever the session or the running flag, so a cancelled question
    // can still be reached.
    for (Question& question : m_questions)
        if (question.serial == serial)
            return &question;
    return nullptr;
}

bool AskedQuestions::Question::shows(const Conversation* conversation) const {
    return conversation && shownBy.contains(conversation);
}

bool AskedQuestions::Question::seen() const {
    return std::any_of(shownBy.begin(), shownBy.end(), [](const auto& shower) { return !shower.isNull(); });
}

bool AskedQuestions::Question::onScreen() const {
    return std::any_of(shownBy.begin(), shownBy.end(),
                       [](const auto& shower) { return shower && shower->onScreen(); });
}

bool AskedQuestions::start(const QString& key, Question question) {
    // Only a running question blocks a new one; one kept after a failure is replaced by the insert
    // below.
    if (const Question* running = find(key); running && running->running)
        return false;
    question.session = m_session;
    m_questions.insert(resolve(key), std::move(question));
    emit started(resolve(key));
    return true;
}

void AskedQuestions::show(const QString& key, Conversation* conversation) {
    Question* question = find(key);
    if (!question || question->shows(conversation))
        return;
    // Showers that have become null are dropped here, before the new one joins.
    question->shownBy.removeAll(nullptr);
    question->shownBy.append(conversation);
}

void AskedQuestions::name(quint64 serial, const QString& id) {
    for (auto it = m_questions.begin(); it != m_questions.end(); ++it) {
        if (it->serial != serial || it.key() == id)
            continue;
        const QString key = it.key();
        it->id = id;
        // Recorded before the check below, so the old key leads to `id` in both outcomes. In the
        // first, this question stays under its old key, where find() no longer reaches it but its
        // serial does.
        m_named.insert(key, id);
        // The chat opened by its id meanwhile asks a question of its own there: that one is the chat's now,
        // and this one ends under its own key.
        if (const auto asked = m_questions.constFind(id); asked != m_questions.cend() && asked->running) {
            emit named(key, id);
            return;
        }
        // Moved out before the erase, which ends `it`; the insert then replaces any finished
        // question under `id`. Returning at once keeps the loop from using the dead iterator.
        Question question = std::move(*it);
        m_questions.erase(it);
        m_questions.insert(id, std::move(question));
        emit named(key, id);
        return;
    }
}

std::optional<AskedQuestions::Question> AskedQuestions::take(quint64 serial, QString* key) {
    for (auto it = m_questions.begin(); it != m_questions.end(); ++it) {
        if (it->serial != serial)
            continue;
        // The key it is stored under now, which is the chat's id if name() has moved it; left
        // untouched when no question has the serial.
        if (key)
            *key = it.key();
        Question question = std::move(*it);
        m_questions.erase(it);
        return question;
    }
    return std::nullopt;
}

void AskedQuestions::keepFailed(const QString& key, Question question) {
    // A question asked since in the same chat stands in its place.
    if (const auto asked = m_questions.constFind(key); asked != m_questions.cend() && asked->running)
        return;
    question.running = false;
    question.live.reset();
    question.stream = nullptr;
    // Why: the error the question stays with.
    const QString why = question.thread.isEmpty() ? QString() : question.thread.last().text;
    // The title if there is one, else the first user message with any text, its whitespace
    // collapsed and cut to nameLength characters.
    QString name = question.title;
    for (const Message& message : question.thread)
        if (name.isEmpty() && message.role == QLatin1String("u"))
            name = API::firstCharacters(message.text.simplified(), nameLength);
    // Read before the question is moved into the map below. A failure already on screen is kept
    // without a toast.
    const bool away = !question.onScreen();
    if (m_app && m_app->me())
        question.space = m_app->me()->workspace.id;
    m_questions.insert(key, std::move(question));
    if (!m_app || !away)
        return;
    Toasts::Toast toast;
    // Trimming removes the space left at the end when `why` is empty.
    toast.text =
        QStringLiteral("The question in \u201C%1\u201D didn't get an answer. %2").arg(name, why).trimmed();
    toast.danger = true;
    toast.action = QStringLiteral("Open chat");
    toast.run = [app = m_app, key] {
        if (app)
            app->setPlace(Place::chat(key));
    };
    m_app->toasts().present(toast);
}

QList<AskedQuestions::Unanswered> AskedQuestions::unanswered() const {
    QList<Unanswered> kept;
    for (auto it = m_questions.cbegin(); it != m_questions.cend(); ++it) {
        if (it->running || it->cancelled || it->session != m_session)
            continue;
        // Searched from the end, so a thread of question, answer, question, error gives the second
        // question. A thread with no user message is left out.
        const auto asked = std::find_if(it->thread.crbegin(), it->thread.crend(), [](const Message& message) {
            return message.role == QLatin1String("u");
        });
        if (asked != it->thread.crend())
            kept.append({it.key(), !m_keys.contains(it.key()), it->space, *asked});
    }
    return kept;
}

void AskedQuestions::release(const Conversation* conversation) {
    // Only the view lets go; a running question goes on.
    for (Question& question : m_questions)
        question.shownBy.removeAll(conversation);
}

void AskedQuestions::forget(const QString& id) {
    // Resolved first, so a chat is found by its old key as well as its id.
    auto it = m_questions.find(resolve(id));
    if (it == m_questions.end())
        return;
    if (!it->running) {
        m_questions.erase(it);
        return;
    }
    // Its answer has no chat to go to: it ends as stopped, said nowhere.
    it->cancelled = true;
    if (it->stream)
        it->stream->cancel();
}

void AskedQuestions::endAll() {
    // Raised first, so from here on find() and unanswered() pass over all that was asked before.
    ++m_session;
    m_named.clear();
    for (auto it = m_questions.begin(); it != m_questions.end();) {
        if (!it->running) {
            it = m_questions.erase(it);
            continue;
        }
        // Running questions stay in the map, marked cancelled, so that take() can still collect
        // them by serial when their streams end.
        it->cancelled = true;
        if (it->stream)
            it->stream->cancel();
        ++it;
    }
}

} // namespace nolvar

#include "moc_AskedQuestions.cpp"
