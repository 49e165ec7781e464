#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "BrainScope.h"
#include "ChatStore.h"
#include "Owned.h"
#include "RouteKit.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>

namespace nolvar::service {

namespace {

const int wordDelayMs = 40;

std::string event(const QJsonObject& payload) {
    return "data: " + QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A chat name the app may make: a UUID in its plain lower-case form, as newId() writes one.
bool isNewChatId(const std::string& id) {
    const QString text = QString::fromStdString(id);
    const QUuid uuid = QUuid::fromString(text);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == text;
}

bool mentions(const QString& question, const char* pattern) {
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption)
        .match(question)
        .hasMatch();
}

// A chat's title from its first question: its first words, at most 40 characters.
QString titleOf(const QString& question) {
    QString title;
    for (const QString& word : question.simplified().split(u' ', Qt::SkipEmptyParts)) {
        if (title.size() + word.size() + 1 > 40)
            break;
        title += (title.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return title.isEmpty() ? question.left(40) : title;
}

// The levels an answer can be written at, lowest first; each costs `times` the usage of an ordinary answer.
struct Level {
    const char* level;
    const char* label;
    int times;
};
const Level levels[] = {{"standard", "Standard", 1}, {"think", "Think it through", 3}, {"deep", "Deep", 8}};

// The level asked for, or the lowest one for an empty or unknown level.
std::size_t levelAt(const QString& level) {
    for (std::size_t i = 0; i < std::size(levels); ++i)
        if (level == QLatin1String(levels[i].level))
            return i;
    return 0;
}

// The answer's level and the higher ones offered for asking again, each with its cost.
void addLevels(QJsonObject& answer, const QString& asked) {
    const std::size_t at = levelAt(asked);
    QJsonArray up;
    for (std::size_t i = at + 1; i < std::size(levels); ++i)
        up.append(
            QJsonObject{{"level", levels[i].level}, {"label", levels[i].label}, {"times", levels[i].times}});
    answer["level"] = levels[at].level;
    answer["up"] = up;
}

// The stand-in has no assistant: the answer repeats the question, and a few words in it ask for sources,
// choices or an action card, so that every kind of answer can be seen.
QJsonObject answerTo(ServiceApp& app, const std::string& account, const QString& question,
                     const QString& level) {
    QJsonObject answer{{"role", "m"}};
    if (mentions(question, "\\b(meeting|event|schedule)")) {
        answer["text"] = "";
        answer["card"] = QJsonObject{
            {"id", newId()},
            {"verb", "create_event"},
            {"title", "Add an event"},
            {"confirm", "Add it"},
            {"fields",
             QJsonArray{
                 QJsonObject{
                     {"key", "title"}, {"label", "Event"}, {"edit", "text"}, {"value", titleOf(question)}},
                 QJsonObject{{"key", "date"},
                             {"label", "Day"},
                             {"edit", "date"},
                             {"value", QDate::currentDate().addDays(1).toString(Qt::ISODate)}},
                 QJsonObject{{"key", "time"}, {"label", "Time"}, {"edit", "time"}, {"value", "10:00"}}}},
            {"state", "open"}};
        return answer;
    }
    if (mentions(question, "\\b(remind|card|task)")) {
        answer["text"] = "";
        answer["card"] = QJsonObject{
            {"id", newId()},
            {"verb", "create_task"},
            {"title", "Add a task"},
            {"confirm", "Add it"},
            {"fields",
             QJsonArray{
                 QJsonObject{
                     {"key", "title"}, {"label", "Task"}, {"edit", "text"}, {"value", titleOf(question)}},
                 QJsonObject{{"key", "due"},
                             {"label", "Due"},
                             {"edit", "date"},
                             {"value", QDate::currentDate().addDays(1).toString(Qt::ISODate)}}}},
            {"state", "open"}};
        return answer;
    }
    QString text = QStringLiteral("You asked: \u201C%1\u201D. This is the local Nolvar service; it has no "
                                  "assistant behind it, so it answers by repeating your question.")
                       .arg(question);
    if (mentions(question, "\\bsources?\\b")) {
        QJsonArray sources;
        // Each source with the day and kind the Brain shows for it, of the entries the asker's Brain lists
        // (the archive is not offered).
        std::string sql = "SELECT id, title, meeting_date, kind FROM brain WHERE 1";
        std::vector<Database::Value> params;
        appendScope(app, account, BrainScope{}, sql, params);
        const auto rows = app.database().query(sql + " ORDER BY title LIMIT 2", params);
        if (rows)
            for (const auto& row : *rows)
                sources.append(QJsonObject{{"id", QString::fromStdString(Database::text(row[0]))},
                                           {"title", QString::fromStdString(Database::text(row[1]))},
                                           {"day", QString::fromStdString(Database::text(row[2]))},
                                           {"kind", QString::fromStdString(Database::text(row[3]))}});
        answer["sources"] = sources;
        text += QStringLiteral(" Here are entries of your Brain to read.");
    }
    if (mentions(question, "\\b(choose|choice|choices|which)\\b")) {
        answer["choices"] = QJsonArray{"The first one", "The second one"};
        text += QStringLiteral(" Which one do you mean?");
    }
    addLevels(answer, level);
    answer["text"] = text;
    return answer;
}

// The answer's deltas in order: each word with the space that follows it.
std::vector<std::string> deltaEvents(const QString& text) {
    const auto words = text.split(u' ', Qt::SkipEmptyParts);
    std::vector<std::string> events;
    for (qsizetype i = 0; i < words.size(); ++i)
        events.push_back(event(QJsonObject{{"d", i + 1 < words.size() ? words[i] + u' ' : words[i]}}));
    return events;
}

// A whole number from a JSON number, clamped to [low, high] before the cast; `otherwise` for anything else.
qint64 wholeNumber(const QJsonValue& value, qint64 low, qint64 high, qint64 otherwise) {
    const double number = value.toDouble(std::nan(""));
    if (!std::isfinite(number))
        return otherwise;
    return qint64(std::clamp(std::trunc(number), double(low), double(high)));
}

// Rating, sharing and keeping each rewrite a stored message: one at a time, so none undoes another.
std::mutex messageEdits;

struct AnswerStream {
    std::vector<std::string> events;
    std::size_t next = 0;
};

// The rated or shared answer, when the chat is the account's and the position holds an answer.
std::optional<QJsonObject> ownAnswer(ServiceApp& app, const httplib::Request& request,
                                     const QJsonObject& body, std::string& chat, qint64& index) {
    chat = body.value("chat").toString().toStdString();
    index = wholeNumber(body.value("index"), -1, 1 << 30, -1);
    if (chat.empty() || index < 0 || !reaches(app, Owned::chat, chat, app.accountOf(request).value_or("")))
        return std::nullopt;
    auto message = chatstore::message(app.database(), chat, index);
    if (!message || message->value("role").toString() != QLatin1String("m"))
        return std::nullopt;
    return message;
}

} // namespace

bool addAskRoutes(ServiceApp& app, std::string& error) {
    if (!app.database().exec(
            "CREATE TABLE IF NOT EXISTS answer_ratings (chat TEXT NOT NULL, position INTEGER "
            "NOT NULL, rating INTEGER NOT NULL, shared INTEGER NOT NULL DEFAULT 0, question TEXT "
            "NOT NULL DEFAULT '', answer TEXT NOT NULL DEFAULT '', PRIMARY KEY (chat, position))")) {
        error = "Cannot set up the rating table: " + app.database().lastError();
        return false;
    }

    // A question: the chat is made (or rebuilt from a retry position), the question and its answer are kept,
    // and the chat is named, then the answer is streamed word by word, then its final event.
    app.server().Post("/api/ask", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        const QString question = body ? body->value("question").toString().trimmed() : QString();
        if (question.isEmpty())
            return ServiceApp::sendError(response, 400, "Ask a question.");
        auto& db = app.database();
        const std::string account = app.accountOf(request).value_or("");
        std::string chat = body->value("chat").toString().toStdString();
        // A new chat may come named by the app, so that it has its id from its first question on: a UUID,
        // made here once and the same chat each time its first question comes again.
        const bool fresh = body->value("new").toBool() && !chat.empty();
        if (fresh && !isNewChatId(chat))
            return ServiceApp::sendError(response, 400, "That is not a name a new chat can have.");
        if (chat.empty())
            chat = newId().toStdString();
        if ((fresh || body->value("chat").toString().isEmpty()) &&
            !db.exec(
                "INSERT OR IGNORE INTO chats (id, workspace, title, snippet, account) SELECT ?, workspace, "
                "?, '', id FROM accounts WHERE id = ?",
                {chat, titleOf(question).toStdString(), account}))
            return ServiceApp::sendError(response, 500, "The chat could not be made.");
        // Another account's chat of that name is told apart from none by nothing.
        if (!reaches(app, Owned::chat, chat, account))
            return ServiceApp::sendError(response, 404, "That chat is gone.");
        const auto titles = db.query("SELECT title FROM chats WHERE id = ?", {chat});
        const QString title = titles && !titles->empty()
                                  ? QString::fromStdString(Database::text(titles->front()[0]))
                                  : QString();

        std::lock_guard edit(messageEdits);
        QJsonArray thread = chatstore::messages(db, chat);
        qint64 keep = thread.size();
        if (body->contains("retry")) {
            keep = wholeNumber(body->value("retry"), 0, thread.size(), thread.size());
            if (keep > 0 && thread[keep - 1].toObject().value("role").toString() == QLatin1String("u"))
                --keep;
        }
        QJsonObject asked{{"role", "u"}, {"text", question}};
        const QString about = body->value("about").toString();
        if (!about.isEmpty()) {
            // An entry the asker cannot reach is told apart from none by nothing, not even its title.
            const auto rows = reaches(app, Owned::entry, about.toStdString(), account)
                                  ? db.query("SELECT title FROM brain WHERE id = ?", {about.toStdString()})
                                  : std::nullopt;
            asked["about"] = QJsonObject{
                {"id", about},
                {"title", rows && !rows->empty() ? QString::fromStdString(Database::text(rows->front()[0]))
                                                 : QStringLiteral("Untitled")}};
        }
        const QJsonObject answer = answerTo(app, account, question, body->value("level").toString());
        if (!db.exec("DELETE FROM chat_messages WHERE chat = ? AND position >= ?",
                     {chat, std::int64_t(keep)}) ||
            !chatstore::put(db, chat, keep, asked) || !chatstore::put(db, chat, keep + 1, answer) ||
            !db.exec("UPDATE chats SET snippet = ?, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE "
                     "id = ?",
                     {answer.value("text").toString().left(120).toStdString(), chat}))
            return ServiceApp::sendError(response, 500, "The question could not be kept.");

        const QJsonObject named{{"id", QString::fromStdString(chat)}, {"title", title}};
        QJsonObject last = answer;
        last.remove("role");
        last["done"] = true;
        last["chat"] = named;
        auto stream = std::make_shared<AnswerStream>();
        // The chat is named first, as it is stored already: an answer stopped or cut short on its way still
        // belongs to it, and the next question goes there.
        stream->events.push_back(event(QJsonObject{{"chat", named}}));
        for (std::string& delta : deltaEvents(answer.value("text").toString()))
            stream->events.push_back(std::move(delta));
        stream->events.push_back(event(last));
        stream->events.push_back("data: [DONE]\n\n");
        response.set_header("Cache-Control", "no-cache");
        response.set_chunked_content_provider("text/event-stream",
                                              [&app, stream](std::size_t, httplib::DataSink& sink) {
                                                  if (stream->next > 0 && !app.pause(wordDelayMs))
                                                      return false;
                                                  if (stream->next == stream->events.size()) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  const auto& text = stream->events[stream->next++];
                                                  return sink.write(text.data(), text.size());
                                              });
    });

    // A rating of an answer, or the agreement to share the rated exchange.
    app.server().Post("/api/ask/rate", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "The rating is not readable.");
        std::string chat;
        qint64 index = -1;
        std::lock_guard edit(messageEdits);
        auto answer = ownAnswer(app, request, *body, chat, index);
        // A rating of a chat that was never stored is taken and forgotten.
        if (!answer)
            return ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
        const qint64 rating = wholeNumber(body->value("rating"), -1, 1, 0);
        const bool share = body->value("share").toBool();
        (*answer)["rating"] = rating;
        if (share)
            (*answer)["shared"] = true;
        auto& db = app.database();
        const bool stored =
            chatstore::put(db, chat, index, *answer) &&
            (share
                 ? db.exec("UPDATE answer_ratings SET shared = 1 WHERE chat = ? AND position = ?",
                           {chat, std::int64_t(index)})
                 : db.exec("INSERT OR REPLACE INTO answer_ratings (chat, position, rating, question, answer) "
                           "VALUES (?, ?, ?, ?, ?)",
                           {chat, std::int64_t(index), std::int64_t(rating),
                            body->value("question").toString().toStdString(),
                            body->value("answer").toString().toStdString()}));
        if (!stored)
            return ServiceApp::sendError(response, 500, "The rating could not be kept.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    // An answer kept in the Brain.
    app.server().Post("/api/ask/keep", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        const QString text = body ? body->value("answer").toString().trimmed() : QString();
        if (text.isEmpty())
            return ServiceApp::sendError(response, 400, "There is nothing to keep.");
        const QString question = body->value("question").toString().trimmed();
        const QString title = question.isEmpty() ? QStringLiteral("Kept answer") : titleOf(question);
        const QString id = newId();
        auto& db = app.database();
        // Kept today, its words its summary, in the space of its chat: the list and the entry page tell the
        // same.
        const std::string account = app.accountOf(request).value_or("");
        const std::string space = keepingSpace(app, account, {}, request.get_header_value("X-Nolvar-Space"));
        if (!db.exec(
                "INSERT INTO brain (id, title, text, kind, created_at, meeting_date, summary, summary_state, "
                "workspace_id, account) VALUES (?, ?, ?, 'note', ?, ?, ?, 'ready', ?, ?)",
                {id.toStdString(), title.toStdString(), text.toStdString(),
                 QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString(),
                 QDate::currentDate().toString(Qt::ISODate).toStdString(), text.toStdString(), space,
                 account}))
            return ServiceApp::sendError(response, 500, "The answer could not be kept.");
        std::string chat;
        qint64 index = -1;
        std::lock_guard edit(messageEdits);
        if (auto answer = ownAnswer(app, request, *body, chat, index)) {
            (*answer)["kept"] = true;
            chatstore::put(db, chat, index, *answer);
        }
        ServiceApp::sendJson(
            response, 200, QJsonObject{{"ok", true}, {"memory", QJsonObject{{"id", id}, {"title", title}}}});
    });
    return true;
}

} // namespace nolvar::service
