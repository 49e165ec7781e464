/*
 * Keeps the dock in step with what the conversation's follow-up asks for. Each change of messages
 * or of the busy state runs sync, which works out the wanted card and replies, compares them with
 * what is shown, and replaces a view only where they differ. Repeated signals are therefore
 * harmless.
 */
#include "ask/views/FollowUpDock.h"

#include "ask/model/Conversation.h"
#include "ask/views/ActionCard.h"
#include "ask/views/Choices.h"
#include "design/DropLater.h"
#include "design/KeysLanding.h"
#include "design/Metrics.h"

#include <QApplication>
#include <QVBoxLayout>

namespace nolvar {

FollowUpDock::FollowUpDock(Conversation& conversation, QWidget* parent)
    : QWidget(parent), m_conversation(&conversation) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&conversation, &Conversation::messagesChanged, this, &FollowUpDock::sync);
    connect(&conversation, &Conversation::busyChanged, this, &FollowUpDock::sync);
    sync();
}

void FollowUpDock::sync() {
    if (!m_conversation)
        return;
    const auto follow = m_conversation->followUp();
    // The open card of an answer, by the card's id and the answer's place; a settled card leaves.
    QString cardKey;
    // Stays -1, with an empty key, when no card is open, which makes the comparison below clear
    // the dock.
    qint64 cardIndex = -1;
    const Card* card = nullptr;
    if (follow && follow->kind == FollowUp::Kind::openCard) {
        for (const Message& message : m_conversation->messages())
            if (message.index == follow->index && message.card) {
                card = &*message.card;
                cardIndex = message.index;
                cardKey = message.card->id + QLatin1Char('#') + QString::number(message.index);
            }
    }
    // The key joins id and place, such as "a#4", so the same id under another answer gets a fresh
    // view.
    if (cardKey != m_cardKey) {
        // A busy button of the card ("Add it") holds the keys by its claim.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : KeysLanding::claimant();
        // Read before the card is dropped, since m_card is cleared just below.
        const bool hadKeys = m_card && (focus == m_card || m_card->isAncestorOf(focus));
        // Saved because m_cardIndex already holds the new place when the signal goes out.
        const qint64 leftIndex = m_cardIndex;
        dropLater(m_card);
        m_card = nullptr;
        m_cardKey = cardKey;
        m_cardIndex = cardIndex;
        // A listener runs while card() is still null, even if another card follows.
        if (hadKeys)
            emit cardLeftWithKeys(leftIndex);
        if (card) {
            m_card = new ActionCard(m_conversation->cardDecisions(), *card,
                                    m_conversation->id().value_or(QString()));
            m_card->setContentsMargins(0, 0, 0, Spacing::md);
            // Inserted at the top, so a card stands above any replies.
            m_column->insertWidget(0, m_card);
        }
    }
    const QStringList choices =
        follow && follow->kind == FollowUp::Kind::choices ? follow->choices : QStringList();
    if (choices != m_choiceList) {
        dropLater(m_choices);
        m_choices = nullptr;
        m_choiceList = choices;
        if (!choices.isEmpty()) {
            // The callback holds a guarded pointer, as a pick may come after the conversation is
            // gone.
            QPointer<Conversation> conversation = m_conversation;
            m_choices = new Choices(choices, [conversation](const QString& text) {
                if (conversation)
                    conversation->send(text);
            });
            m_choices->setContentsMargins(0, 0, 0, Spacing::md);
            m_column->addWidget(m_choices);
        }
    }
}

} // namespace nolvar

#include "moc_FollowUpDock.cpp"
