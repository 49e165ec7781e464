#include "keep/PanelView.h"

#include "design/FadeIn.h"
#include "design/Transition.h"

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/views/AnswerView.h"
#include "ask/views/FollowUpDock.h"
#include "ask/views/LaterTurnsAsk.h"
#include "ask/views/QuestionView.h"
#include "design/Appearance.h"
#include "design/DropLater.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MarkdownView.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"
#include "design/TabOrder.h"
#include "design/Thinking.h"
#include "design/WindowShape.h"
#include "keep/KeepDock.h"
#include "keep/ListeningRow.h"
#include "keep/QuickAsk.h"
#include "keep/ScreenKeep.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nolvar {

namespace {

QFont pixelFont(int px, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

} // namespace

PanelView::PanelView(QuickAsk& quick, int ceiling, QWidget* parent)
    : QWidget(parent), m_quick(quick), m_ceiling(ceiling) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_canvas = new Transition(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    m_card = new QWidget(this);
    m_card->setFixedWidth(contentWidth);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);
    outer->addWidget(m_card);

    m_titleBar = new QWidget(m_card);
    auto* bar = new QHBoxLayout(m_titleBar);
    bar->setContentsMargins(Spacing::sm, 0, 0, Spacing::xs);
    bar->setSpacing(Spacing::xs);
    m_title = new QLabel(m_titleBar);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(pixelFont(13, QFont::DemiBold));
    bar->addWidget(m_title, 1);
    bar->addSpacing(Spacing::sm);
    m_open = new IconButton(Lucide::named(u"app-window"), QStringLiteral("Open in window"), ControlSize::sm,
                            false, ButtonVariant::ghost, m_titleBar);
    m_newChat = new IconButton(Lucide::named(u"square-pen"), QStringLiteral("New chat"), ControlSize::sm,
                               false, ButtonVariant::ghost, m_titleBar);
    bar->addWidget(m_open);
    bar->addWidget(m_newChat);
    card->addWidget(m_titleBar);
    connect(m_open, &QAbstractButton::clicked, this,
            [this] { m_quick.openInWindow(m_composer ? m_composer->messageField()->draft() : AskDraft{}); });
    connect(m_newChat, &QAbstractButton::clicked, this, [this] { m_quick.conversation().reset(); });

    m_scroll = new QScrollArea(m_card);
    // No stop of its own for Tab, which goes to the controls of the chat; a click lets the keys scroll it.
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    m_scroll->setAccessibleName(QStringLiteral("Conversation"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // The card shows through the transcript.
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    m_scroll->setPalette(clear);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, 0);
    column->setSpacing(0);
    m_rows = new QVBoxLayout;
    // The rows keep their own room below them, as in the chat.
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    m_live = new MarkdownView(QString(), TextStep::base, Palette::text, m_column);
    m_live->setContentsMargins(0, 0, 0, Spacing::xl);
    column->addWidget(m_live);
    m_thinkingRow = new QWidget(m_column);
    auto* thinking = new QHBoxLayout(m_thinkingRow);
    thinking->setContentsMargins(0, 0, 0, Spacing::xl);
    thinking->setSpacing(Spacing::smPlus);
    thinking->addWidget(new Thinking(32, 300, m_thinkingRow));
    auto* thinkingText = new QLabel(QStringLiteral("Nolvar is thinking"), m_thinkingRow);
    thinkingText->setFont(pixelFont(13));
    thinkingText->setObjectName(QStringLiteral("thinkingText"));
    thinking->addWidget(thinkingText);
    thinking->addStretch(1);
    column->addWidget(m_thinkingRow);
    column->addStretch(1);
    m_scroll->setWidget(m_column);
    card->addWidget(m_scroll);

    if (ScreenKeep* keep = m_quick.keep()) {
        m_dock = new KeepDock(*keep, this);
        outer->addWidget(m_dock);
        // 12 points under the keep card, only while it shows.
        m_dockGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        outer->addItem(m_dockGap);
        connect(keep, &ScreenKeep::stepChanged, this, &PanelView::refresh);
        connect(keep, &ScreenKeep::stepChanged, this, &PanelView::giveNoteBack);
    }
    if (m_quick.app()) {
        m_followUp = new FollowUpDock(m_quick.conversation(), this);
        outer->addWidget(m_followUp);
    }
    m_bottom = new QVBoxLayout;
    m_bottom->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_bottom);
    m_listening = new ListeningRow(this);
    m_listening->setFixedWidth(contentWidth);
    m_bottom->addWidget(m_listening);

    Conversation& chat = m_quick.conversation();
    connect(&chat, &Conversation::messagesChanged, this, [this] {
        syncRows();
        refresh();
        scrollToEnd();
    });
    connect(&chat, &Conversation::liveChanged, this, [this] {
        refreshLive();
        scrollToEnd();
    });
    connect(&chat, &Conversation::busyChanged, this, [this] {
        syncRows();
        refresh();
    });
    connect(&chat, &Conversation::titleChanged, this, &PanelView::refresh);
    connect(&chat, &Conversation::idChanged, this, &PanelView::refresh);
    Dictation& dictation = m_quick.dictation();
    connect(&dictation, &Dictation::stateChanged, this, &PanelView::refresh);
    connect(&dictation, &Dictation::transcriptChanged, this, &PanelView::refresh);
    connect(&dictation, &Dictation::levelChanged, this, &PanelView::refresh);
    connect(&m_quick, &QuickAsk::holdingChanged, this, &PanelView::refresh);
    connect(&m_quick, &QuickAsk::shownChanged, this, &PanelView::rebuildComposer);

    // The ask box reads the app model; it goes with it.
    if (AppModel* app = m_quick.app())
        connect(app, &QObject::destroyed, this, [this] {
            delete m_composer.data();
            delete m_followUp.data();
            qDeleteAll(std::exchange(m_rowViews, {}));
        });
    syncRows();
    rebuildComposer();
    // Rows, cards and ask boxes are made as the chat goes: Tab still goes through them as drawn.
    keepTabsAsDrawn(this);
}

bool PanelView::hasContent() const {
    return !m_quick.conversation().messages().isEmpty() || m_quick.conversation().busy();
}

bool PanelView::isListening() const {
    return m_quick.dictation().isActive();
}

QString PanelView::placeholder() const {
    if (m_quick.noteMode())
        return QStringLiteral("Add a note");
    return hasContent() ? QStringLiteral("Reply to Nolvar") : QStringLiteral("Ask Nolvar");
}

QString PanelView::title() const {
    const QString& title = m_quick.conversation().title();
    return title.isEmpty() ? QStringLiteral("New chat") : title;
}

void PanelView::giveNoteBack() {
    ScreenKeep* keep = m_quick.keep();
    if (!keep || keep->step() != ScreenKeep::Step::card)
        return;
    const QString note = keep->takeReturnedNote();
    // What was typed meanwhile stays.
    if (!note.isEmpty() && m_composer && m_composer->field().text.isEmpty())
        m_composer->control().setText(note);
}

void PanelView::rebuildComposer() {
    AppModel* app = m_quick.app();
    if (!app)
        return;
    delete m_composer.data();
    // A new opening starts with an empty box: the old box's words go with it.
    ChatDrafts& drafts = ChatDrafts::of(*app);
    drafts.keepQuick(std::nullopt, AskDraft{});
    m_composer = new Composer(*app, m_quick.conversation(), false, placeholder(), false, {}, {}, this);
    // Except the first one shown after the app ended with words in the box: they are back.
    if (!drafts.quickKept().isEmpty())
        m_composer->messageField()->restore(drafts.quickKept());
    // What the box holds is kept as it is typed, to outlast the app's end; a note for a keep is no question.
    MessageField* field = m_composer->messageField();
    const auto keep = [this, field] {
        if (AppModel* model = m_quick.app(); model && !m_quick.noteMode()) {
            const Conversation& chat = m_quick.conversation();
            const QString id = chat.id().value_or(chat.key());
            ChatDrafts::of(*model).keepQuick(id.isEmpty() ? std::nullopt : std::optional<QString>(id),
                                             field->draft());
        }
    };
    connect(field, &QTextEdit::textChanged, field, keep);
    connect(field, &QTextEdit::cursorPositionChanged, field, keep);
    keep();
    // While the keep card shows, what is typed is its note, never a question.
    m_composer->setNoteTaker([this](const QString& note) {
        ScreenKeep* keep = m_quick.keep();
        if (!keep || !m_quick.noteMode())
            return false;
        keep->save(note);
        return true;
    });
    m_composer->setFixedWidth(hasContent() ? contentWidth - 24 : contentWidth);
    m_bottom->insertWidget(0, m_composer);
    refresh();
}

void PanelView::syncRows() {
    AppModel* app = m_quick.app();
    if (!app)
        return;
    Conversation& chat = m_quick.conversation();
    const QList<Message>& messages = chat.messages();
    const auto follow = chat.followUp();
    // A row stays while it stands for the same message; an edited question at the same place is new.
    const auto same = [&](qsizetype k) {
        if (auto* question = qobject_cast<QuestionView*>(m_rowViews[k]))
            return question->message() == messages[k];
        auto* answer = qobject_cast<AnswerView*>(m_rowViews[k]);
        return answer && answer->message().identity() == messages[k].identity();
    };
    qsizetype kept = 0;
    while (kept < m_rowViews.size() && kept < messages.size() && same(kept))
        ++kept;
    // Dropped later: the press that changed the chat may still be running inside one of them.
    while (m_rowViews.size() > kept)
        dropLater(m_rowViews.takeLast());
    for (qsizetype k = 0; k < messages.size(); ++k) {
        const Message& message = messages[k];
        const bool last = message.index == messages.size() - 1;
        // The open card stands in the middle row, so its answer leaves it out.
        const bool docked =
            follow && follow->kind == FollowUp::Kind::openCard && follow->index == message.index;
        if (k < kept) {
            if (auto* question = qobject_cast<QuestionView*>(m_rowViews[k]))
                question->setBusy(chat.busy());
            else if (auto* answer = qobject_cast<AnswerView*>(m_rowViews[k])) {
                answer->setMessage(message, last, docked);
                answer->setBusy(chat.busy());
            }
            continue;
        }
        QWidget* view = nullptr;
        if (message.role == QLatin1String("u")) {
            QPointer<Conversation> conversation = &chat;
            const qint64 index = message.index;
            view = new QuestionView(
                *app, message, chat.busy(),
                [conversation, index](QuestionView* view, const QString& text) {
                    return sendEditedQuestion(view, conversation, index, text);
                },
                m_column);
        } else {
            view = new AnswerView(
                *app, chat, message, last, docked, [this](const QString& id) { m_quick.openEntry(id); },
                m_column);
        }
        m_rows->addWidget(view);
        m_rowViews.append(view);
    }
}

void PanelView::refreshLive() {
    const Conversation& chat = m_quick.conversation();
    const bool streaming = chat.busy() && chat.live() && !chat.live()->isEmpty();
    // Once the answer has settled into its row, or the chat was emptied, the hidden view keeps none of it.
    m_live->setText(streaming ? *chat.live() : QString());
    m_live->setVisible(streaming);
    m_thinkingRow->setVisible(chat.busy() && !streaming);
    scheduleMeasure();
}

void PanelView::refresh() {
    const Conversation& chat = m_quick.conversation();
    const bool content = hasContent();
    m_card->setVisible(content);
    // With a chat the card pads everything 12 points inside the same 600 point width.
    const int inner = content ? contentWidth - 24 : contentWidth;
    const int pad = content ? margin + Spacing::md : margin;
    layout()->setContentsMargins(pad, pad, pad, pad);
    m_card->setFixedWidth(inner);
    m_listening->setFixedWidth(inner);
    if (m_dock) {
        m_dock->setFixedWidth(inner);
        const int gap = keepShown() ? 12 : 0;
        if (m_dockGap->sizeHint().height() != gap) {
            m_dockGap->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
            layout()->invalidate();
        }
    }
    if (m_followUp) {
        m_followUp->setFixedWidth(inner);
        // The keep card wins over the follow-up.
        m_followUp->setVisible(!keepShown());
    }
    if (m_composer)
        m_composer->setFixedWidth(inner);
    m_title->setText(title());
    m_open->setEnabled(chat.id().has_value());
    m_newChat->setEnabled(!chat.busy());
    refreshLive();

    const bool listening = isListening();
    const Dictation& dictation = m_quick.dictation();
    m_listening->setContent(dictation.transcript(),
                            m_quick.holding() ? QStringLiteral("Listening, let go to ask")
                                              : QStringLiteral("Listening"),
                            dictation.level());
    m_listening->setVisible(listening);
    if (m_composer) {
        // The same box takes the new hint: keys pressed as the chat changed (New chat, typed at once) stay.
        m_composer->setPlaceholder(placeholder());
        m_composer->setVisible(!listening);
    }
    ease(content, listening, keepShown());
    update();
    scheduleMeasure();
    // What shows may change without a new size.
    QTimer::singleShot(0, this, [self = QPointer<PanelView>(this)] {
        if (self)
            self->cutWindow();
    });
}

bool PanelView::keepShown() const {
    return m_quick.keep() && m_quick.keep()->step() != ScreenKeep::Step::none;
}

void PanelView::ease(bool content, bool listening, bool keep) {
    const std::array<bool, 3> face{content, listening, keep};
    // The first look is drawn as it is.
    if (!m_face) {
        m_face = face;
        m_canvas->setTarget(content ? 1 : 0, false);
        return;
    }
    const std::array<bool, 3> before = *std::exchange(m_face, face);
    if (content != before[0])
        m_canvas->setTarget(content ? 1 : 0);
    if (listening != before[1]) {
        if (QWidget* bottom = listening ? static_cast<QWidget*>(m_listening) : m_composer.data())
            fadeIn(bottom);
    }
    if (keep != before[2]) {
        if (QWidget* middle = keep ? static_cast<QWidget*>(m_dock) : m_followUp.data())
            fadeIn(middle);
    }
}

void PanelView::scheduleMeasure() {
    if (m_measureQueued)
        return;
    m_measureQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_measureQueued = false;
        measure();
    });
}

void PanelView::measure() {
    m_column->layout()->activate();
    // Wrapped text is as tall as the width it is laid out at.
    QLayout* column = m_column->layout();
    const int width = m_card->width();
    const int tall =
        column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    m_scroll->setFixedHeight(std::min(m_ceiling, tall));
    layout()->activate();
    const int height = sizeHint().height();
    if (height != m_reported) {
        m_reported = height;
        emit heightChanged(height);
    }
}

void PanelView::scrollToEnd() {
    QTimer::singleShot(0, this, [self = QPointer<PanelView>(this)] {
        if (self)
            self->m_scroll->verticalScrollBar()->setValue(self->m_scroll->verticalScrollBar()->maximum());
    });
}

bool PanelView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        scheduleMeasure();
    // Shown, its box has the words read back: the next opening has a new box.
    if (event->type() == QEvent::Show && m_quick.app())
        ChatDrafts::of(*m_quick.app()).takeQuick();
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize || event->type() == QEvent::Move)
        cutWindow();
    return result;
}

void PanelView::cutWindow() {
    // Without a compositing manager the clear margin would stand on black: the window is cut to the
    // canvas card, which is then drawn whole at every step; before a chat there is no card, and the window
    // is cut to the pieces that show, each on its own rounded face.
    QWidget* panel = window();
    if (!panel || panel == this || !isVisible())
        return;
    QPainterPath shape;
    if (hasContent()) {
        shape.addRoundedRect(QRectF(rect()).adjusted(margin, margin, -margin, -margin), Radius::sheet,
                             Radius::sheet);
        shape.translate(mapTo(panel, QPoint(0, 0)));
    } else {
        const QList<QWidget*> pieces{m_dock, m_followUp.data(), m_listening, m_composer.data()};
        for (QWidget* piece : pieces) {
            if (!piece || !piece->isVisibleTo(this))
                continue;
            QPainterPath face;
            if (piece == m_followUp)
                face.addRect(QRectF(piece->rect()));
            else
                face.addRoundedRect(piece == m_composer ? m_composer->cardRect() : QRectF(piece->rect()),
                                    Radius::sheet, Radius::sheet);
            shape.addPath(face.translated(piece->mapTo(panel, QPoint(0, 0))));
        }
    }
    const bool cut = WindowShape::cut(panel, shape.simplified());
    if (cut != m_cut) {
        m_cut = cut;
        update();
    }
}

void PanelView::paintEvent(QPaintEvent*) {
    const double shown = m_cut && hasContent() ? 1.0 : m_canvas->value();
    if (shown > 0) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(shown);
        // The canvas card under the title bar, transcript and ask box, inside the transparent margin, on
        // the brand's large shadow.
        const QRectF card = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
        paintShadow(painter, card, Radius::sheet, ShadowToken::lg, Appearance::isDark(this));
        QPainterPath shape;
        shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), Radius::sheet, Radius::sheet);
        painter.fillPath(shape, Palette::canvas.on(this));
        painter.setPen(QPen(Palette::line.on(this), 1));
        painter.drawPath(shape);
    }
    // The keep card's surface casts the same shadow, outside the card itself.
    if (m_dock && m_dock->showsSurface()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintShadow(painter, QRectF(m_dock->geometry()), Radius::sheet, ShadowToken::lg,
                    Appearance::isDark(this));
    }
    if (!hasContent())
        return;
    QPalette colours = m_title->palette();
    colours.setColor(QPalette::WindowText, Palette::text.on(this));
    m_title->setPalette(colours);
    if (auto* thinking = findChild<QLabel*>(QStringLiteral("thinkingText"))) {
        QPalette muted = thinking->palette();
        muted.setColor(QPalette::WindowText, Palette::textMuted.on(this));
        thinking->setPalette(muted);
    }
}

} // namespace nolvar

#include "moc_PanelView.cpp"
