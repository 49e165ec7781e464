#include "ask/model/ChatDrafts.h"

#include "ask/model/AskedQuestions.h"
#include "session/AppModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace nolvar {

ChatDrafts& ChatDrafts::of(AppModel& app) {
    if (auto* drafts = app.findChild<ChatDrafts*>(QString(), Qt::FindDirectChildrenOnly))
        return *drafts;
    return *new ChatDrafts(app);
}

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Typing goes on in bursts: one write a moment after the last key.
constexpr int writeAfterMs = 400;

JSON encodeDraft(const AskDraft& draft) {
    JSON json = JSON::object({{"text", draft.text}, {"anchor", draft.anchor}, {"cursor", draft.cursor}});
    if (draft.about)
        json.set(QStringLiteral("about"),
                 JSON::object({{"id", draft.about->id}, {"title", draft.about->title}}));
    return json;
}

std::optional<AskDraft> decodeDraft(const JSON& json) {
    const std::optional<QString> text = json["text"].string();
    if (!text || text->isEmpty())
        return std::nullopt;
    AskDraft draft;
    draft.text = *text;
    draft.about = About::from(json["about"]);
    const auto size = int(text->size());
    draft.anchor = std::clamp(int(json["anchor"].integer().value_or(size)), 0, size);
    draft.cursor = std::clamp(int(json["cursor"].integer().value_or(size)), 0, size);
    return draft;
}

} // namespace

ChatDrafts::ChatDrafts(AppModel& app) : QObject(&app), m_app(app) {
    m_write.setSingleShot(true);
    m_write.setInterval(writeAfterMs);
    connect(&m_write, &QTimer::timeout, this, &ChatDrafts::flush);
    // Quit, the tray's Quit and the session's end all end the event loop: what was typed last is written.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // Questions that failed where nobody saw them are written with the words, for the next launch.
        m_ending = true;
        if (!AskedQuestions::of(m_app).unanswered().isEmpty())
            m_dirty = true;
        flush();
        m_ended = true;
    });
    const auto spaceOf = [](const AppModel& model) {
        return model.me() ? model.me()->workspace.id : QString();
    };
    m_space = spaceOf(app);
    // Whatever ends the session (the user, a refused token), the words typed in it go with it.
    connect(&app, &AppModel::phaseChanged, this, &ChatDrafts::followAccount);
    connect(&app, &AppModel::meChanged, this, [this, model = &app, spaceOf] {
        const QString space = spaceOf(*model);
        if (space == m_space)
            return;
        // Words typed before the profile came were typed in the space it names.
        if (m_space.isEmpty() && m_homes.contains(m_space) && !m_homes.contains(space))
            m_homes.insert(space, m_homes.take(m_space));
        m_space = space;
        emit spaceChanged();
    });
    connect(&app, &AppModel::meChanged, this, &ChatDrafts::followAccount);
    connect(&app, &AppModel::chatDeleted, this, [this](const QString& id) { forget(id); });
    // A new chat's words go on with it under the name the service gave it. The chat may have been opened by
    // that id meanwhile (listed before its answer named it), its box typed in there too: both are the chat's
    // words, the earlier first, and a box standing for it shows them all.
    connect(&AskedQuestions::of(app), &AskedQuestions::named, this,
            [this](const QString& key, const QString& id) {
                m_named.insert(key, id);
                const AskDraft words = m_chats.take(key);
                if (words.isEmpty())
                    return;
                AskDraft& kept = m_chats[id];
                if (kept.isEmpty()) {
                    kept = words;
                } else {
                    const auto shift = int(words.text.size()) + 1;
                    kept.text = words.text + QLatin1Char(' ') + kept.text;
                    if (words.about)
                        kept.about = words.about;
                    kept.anchor += shift;
                    kept.cursor += shift;
                }
                touch();
                emit given();
            });
    followAccount();
}

ChatDrafts::~ChatDrafts() {
    // The app model goes (the app ends): its account's words are written as they stand.
    if (m_dirty && !m_account.isEmpty())
        write();
}

AskDraft ChatDrafts::draft(const std::optional<QString>& chat) const {
    return chat ? m_chats.value(resolve(*chat)) : m_homes.value(m_space);
}

void ChatDrafts::keep(const std::optional<QString>& chat, const AskDraft& draft) {
    if (!chat) {
        if (draft.isEmpty() ? !m_homes.remove(m_space) : m_homes.value(m_space) == draft)
            return;
        if (!draft.isEmpty())
            m_homes.insert(m_space, draft);
    } else {
        const QString id = resolve(*chat);
        if (draft.isEmpty() ? !m_chats.remove(id) : m_chats.value(id) == draft)
            return;
        if (!draft.isEmpty())
            m_chats.insert(id, draft);
    }
    touch();
}

void ChatDrafts::give(const std::optional<QString>& chat, const AskDraft& draft) {
    // The window's boxes keep their words as they are typed: what is kept is what they hold.
    keep(chat, joined(this->draft(chat), draft));
    emit given();
}

void ChatDrafts::giveBack(const std::optional<QString>& chat, const AskDraft& draft) {
    keep(chat, joined(draft, this->draft(chat)));
    emit given();
}

quint64 ChatDrafts::hold(const QString& chat, const AskDraft& draft) {
    const quint64 key = ++m_heldSerial;
    if (draft.isEmpty())
        return key;
    m_held.insert(key, {chat, draft});
    touch();
    return key;
}

void ChatDrafts::letGo(quint64 held) {
    if (m_held.remove(held))
        touch();
}

AskDraft ChatDrafts::joined(const AskDraft& kept, const AskDraft& words) {
    if (kept.isEmpty() || kept.text == words.text)
        return words.isEmpty() ? kept : words;
    if (words.isEmpty())
        return kept;
    // One chip to a box: a second one's subject stays as its title.
    QString text = words.text;
    std::optional<About> about = kept.about ? kept.about : words.about;
    if (kept.about && words.about)
        text.replace(QChar::ObjectReplacementCharacter, words.about->title);
    AskDraft both;
    both.text = kept.text + QLatin1Char(' ') + text;
    both.about = about;
    // The caret stays at the end of the words given, where they were being typed.
    const auto shift = int(kept.text.size()) + 1 + int(text.size()) - int(words.text.size());
    both.anchor = std::clamp(words.anchor + shift, 0, int(both.text.size()));
    both.cursor = std::clamp(words.cursor + shift, 0, int(both.text.size()));
    return both;
}

void ChatDrafts::forget(const std::optional<QString>& chat) {
    keep(chat, AskDraft{});
}

void ChatDrafts::keepQuick(const std::optional<QString>& chat, const AskDraft& draft) {
    const std::optional<QString> owner = draft.isEmpty() ? std::nullopt : chat;
    if (m_quick == draft && m_quickChat == owner)
        return;
    m_quick = draft;
    m_quickChat = owner;
    touch();
}

AskDraft ChatDrafts::takeQuick() {
    AskDraft kept = std::exchange(m_quickKept, AskDraft{});
    if (!kept.isEmpty())
        touch();
    return kept;
}

void ChatDrafts::clear() {
    const bool had = count() > 0 || !m_held.isEmpty() || !m_quick.isEmpty() || !m_quickKept.isEmpty();
    m_chats.clear();
    m_held.clear();
    m_named.clear();
    m_homes.clear();
    m_quick = {};
    m_quickChat.reset();
    m_quickKept = {};
    if (had)
        touch();
}

qsizetype ChatDrafts::count() const {
    return m_chats.size() + m_homes.size();
}

QList<ChatDrafts::Kept> ChatDrafts::all() const {
    QList<Kept> kept;
    for (auto it = m_chats.cbegin(); it != m_chats.cend(); ++it)
        kept.append({it.key(), QString(), it.value()});
    for (auto it = m_homes.cbegin(); it != m_homes.cend(); ++it)
        kept.append({std::nullopt, it.key(), it.value()});
    return kept;
}

QString ChatDrafts::storePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("ask-drafts.json"));
}

void ChatDrafts::touch() {
    emit changed();
    if (m_account.isEmpty() || m_ended)
        return;
    m_dirty = true;
    if (!m_write.isActive())
        m_write.start();
}

void ChatDrafts::flush() {
    m_write.stop();
    if (!std::exchange(m_dirty, false) || m_account.isEmpty())
        return;
    // The app ends in the middle of a sign-out: the words go with the session, as they would at its end.
    if (m_app.signingOut()) {
        m_account.clear();
        QFile::remove(storePath());
        return;
    }
    write();
}

void ChatDrafts::write() const {
    const QString path = storePath();
    QList<Kept> kept = all();
    // Words held for a load go back to their chat's box at the next launch, before what it kept.
    for (const auto& [chat, draft] : m_held) {
        const QString id = resolve(chat);
        auto into = std::find_if(kept.begin(), kept.end(), [&](const Kept& one) { return one.chat == id; });
        if (into == kept.end())
            kept.append({id, QString(), draft});
        else
            into->draft = joined(draft, into->draft);
    }
    // At the app's end, a question that failed where nobody saw it goes back to its chat's box (a chat the
    // service never made: the New chat's of its space), before what the box kept, to be asked again.
    if (m_ending)
        for (const AskedQuestions::Unanswered& failed : AskedQuestions::of(m_app).unanswered()) {
            AskDraft words;
            words.text = failed.question.text;
            words.anchor = words.cursor = int(words.text.size());
            if (words.isEmpty())
                continue;
            const std::optional<QString> chat =
                failed.held ? std::optional<QString>(resolve(failed.chat)) : std::nullopt;
            const QString space = failed.space.isEmpty() ? m_space : failed.space;
            auto into = std::find_if(kept.begin(), kept.end(), [&](const Kept& one) {
                return chat ? one.chat == chat : !one.chat && one.space == space;
            });
            if (into == kept.end())
                kept.append({chat, chat ? QString() : space, words});
            else
                into->draft = joined(words, into->draft);
        }
    // Words of the panel's box as it stands, else those read back that no box has taken yet.
    const bool live = !m_quick.isEmpty();
    const AskDraft& quick = live ? m_quick : m_quickKept;
    if (kept.isEmpty() && quick.isEmpty()) {
        QFile::remove(path);
        return;
    }
    JSON::Array chats;
    JSON::Array homes;
    for (const Kept& one : kept) {
        JSON json = encodeDraft(one.draft);
        if (one.chat) {
            json.set(QStringLiteral("chat"), *one.chat);
            chats.push_back(json);
        } else {
            json.set(QStringLiteral("space"), one.space);
            homes.push_back(json);
        }
    }
    JSON blob = JSON::object(
        {{"account", m_account}, {"chats", JSON(std::move(chats))}, {"homes", JSON(std::move(homes))}});
    if (!quick.isEmpty()) {
        JSON json = encodeDraft(quick);
        if (live && m_quickChat)
            json.set(QStringLiteral("chat"), *m_quickChat);
        blob.set(QStringLiteral("quick"), json);
    }
    const QByteArray bytes = blob.encoded();
    // A small file, written whole beside the old one and put in its place; private from its first byte.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        return;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(part);
}

void ChatDrafts::followAccount() {
    const bool signedIn = m_app.phase() == AppModel::Phase::signedIn;
    const QString account = signedIn && m_app.me() ? m_app.me()->account.id : QString();
    if (account == m_account && signedIn)
        return;
    // The session ended, or another account is signed in: nothing of the last one stays, on disk either.
    // The profile may come after the phase (a sign-in still reading it): the words typed meanwhile stay.
    if (!m_account.isEmpty() || !signedIn) {
        clear();
        m_write.stop();
        m_dirty = false;
        QFile::remove(storePath());
    }
    m_account = account;
    if (!m_account.isEmpty())
        restore();
}

void ChatDrafts::restore() {
    QFile file(storePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const JSON json = JSON::parse(file.readAll());
    file.close();
    // Another account's words are never shown: they went with its session.
    if (json["account"].text() != m_account) {
        QFile::remove(storePath());
        return;
    }
    bool restored = false;
    const auto take = [&](const JSON& list, bool chats) {
        if (!list.isArray())
            return;
        for (const JSON& item : list.arrayValue()) {
            const std::optional<AskDraft> draft = decodeDraft(item);
            const std::optional<QString> key = item[chats ? "chat" : "space"].string();
            if (!draft || !key || (chats && key->isEmpty()))
                continue;
            // Words typed in this session before the file was read stay.
            QHash<QString, AskDraft>& into = chats ? m_chats : m_homes;
            if (into.contains(*key))
                continue;
            into.insert(*key, *draft);
            restored = true;
        }
    };
    take(json["chats"], true);
    take(json["homes"], false);
    // The panel's words: a reply goes on in its chat's box, after what that box keeps; a new chat's
    // question waits for the panel's next box.
    if (const std::optional<AskDraft> quick = decodeDraft(json["quick"])) {
        const QString chat = json["quick"]["chat"].text();
        if (!chat.isEmpty()) {
            AskDraft& into = m_chats[chat];
            into = joined(into, *quick);
        } else if (m_quick.isEmpty()) {
            m_quickKept = *quick;
        }
        restored = true;
    }
    // Written again as they now stand: a reply given to its chat is given once.
    if (restored) {
        touch();
        emit given();
    }
}

} // namespace nolvar

#include "moc_ChatDrafts.cpp"
