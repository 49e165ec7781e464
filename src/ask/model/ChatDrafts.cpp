#include "ask/model/ChatDrafts.h"

#include "ask/model/AskedQuestions.h"
#include "session/AppModel.h"

#include <algorithm>

namespace nolvar {

ChatDrafts& ChatDrafts::of(AppModel& app) {
    if (auto* drafts = app.findChild<ChatDrafts*>(QString(), Qt::FindDirectChildrenOnly))
        return *drafts;
    return *new ChatDrafts(app);
}

ChatDrafts::ChatDrafts(AppModel& app) : QObject(&app) {
    const auto spaceOf = [](const AppModel& model) {
        return model.me() ? model.me()->workspace.id : QString();
    };
    m_space = spaceOf(app);
    // Whatever ends the session (the user, a refused token), the words typed in it go with it.
    connect(&app, &AppModel::phaseChanged, this, [this, model = &app] {
        if (model->phase() != AppModel::Phase::signedIn)
            clear();
    });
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
                emit given();
            });
}

AskDraft ChatDrafts::draft(const std::optional<QString>& chat) const {
    return chat ? m_chats.value(resolve(*chat)) : m_homes.value(m_space);
}

void ChatDrafts::keep(const std::optional<QString>& chat, const AskDraft& draft) {
    if (!chat) {
        if (draft.isEmpty())
            m_homes.remove(m_space);
        else
            m_homes.insert(m_space, draft);
    } else if (draft.isEmpty()) {
        m_chats.remove(resolve(*chat));
    } else {
        m_chats.insert(resolve(*chat), draft);
    }
}

void ChatDrafts::give(const std::optional<QString>& chat, const AskDraft& draft) {
    // The window's boxes keep their words as they are typed: what is kept is what they hold.
    keep(chat, joined(this->draft(chat), draft));
    emit given();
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

void ChatDrafts::clear() {
    m_chats.clear();
    m_named.clear();
    m_homes.clear();
}

qsizetype ChatDrafts::count() const {
    return m_chats.size() + m_homes.size();
}

} // namespace nolvar

#include "moc_ChatDrafts.cpp"
