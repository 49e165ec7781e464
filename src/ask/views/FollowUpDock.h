#pragma once

#include "ask/views/ActionCard.h"
#include "ask/views/Choices.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace nolvar {

class Conversation;

// What the last answer of a conversation waits for, docked under its transcript: the open action card,
// whose decision the conversation keeps, or the quick replies, a pick of which is sent as
// the next question. A card keeps its view (and its edits) for as long as the same card stays open.
class FollowUpDock : public QWidget {
    Q_OBJECT
public:
    explicit FollowUpDock(Conversation& conversation, QWidget* parent = nullptr);

    ActionCard* card() const { return m_card; }
    Choices* choices() const { return m_choices; }

signals:
    // The open card of the answer at `index` left the dock (it settled) while it had the keys.
    void cardLeftWithKeys(qint64 index);

private:
    void sync();

    QPointer<Conversation> m_conversation;
    QVBoxLayout* m_column = nullptr;
    QPointer<ActionCard> m_card;
    QString m_cardKey;
    qint64 m_cardIndex = -1;
    QPointer<Choices> m_choices;
    QStringList m_choiceList;
};

} // namespace nolvar
