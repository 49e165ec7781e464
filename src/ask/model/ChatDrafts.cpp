#include "ask/model/ChatDrafts.h"

#include "session/AppModel.h"

namespace nolvar {

ChatDrafts& ChatDrafts::of(AppModel& app) {
    if (auto* drafts = app.findChild<ChatDrafts*>(QString(), Qt::FindDirectChildrenOnly))
        return *drafts;
    return *new ChatDrafts(app);
}

ChatDrafts::ChatDrafts(AppModel& app) : QObject(&app) {
    // Whatever ends the session (the user, a refused token), the words typed in it go with it.
    connect(&app, &AppModel::phaseChanged, this, [this, model = &app] {
        if (model->phase() != AppModel::Phase::signedIn)
            clear();
    });
    connect(&app, &AppModel::chatDeleted, this, [this](const QString& id) { forget(id); });
}

AskDraft ChatDrafts::draft(const std::optional<QString>& chat) const {
    return chat ? m_chats.value(*chat) : m_home;
}

void ChatDrafts::keep(const std::optional<QString>& chat, const AskDraft& draft) {
    if (!chat)
        m_home = draft;
    else if (draft.isEmpty())
        m_chats.remove(*chat);
    else
        m_chats.insert(*chat, draft);
}

void ChatDrafts::forget(const std::optional<QString>& chat) {
    keep(chat, AskDraft{});
}

void ChatDrafts::clear() {
    m_chats.clear();
    m_home = AskDraft{};
}

} // namespace nolvar

#include "moc_ChatDrafts.cpp"
