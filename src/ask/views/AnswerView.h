#pragma once

#include "client/Message.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace nolvar {

class ActionCard;
class AppModel;
class Conversation;
class HoverFade;
class IconButton;
class MButton;
class MarkdownView;

// One answer of a thread: its markdown text, its sources, the model label, the actions row (Copy, Ask
// again, Think harder, Keep, Good answer, Not right, time taken) and, after a rating, the request to share
// the chat. An answer with a card shows the card alone (nothing when the card is docked).
class AnswerView : public QWidget {
    Q_OBJECT
public:
    // `streamed`, when given, is the view that showed the answer while it streamed: it is kept as the
    // answer's text rather than built again.
    AnswerView(AppModel& app, Conversation& conversation, const Message& message, bool last, bool docked,
               std::function<void(const QString&)> onOpenEntry, QWidget* parent = nullptr,
               MarkdownView* streamed = nullptr);

    const Message& message() const { return m_message; }
    // Shows a changed message in place; the share request and a keep on its way stay.
    void setMessage(const Message& message, bool last, bool docked);
    // Ask again and Think harder wait while the conversation runs a request.
    void setBusy(bool busy);
    bool isAsking() const { return m_asking; }
    MarkdownView* text() const { return m_text; }
    // The actions row's fade (none for an error or a card).
    HoverFade* actionsFade() const { return m_fade; }
    ActionCard* card() const { return m_card; }
    IconButton* button(const QString& label) const;
    // The last answer's, when it is an error: the question asked again.
    MButton* tryAgainButton() const { return m_tryAgain; }
    QWidget* shareAsk() const { return m_shareAsk; }
    QList<QAbstractButton*> sourcePills() const { return m_pills; }

    void rate(qint64 rating);
    void keep();
    void thinkHarder(const QString& level);
    void askAgain();

    // "4.2 s" under ten seconds, whole seconds from there on; empty for none.
    static QString thoughtText(std::optional<double> seconds);
    // When a used-up level comes back, worded against `now`.
    static QString backText(const std::optional<QDateTime>& resetsAt, const QDateTime& now);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuild();
    // Asks the question again at `level`, once the user agrees to lose what follows (`track` runs then).
    void again(const QString& level, const QString& action, std::function<void()> track);
    // Shows the message's text in the text view, over several frames when the view has much to catch up.
    void showText();
    void copy();
    void share(bool always);
    void setAsking(bool asking);
    // Fades the share request out, then removes it.
    void closeShareAsk();

    AppModel& m_app;
    QPointer<Conversation> m_conversation;
    Message m_message;
    bool m_last;
    bool m_docked;
    std::function<void(const QString&)> m_onOpenEntry;
    bool m_asking = false;
    bool m_keeping = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    MarkdownView* m_text = nullptr;
    ActionCard* m_card = nullptr;
    QWidget* m_shareAsk = nullptr;
    HoverFade* m_fade = nullptr;
    QList<IconButton*> m_buttons;
    QList<IconButton*> m_waitWhileBusy;
    MButton* m_tryAgain = nullptr;
    QList<QAbstractButton*> m_pills;
    QTimer m_catchUp;
};

} // namespace nolvar
