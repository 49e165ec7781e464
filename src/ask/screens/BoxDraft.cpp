/*
 * Ties one ask box to the stored drafts both ways: the field's signals save its draft, and a
 * change of chat or space puts a stored draft in the field. m_chat decides where words go: unset
 * keeps nothing, set but empty means the new chat, and set with an id means that chat.
 */
#include "ask/screens/BoxDraft.h"

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"

namespace nolvar {

BoxDraft::BoxDraft(ChatDrafts& drafts, Composer& box) : m_drafts(&drafts), m_box(&box) {
    MessageField* field = box.messageField();
    m_typed = QObject::connect(field, &QTextEdit::textChanged, field, [this] { keep(); });
    m_moved = QObject::connect(field, &QTextEdit::cursorPositionChanged, field, [this] { keep(); });
    // The home box stands for the new chat of the space shown.
    m_space = QObject::connect(&drafts, &ChatDrafts::spaceChanged, field, [this] {
        if (m_chat && !*m_chat)
            fill(m_drafts->draft(std::nullopt));
    });
    m_given = QObject::connect(&drafts, &ChatDrafts::given, field, [this] {
        if (m_drafts && m_box && m_chat && m_box->messageField()->draft() != m_drafts->draft(*m_chat))
            fill(m_drafts->draft(*m_chat));
    });
}

// The connections hang on the field, which can outlive this object, so they are cut by hand.
BoxDraft::~BoxDraft() {
    QObject::disconnect(m_typed);
    QObject::disconnect(m_moved);
    QObject::disconnect(m_space);
    QObject::disconnect(m_given);
}

void BoxDraft::show(const std::optional<QString>& chat) {
    if (m_chat && *m_chat == chat)
        return;
    // Set before the fill, whose closing keep() saves under m_chat.
    m_chat = chat;
    fill(m_drafts ? m_drafts->draft(chat) : AskDraft{});
}

void BoxDraft::showUnnamed() {
    m_chat.reset();
    fill(AskDraft{});
}

void BoxDraft::name(const QString& id) {
    // The new chat's home does not carry its words over: it shows the id's own draft.
    if (m_chat && !*m_chat)
        return show(id);
    m_chat.emplace(id);
    keep();
}

void BoxDraft::fill(const AskDraft& draft) {
    if (!m_box)
        return;
    // Words being spoken were meant for the chat that was shown.
    if (m_box->dictation().isActive())
        m_box->dictation().cancel();
    m_box->messageField()->restore(draft);
    keep();
}

void BoxDraft::keep() {
    if (m_drafts && m_box && m_chat)
        m_drafts->keep(*m_chat, m_box->messageField()->draft());
}

} // namespace nolvar
