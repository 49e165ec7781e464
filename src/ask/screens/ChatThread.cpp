#include "ask/screens/ChatThread.h"

#include "ask/composer/Composer.h"
#include "ask/model/Conversation.h"
#include "ask/views/ActionCard.h"
#include "ask/views/AnswerView.h"
#include "ask/views/LaterTurnsAsk.h"
#include "ask/views/QuestionView.h"
#include "design/Appearance.h"
#include "design/DropLater.h"
#include "design/Ease.h"
#include "design/FadeIn.h"
#include "design/Fonts.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MarkdownView.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Thinking.h"
#include "design/TokenLabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

namespace {

// The thread's scrolling content: opaque, in the canvas colour, and unchanged where it stands when it
// grows, so that following the end moves what is on screen instead of painting all of it again.
class Backdrop : public QWidget {
public:
    Backdrop() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_StaticContents);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), Palette::canvas.on(this));
    }
};

constexpr int columnWidth = 760;
// One frame of a 60 Hz display: however many pieces arrive, the live answer is drawn once per frame.
constexpr int frameMs = 16;
// How many rows a thread makes at a time: the end when it opens, more as the reader scrolls up.
constexpr qsizetype rowWindow = 60;

} // namespace

ChatThread::ChatThread(AppModel& app, Conversation& conversation, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_app(app), m_conversation(&conversation), m_hooks(std::move(hooks)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_bar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, 0);
    bar->addStretch(1);
    m_share = new MButton(QStringLiteral("Share"), &Lucide::named(u"link-2"), ButtonVariant::ghost,
                          ControlSize::sm);
    bar->addWidget(m_share);
    connect(m_share, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.onShare)
            m_hooks.onShare();
    });
    stack->addWidget(m_bar);

    m_scroller = new QScrollArea(this);
    // No stop of its own for Tab; a click lets the keys scroll it.
    m_scroller->setFocusPolicy(Qt::ClickFocus);
    m_scroller->setAccessibleName(QStringLiteral("Conversation"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_holder = new Backdrop;
    // A bar floating over the content would stop Qt from moving it on screen as it scrolls.
    m_scroller->verticalScrollBar()->setProperty("besideContent", true);
    // It paints its strip whole, so nothing under it is painted again each time the thread grows.
    m_scroller->verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    auto* centre = new QHBoxLayout(m_holder);
    centre->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(m_holder);
    m_column->setMaximumWidth(columnWidth);
    m_column->setAttribute(Qt::WA_StaticContents);
    centre->addWidget(m_column);
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(Spacing::lgPlus, Spacing::x4, Spacing::lgPlus, Spacing::xxxl);
    m_rows->setSpacing(0);
    m_liveBox = new QWidget(m_column);
    m_liveBox->setAttribute(Qt::WA_StaticContents);
    auto* liveLayout = new QVBoxLayout(m_liveBox);
    liveLayout->setContentsMargins(0, 0, 0, Spacing::xxl);
    liveLayout->setSpacing(0);
    m_live = makeLiveView();
    m_liveBox->hide();
    m_thinking = new QWidget(m_column);
    m_thinking->setObjectName(QStringLiteral("thinkingRow"));
    // A reader hears the row as one sentence.
    m_thinking->setAccessibleName(QStringLiteral("Nolvar is thinking"));
    auto* thinking = new QHBoxLayout(m_thinking);
    thinking->setContentsMargins(0, 0, 0, Spacing::xxl);
    thinking->setSpacing(Spacing::smPlus);
    thinking->addWidget(new Thinking(32, 300, m_thinking), 0, Qt::AlignVCenter);
    thinking->addWidget(
        new TokenLabel(QStringLiteral("Nolvar is thinking"), systemFont(13), Palette::textMuted), 0,
        Qt::AlignVCenter);
    thinking->addStretch(1);
    m_thinking->hide();
    m_rows->addWidget(m_liveBox);
    m_rows->addWidget(m_thinking);
    m_rows->addStretch(1);
    m_scroller->setWidget(m_holder);
    m_holder->setAutoFillBackground(false); // it paints itself
    stack->addWidget(m_scroller, 1);

    QScrollBar* scrollBar = m_scroller->verticalScrollBar();
    setEase(m_ease, quickEase());
    m_ease.setStartValue(0.0);
    m_ease.setEndValue(1.0);
    connect(&m_ease, &QVariantAnimation::valueChanged, this, [this, scrollBar](const QVariant& progress) {
        // The end may move while the thread eases there (a row laid out late): each step aims at it anew.
        const int end = scrollBar->maximum();
        scrollBar->setValue(m_easeFrom + int(std::lround((end - m_easeFrom) * progress.toDouble())));
    });
    connect(&m_ease, &QVariantAnimation::finished, this, [this, scrollBar] {
        m_pinned = true;
        scrollBar->setValue(scrollBar->maximum());
    });
    connect(scrollBar, &QScrollBar::valueChanged, this, [this, scrollBar](int value) {
        // On its way to the end the thread still follows it.
        if (isEasing())
            return;
        // The thread follows its end until the reader scrolls away from it.
        m_pinned = value >= scrollBar->maximum() - 8;
        if (value < 400 && !m_pinned)
            growUp();
    });
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this, scrollBar](int, int maximum) {
        if (m_fromEnd) {
            const int fromEnd = *m_fromEnd;
            m_fromEnd.reset();
            m_growing = false;
            scrollBar->setValue(maximum - fromEnd);
        } else if (m_pinned && !m_holdFollow && !isEasing()) {
            scrollBar->setValue(maximum);
        }
    });
    m_opening = new Thinking(48, 300, m_scroller->viewport());
    m_opening->setObjectName(QStringLiteral("openingSign"));
    // A reader hears why the thread is empty.
    m_opening->setAccessibleName(QStringLiteral("Loading the chat"));
    m_opening->hide();
    // It stays centred as the thread's size changes.
    m_scroller->viewport()->installEventFilter(this);

    m_dockSlot = new QWidget(this);
    auto* dockCentre = new QHBoxLayout(m_dockSlot);
    dockCentre->setContentsMargins(0, 0, 0, 0);
    auto* dockColumn = new QWidget(m_dockSlot);
    dockColumn->setMaximumWidth(columnWidth);
    dockCentre->addWidget(dockColumn);
    m_dock = new QVBoxLayout(dockColumn);
    m_dock->setContentsMargins(Spacing::lgPlus, 0, Spacing::lgPlus, Spacing::md);
    m_dock->setSpacing(0);
    m_followUp = new FollowUpDock(conversation, dockColumn);
    m_dock->addWidget(m_followUp);
    // The answer's row shows the card that settled in the dock from now on, made before the keys it had land
    // on it, as the same card where it now stands.
    connect(m_followUp, &FollowUpDock::cardLeftWithKeys, this, &ChatThread::syncRows);
    m_composer = new Composer(app, conversation, false, QStringLiteral("Reply to Nolvar"), false,
                              m_hooks.onRecord, {}, dockColumn);
    m_dock->addWidget(m_composer);
    auto* footer =
        new TokenLabel(QStringLiteral("Nolvar can make mistakes."), systemFont(11), Palette::textFaint);
    footer->setAlignment(Qt::AlignHCenter);
    m_dock->addSpacing(Spacing::sm);
    m_dock->addWidget(footer);
    stack->addWidget(m_dockSlot);

    m_frame.setSingleShot(true);
    m_frame.setInterval(frameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] { renderLive(); });

    connect(&conversation, &Conversation::messagesChanged, this, [this] {
        // A new turn brings the reader to the end; a change to an earlier answer (a rating, a settled
        // card) leaves them where they read.
        const qsizetype count = m_conversation->messages().size();
        const bool grew = count != m_messageCount;
        m_messageCount = count;
        // A thread shown anew (another chat, or the first rows) opens at its end; a new message below
        // the ones read eases there.
        const bool kept = syncRows() > 0;
        if (grew && kept)
            easeToEnd();
        else if (grew || m_pinned)
            scrollToEnd();
        // An emptied thread of a chat still loading shows its loading sign, whichever came first.
        syncOpening();
    });
    connect(&conversation, &Conversation::busyChanged, this, [this] {
        // The answer's card moves to the dock once the answer is over: its row leaves the card out.
        syncRows();
        syncLive();
        syncBar();
        for (const Row& row : m_items) {
            if (auto* question = qobject_cast<QuestionView*>(row.view))
                question->setBusy(m_conversation->busy());
            else if (auto* answer = qobject_cast<AnswerView*>(row.view))
                answer->setBusy(m_conversation->busy());
        }
    });
    connect(&conversation, &Conversation::liveChanged, this, [this] { syncLive(); });
    connect(&conversation, &Conversation::idChanged, this, [this] {
        syncBar();
        m_rows->setContentsMargins(Spacing::lgPlus, m_conversation->id() ? Spacing::xl : Spacing::x4,
                                   Spacing::lgPlus, Spacing::xxxl);
    });
    connect(&conversation, &Conversation::openingChanged, this, [this] { syncOpening(); });
    connect(&conversation.keeping(), &Keeping::receiptsChanged, this, [this] { refreshReceipts(); });
    m_messageCount = conversation.messages().size();
    syncRows();
    syncLive();
    syncOpening();
    syncBar();
    m_rows->setContentsMargins(Spacing::lgPlus, conversation.id() ? Spacing::xl : Spacing::x4,
                               Spacing::lgPlus, Spacing::xxxl);
}

void ChatThread::setCompact(bool compact) {
    if (compact == m_compact)
        return;
    m_compact = compact;
    syncBar();
}

bool ChatThread::showsShareBar() const {
    return m_conversation && m_conversation->id() && !m_compact;
}

void ChatThread::syncBar() {
    m_bar->setVisible(showsShareBar());
    m_share->setEnabled(m_conversation && !m_conversation->busy());
}

QList<QWidget*> ChatThread::rows() const {
    QList<QWidget*> views;
    for (const Row& row : m_items)
        views << row.view;
    return views;
}

AnswerView* ChatThread::lastAnswer() const {
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it)
        if (auto* answer = qobject_cast<AnswerView*>(it->view))
            return answer;
    return nullptr;
}

QuestionView* ChatThread::question(qint64 index) const {
    for (const Row& row : m_items)
        if (auto* view = qobject_cast<QuestionView*>(row.view); view && view->message().index == index)
            return view;
    return nullptr;
}

ChatThread::Row ChatThread::makeRow(const Message& message, const std::optional<FollowUp>& follow) {
    const qsizetype count = m_conversation->messages().size();
    const bool last = message.index == count - 1;
    const bool docked = follow && follow->kind == FollowUp::Kind::openCard && follow->index == message.index;
    Row row;
    row.identity = message.identity();
    if (message.role == QLatin1String("u")) {
        QPointer<Conversation> conversation = m_conversation;
        const qint64 index = message.index;
        row.view = new QuestionView(
            m_app, message, m_conversation->busy(),
            [conversation, index](QuestionView* view, const QString& text) {
                return sendEditedQuestion(view, conversation, index, text);
            },
            m_column);
    } else {
        // The answer that just streamed keeps the live view and its blocks: a long one is not laid out
        // again the moment it ends.
        MarkdownView* streamed = nullptr;
        if (last && m_liveBox->isVisible() && !message.card && !message.error) {
            streamed = m_live;
            streamed->setObjectName(QString());
            m_live = makeLiveView();
            m_liveShown = 0;
        }
        row.view = new AnswerView(m_app, *m_conversation, message, last, docked, m_hooks.onOpenEntry,
                                  m_column, streamed);
    }
    // Made at the width the column will give it: showing a row lays it out before the column places it,
    // and a long answer measured at a width it never has is measured for nothing.
    const QMargins margins = m_rows->contentsMargins();
    row.view->resize(std::max(1, m_column->width() - margins.left() - margins.right()), row.view->height());
    row.receipts = m_hooks.receipts ? m_hooks.receipts(message.index + 1) : nullptr;
    if (!row.receipts) {
        row.receipts = new QWidget(m_column);
        row.receipts->setMaximumHeight(0);
    }
    return row;
}

qsizetype ChatThread::syncRows() {
    if (!m_conversation)
        return 0;
    const QList<Message>& messages = m_conversation->messages();
    const auto follow = m_conversation->followUp();
    // A row stays while it stands for the same message; an edited question at the same place is new.
    const auto same = [&](qsizetype k) {
        const Message& message = messages[m_first + k];
        if (m_items[k].identity != message.identity())
            return false;
        auto* question = qobject_cast<QuestionView*>(m_items[k].view);
        return !question || question->message() == message;
    };
    qsizetype keep = 0;
    if (m_first <= messages.size())
        while (keep < m_items.size() && m_first + keep < messages.size() && same(keep))
            ++keep;
    while (m_items.size() > keep) {
        Row row = m_items.takeLast();
        dropLater(row.view);
        dropLater(row.receipts);
    }
    // A thread shown anew starts with its end; earlier rows are made as the reader scrolls up to them.
    if (m_items.isEmpty())
        m_first = std::max<qsizetype>(0, messages.size() - rowWindow);
    if (!m_topReceipts && m_hooks.receipts) {
        m_topReceipts = m_hooks.receipts(0);
        if (m_topReceipts)
            m_rows->insertWidget(0, m_topReceipts);
    }
    const int base = m_topReceipts ? 1 : 0;
    for (qsizetype k = 0; k < keep; ++k) {
        const Message& message = messages[m_first + k];
        const bool docked =
            follow && follow->kind == FollowUp::Kind::openCard && follow->index == message.index;
        if (auto* answer = qobject_cast<AnswerView*>(m_items[k].view))
            answer->setMessage(message, message.index == messages.size() - 1, docked);
    }
    for (qsizetype i = m_first + m_items.size(); i < messages.size(); ++i) {
        Row row = makeRow(messages[i], follow);
        const int at = base + int(m_items.size()) * 2;
        m_rows->insertWidget(at, row.view);
        m_rows->insertWidget(at + 1, row.receipts);
        m_items << row;
    }
    return keep;
}

void ChatThread::growUp() {
    if (m_first <= 0 || m_growing || !m_conversation)
        return;
    m_growing = true;
    const QList<Message>& messages = m_conversation->messages();
    const auto follow = m_conversation->followUp();
    const qsizetype from = std::max<qsizetype>(0, m_first - rowWindow);
    const int base = m_topReceipts ? 1 : 0;
    QList<Row> added;
    for (qsizetype i = from; i < m_first; ++i) {
        Row row = makeRow(messages[i], follow);
        const int at = base + int(added.size()) * 2;
        m_rows->insertWidget(at, row.view);
        m_rows->insertWidget(at + 1, row.receipts);
        added << row;
    }
    m_items = added + m_items;
    m_first = from;
    // Keep what the reader looks at in place: the new rows push the range, the position follows.
    QScrollBar* bar = m_scroller->verticalScrollBar();
    m_fromEnd = bar->maximum() - bar->value();
}

void ChatThread::refreshReceipts() {
    if (!m_hooks.receipts)
        return;
    if (m_topReceipts) {
        dropLater(m_topReceipts);
        m_topReceipts = nullptr;
    }
    for (Row& row : m_items) {
        dropLater(row.receipts);
        row.receipts = nullptr;
    }
    m_topReceipts = m_hooks.receipts(0);
    if (m_topReceipts)
        m_rows->insertWidget(0, m_topReceipts);
    const int base = m_topReceipts ? 1 : 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QWidget* receipts = m_hooks.receipts(m_conversation->messages().value(m_first + i).index + 1);
        if (!receipts) {
            receipts = new QWidget(m_column);
            receipts->setMaximumHeight(0);
        }
        m_items[i].receipts = receipts;
        m_rows->insertWidget(base + int(i) * 2 + 1, receipts);
    }
}

QString ChatThread::withoutTrailingChoices(const QString& live) {
    static const QRegularExpression trailing(QStringLiteral("\\n*[ \\t]*\\**choices\\**:[^\\n]*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // A match holds no line break but the ones before its line: the search starts there, not at the top
    // of a long answer. The answer is read, never written, so it is not copied unless cut.
    qsizetype from = live.lastIndexOf(QLatin1Char('\n')) + 1;
    while (from > 0 && live.at(from - 1) == QLatin1Char('\n'))
        --from;
    const auto match = trailing.match(live, from);
    if (match.hasMatch() && match.capturedEnd() == live.size())
        return live.left(match.capturedStart());
    return live;
}

void ChatThread::syncLive() {
    if (!m_conversation)
        return;
    const bool busy = m_conversation->busy();
    const bool writing = busy && m_conversation->live() && !m_conversation->live()->isEmpty();
    const bool thinking = busy && !writing;
    if (thinking && m_thinking->isHidden()) {
        m_thinking->show();
        fadeIn(m_thinking);
    } else if (!thinking && !m_thinking->isHidden()) {
        // The answer takes the row's place at once; the row fades out over it.
        fadeOut(m_thinking);
    }
    if (!writing) {
        m_frame.stop();
        m_liveBox->hide();
        clearLive();
        return;
    }
    if (!m_frame.isActive())
        m_frame.start();
}

void ChatThread::syncOpening() {
    if (!m_conversation)
        return;
    m_opening->setVisible(m_conversation->opening() && m_conversation->messages().isEmpty());
    // Placed while the thread is still hidden too: it comes on screen with the sign where it belongs.
    if (!m_opening->isHidden())
        m_opening->move((m_scroller->viewport()->width() - m_opening->width()) / 2,
                        (m_scroller->viewport()->height() - m_opening->height()) / 2);
}

bool ChatThread::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroller->viewport() && event->type() == QEvent::Resize)
        syncOpening();
    return QWidget::eventFilter(watched, event);
}

MarkdownView* ChatThread::makeLiveView() {
    auto* view = new MarkdownView(QString(), TextStep::base, Palette::text, m_liveBox);
    view->setObjectName(QStringLiteral("liveAnswer"));
    view->setAttribute(Qt::WA_StaticContents);
    m_liveBox->layout()->addWidget(view);
    return view;
}

void ChatThread::clearLive() {
    m_live->setText(QString());
    m_liveShown = 0;
}

QString ChatThread::liveText() const {
    return m_live->text();
}

bool ChatThread::showsLive() const {
    return m_liveBox->isVisible();
}

void ChatThread::renderLive() {
    if (!m_conversation || !m_conversation->busy() || !m_conversation->live())
        return;
    // The view parses only what follows the blocks that have ended and updates the growing block in
    // place, so a frame costs the same early and late in a long answer. Text that came faster than frames
    // draw it is shown a frame's worth at a time.
    const QString& live = *m_conversation->live();
    m_liveShown = MarkdownView::nextStop(live, std::min(m_liveShown, live.size()));
    m_live->setText(withoutTrailingChoices(m_liveShown == live.size() ? live : live.left(m_liveShown)));
    if (m_liveShown < live.size())
        m_frame.start();
    m_liveBox->show();
    ++m_liveRenders;
    // The grown answer reaches the scroll range one level at a time, through posted layout requests; left
    // to the event loop, the levels it meets after a paint paint the frame again. They settle here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* level : {static_cast<QWidget*>(m_live), m_liveBox, m_column, m_holder})
        QCoreApplication::sendPostedEvents(level, QEvent::LayoutRequest);
    // Following the end, what changed is painted where it stands before the view scrolls: Qt then moves
    // the rest on screen and paints only the strip that comes into view, where anything still waiting
    // to be painted would make it paint the whole view.
    m_holdFollow = m_pinned;
    QCoreApplication::sendPostedEvents(m_scroller->viewport(), QEvent::LayoutRequest);
    m_holdFollow = false;
    if (m_pinned) {
        // A widget shown this frame asks for its first paint with a posted event: taken now, it is painted
        // once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
        scrollToEnd();
    }
}

void ChatThread::scrollToEnd() {
    m_ease.stop();
    m_pinned = true;
    QScrollBar* bar = m_scroller->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ChatThread::easeToEnd() {
    // A thread not yet on screen, or a reader who asked for less motion, goes there at once.
    if (Appearance::shared().reducedMotion() || !isVisible()) {
        scrollToEnd();
        return;
    }
    m_pinned = true;
    m_easeFrom = m_scroller->verticalScrollBar()->value();
    m_ease.stop();
    m_ease.start();
}

} // namespace nolvar

#include "moc_ChatThread.cpp"
