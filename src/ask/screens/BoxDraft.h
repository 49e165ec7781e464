#pragma once

#include "ask/model/ChatDrafts.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace nolvar {

class Composer;

// Keeps what is typed in one ask box with the chat the box stands for: every change of the box (its words,
// its chip, its caret) is kept for that chat as it happens, and a move to another chat puts that chat's
// words in the box. Main thread only; it lets go of the box when it goes.
class BoxDraft final {
public:
    BoxDraft(ChatDrafts& drafts, Composer& box);
    ~BoxDraft();
    BoxDraft(const BoxDraft&) = delete;
    BoxDraft& operator=(const BoxDraft&) = delete;

    // The box stands for this chat (none: the new chat's home) and shows its words.
    void show(const std::optional<QString>& chat);
    // The box stands for a new chat that has no id yet: its words are kept nowhere, and it shows none.
    void showUnnamed();
    // The chat the box stands for took a name (a new chat its own key at its first question, then the id
    // the service gave it): the same chat, so the words stay in the box and are kept under that name.
    void name(const QString& id);

private:
    // Empties or fills the box; what it held stays with the chat it was typed for.
    void fill(const AskDraft& draft);
    void keep();

    QPointer<ChatDrafts> m_drafts;
    QPointer<Composer> m_box;
    // The chat whose words the box holds: none while it stands for an unnamed new chat.
    std::optional<std::optional<QString>> m_chat;
    QMetaObject::Connection m_typed;
    QMetaObject::Connection m_moved;
    QMetaObject::Connection m_space;
    QMetaObject::Connection m_given;
};

} // namespace nolvar
