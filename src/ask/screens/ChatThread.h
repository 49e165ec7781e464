#pragma once

#include "ask/model/FollowUp.h"
#include "ask/views/ActionCard.h"
#include "ask/views/Choices.h"
#include "ask/views/FollowUpDock.h"
#include "client/Message.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace nolvar {

class ActionCard;
class AnswerView;
class AppModel;
class Choices;
class Composer;
class Conversation;
class MButton;
class MarkdownView;
class QuestionView;

// The thread arrangement of the chat screen: the Share bar, the scrolling column of questions, answers
// and keep receipts that follows its end while an answer streams, and the dock with the open card or the
// quick replies, the composer and the footer. The live answer is re-rendered at most once per frame.
class ChatThread : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> onShare;
        std::function<void()> onRecord;
        std::function<void(const QString&)> onOpenEntry;
        std::function<QWidget*(qint64 position)> receipts;
    };

    ChatThread(AppModel& app, Conversation& conversation, Hooks hooks, QWidget* parent = nullptr);

    void setCompact(bool compact);
    Composer* composer() const { return m_composer; }
    MButton* shareButton() const { return m_share; }
    bool showsShareBar() const;
    QScrollArea* scroller() const { return m_scroller; }
    // The live answer and its text shown.
    MarkdownView* liveView() const { return m_live; }
    QString liveText() const;
    bool showsLive() const;
    QWidget* thinkingRow() const { return m_thinking; }
    // The loading sign over the empty thread of a chat being opened.
    QWidget* openingSign() const { return m_opening; }
    // A new message eases the thread to its end; true while that runs.
    bool isEasing() const { return m_ease.state() == QAbstractAnimation::Running; }
    // The running ease, for tests that step it by hand.
    QVariantAnimation& ease() { return m_ease; }
    ActionCard* dockedCard() const { return m_followUp->card(); }
    Choices* choices() const { return m_followUp->choices(); }
    QList<QWidget*> rows() const;
    AnswerView* lastAnswer() const;
    QuestionView* question(qint64 index) const;
    // How many times the live answer was rendered since the screen was made (for measuring).
    int liveRenders() const { return m_liveRenders; }

    // The live text without a quick-reply line that stands last.
    static QString withoutTrailingChoices(const QString& live);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QString identity;
        QWidget* view = nullptr;
        QWidget* receipts = nullptr;
    };

    Row makeRow(const Message& message, const std::optional<FollowUp>& follow);
    // Returns how many rows stayed.
    qsizetype syncRows();
    void growUp();
    void syncLive();
    void syncOpening();
    void renderLive();
    MarkdownView* makeLiveView();
    void clearLive();
    void syncBar();
    void refreshReceipts();
    void scrollToEnd();
    void easeToEnd();

    AppModel& m_app;
    QPointer<Conversation> m_conversation;
    Hooks m_hooks;
    bool m_compact = false;
    QWidget* m_bar = nullptr;
    MButton* m_share = nullptr;
    QScrollArea* m_scroller = nullptr;
    QWidget* m_holder = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_topReceipts = nullptr;
    QList<Row> m_items; // rows of the messages from m_first on
    qsizetype m_first = 0;
    bool m_growing = false;
    bool m_pinned = true;         // following the end
    qsizetype m_messageCount = 0; // the thread's length when it last changed
    bool m_holdFollow = false;    // the range grows, but the view scrolls only once that was painted
    std::optional<int> m_fromEnd; // after rows were made above: the distance to keep from the end
    QWidget* m_liveBox = nullptr;
    MarkdownView* m_live = nullptr;
    QWidget* m_thinking = nullptr;
    QWidget* m_opening = nullptr;
    QWidget* m_dockSlot = nullptr;
    QVBoxLayout* m_dock = nullptr;
    FollowUpDock* m_followUp = nullptr;
    Composer* m_composer = nullptr;
    QTimer m_frame;
    QVariantAnimation m_ease; // progress 0..1 from m_easeFrom to the end, wherever the end has moved
    int m_easeFrom = 0;
    int m_liveRenders = 0;
    qsizetype m_liveShown = 0; // how much of the live text the live view shows
};

} // namespace nolvar
