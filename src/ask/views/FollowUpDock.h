#pragma once

#include "ask/views/ActionCard.h"
#include "ask/views/Choices.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace nolvar {

class AppModel;
class Conversation;

// What the last answer of a conversation waits for, docked under its transcript: the open action card,
// which stores its settled state on the conversation, or the quick replies, a pick of which is sent as
// the next question. A card keeps its view (and its edits) for as long as the same card stays open.
class FollowUpDock : public QWidget {
    Q_OBJECT
public:
    FollowUpDock(AppModel& app, Conversation& conversation, QWidget* parent = nullptr);

    ActionCard* card() const { return m_card; }
    Choices* choices() const { return m_choices; }

private:
    void sync();

    AppModel& m_app;
    QPointer<Conversation> m_conversation;
    QVBoxLayout* m_column = nullptr;
    QPointer<ActionCard> m_card;
    QString m_cardKey;
    QPointer<Choices> m_choices;
    QStringList m_choiceList;
};

} // namespace nolvar
