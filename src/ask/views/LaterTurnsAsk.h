#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace nolvar {

class Conversation;
class QuestionView;

// Before asking a question of a thread again (Ask again, Think harder, an edited question), which drops
// every later question and answer: with `later` of them, asks first in a dialog over `owner`'s window,
// titled `title` and naming how many go, Cancel first and taking the keys; `go` runs only on the confirming
// button, `action`. With none later, `go` runs at once.
void askBeforeDroppingLater(QWidget* owner, qsizetype later, const QString& title, const QString& action,
                            std::function<void()> go);

// Sends the text edited in `view`, the question at `index` of `conversation`: at once when no question
// follows it, else once the user agrees to drop them, the view's editor closing then. Whether it went.
bool sendEditedQuestion(QuestionView* view, const QPointer<Conversation>& conversation, qint64 index,
                        const QString& text);

// "This removes the 2 questions and answers after it." ("the question and answer" for one).
QString laterTurnsText(qsizetype later);

} // namespace nolvar
