/*
 * Collects typed or dictated words, sends them as a question or a note, and paints the rounded
 * card around them. The field reports into m_field through callbacks; refreshRow, refreshHints and
 * refreshPanel then set the controls from that and from the conversation's and the dictation's
 * state. A question sent while its chat loads or a workspace switch runs waits here, until signals
 * from the conversation or the app send it or give its words back. The menu panel belongs to the
 * window, so it is made when the composer first shows.
 */
#include "ask/composer/Composer.h"

#include "ask/composer/AboutPicker.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/EntryComposer.h"
#include "ask/composer/Hints.h"
#include "ask/composer/LimitsRing.h"
#include "ask/composer/MenuPanel.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "design/Appearance.h"
#include "design/Compact.h"
#include "design/Dialog.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MenuAnchor.h"
#include "design/MenuItem.h"
#include "design/Metrics.h"
#include "design/NoticeLine.h"
#include "design/Outline.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"
#include "design/Spoken.h"
#include "session/AppModel.h"
#include "session/Place.h"
#include "session/SeancePort.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace nolvar {

namespace {

constexpr int marginSide = Spacing::lg;
constexpr int marginTop = Spacing::sm;
constexpr int marginBottom = Spacing::lgPlus;
constexpr double cardRadius = Radius::sheet;

// The refusal line, heard as it shows: a tap clears it.
class RefusalLine : public NoticeLine {
public:
    RefusalLine(std::function<void()> onTap)
        : NoticeLine(systemFont(11), Palette::danger), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The press is accepted so that it ends here and is not passed on to the card underneath. The
    // callback comes last, since it hides this very line.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// The menu and the dictation are built in the initialiser list, so m_control has to stay declared
// before m_menu in the class: the menu is handed a reference to it. The conversation is held by a
// guarded pointer, which is why later code tests it before each use.
Composer::Composer(AppModel& app, Conversation& conversation, bool big, const QString& placeholder, bool home,
                   std::function<void()> onRecord, std::function<void(const QString&)> onSend,
                   QWidget* parent, Dictation::Dependencies dictation)
    : QWidget(parent), m_app(app), m_conversation(&conversation), m_big(big), m_placeholder(placeholder),
      m_home(home), m_onRecord(std::move(onRecord)), m_onSend(std::move(onSend)),
      m_dictation(std::make_unique<Dictation>(std::move(dictation))),
      m_menu(new ComposerMenu(m_control, this)), m_focusLook(nullptr, 300) {
    // The vocabulary is handed over as a function, so it is read from the model when the dictation
    // asks for it, not copied once here.
    m_dictation->useVocabulary([model = &app] { return model->seance().vocabulary(); });
    // Focus changes only the card's shadow and border: each step repaints that rim, not the field inside.
    connect(&m_focusLook, &Transition::valueChanged, this, [this] { update(rim()); });
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(marginSide, marginTop, marginSide, marginBottom);
    outer->setSpacing(0);

    // Field and row share one body widget, so setEntry can hide both in one step and put the entry
    // composer in the same outer layout.
    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addWidget(m_body);

    m_fieldArea = new QWidget;
    auto* area = new QVBoxLayout(m_fieldArea);
    m_messageField = new MessageField(m_control);
    area->addWidget(m_messageField, 0, Qt::AlignTop);
    area->addStretch(1);
    sizeField();
    body->addWidget(m_fieldArea);
    m_hints = new Hints(hintList(), m_fieldArea);

    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(Spacing::md, Spacing::xs, Spacing::md, Spacing::md);
    body->addWidget(m_row);
    // The refusal line is in no layout: placeOverlays puts it over the body by hand. As a child of
    // the body it disappears with it while an entry composer is open.
    m_refusal = new RefusalLine([this] { clearRefusal(); });
    m_refusal->setParent(m_body);
    m_refusal->hide();

    // A click anywhere on the card (its empty lines, beside the buttons) puts the caret in the field: the
    // card's parts take the click's focus for the field before a page around the card would. The row of
    // buttons passes the click to the card around it: a part that holds no field would be a Tab stop of its
    // own, sending Shift+Tab back into the field.
    for (QWidget* part : {m_body, m_fieldArea}) {
        part->setFocusPolicy(Qt::ClickFocus);
        part->setFocusProxy(m_messageField);
        // Read as what it hands the focus to.
        part->setAccessibleName(m_messageField->accessibleName());
    }
    // The state is stored first because refreshRow and refreshHints read m_field, and the menu
    // gets its text before refreshPanel asks it for rows. In another order the controls would show
    // the state before this keystroke.
    m_messageField->setOnChange([this](const FieldState& state) {
        m_field = state;
        m_menu->setBefore(state.before);
        refreshRow();
        refreshHints();
        refreshPanel();
    });
    m_messageField->setOnFocus([this](bool focused) {
        m_focused = focused;
        m_focusLook.setTarget(focused ? 1 : 0);
        update();
        refreshPanel();
    });
    m_messageField->setOnKey([this](FieldKey key) { return handleKey(key); });
    m_menu->setOnSend([this] { send(); });
    m_menu->setMe(app.me());
    connect(m_menu, &ComposerMenu::changed, this, &Composer::refreshPanel);

    // Off until refreshRow finds the conversation busy. The window context lets the key stop an
    // answer wherever the focus is in the window, not just in the field.
    m_stopKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+.")), this);
    m_stopKey->setContext(Qt::WindowShortcut);
    m_stopKey->setEnabled(false);
    connect(m_stopKey, &QShortcut::activated, this, &Composer::stop);

    // The row is built after the field, the refusal line and the stop key, because buildRow ends
    // in refreshRow, which uses all three without a null test.
    buildRow();

    connect(&conversation, &Conversation::busyChanged, this, [this] {
        if (m_conversation)
            m_ring->setBusy(m_conversation->busy());
        refreshRow();
        tellAnswer();
    });
    connect(&conversation, &Conversation::liveChanged, this, &Composer::tellAnswer);
    // Either signal can decide a held question: its chat finishes loading, or another chat takes
    // the conversation over. settleHeld tells the two apart and does nothing when no question is
    // held.
    connect(&conversation, &Conversation::openingChanged, this, &Composer::settleHeld);
    connect(&conversation, &Conversation::idChanged, this, &Composer::settleHeld);
    connect(&app, &AppModel::switchingSpaceChanged, this, [this] {
        if (m_app.switchingSpace() || !m_sendInSpace)
            return;
        // The waiting mark is taken out before anything else, so one switch settles it once. If
        // the account is still in the space the Return was pressed in, send() runs again from the
        // top and reads the field as it is now, not as it was at the Return.
        const QString space = *std::exchange(m_sendInSpace, std::nullopt);
        if (!m_app.me())
            return;
        if (m_app.me()->workspace.id == space) {
            if (m_conversation && !m_conversation->id())
                send();
            return;
        }
        // The switch landed: a chat made now would be the new space's. The words stay in the New chat of
        // the space they were typed in, and the user hears why nothing was asked.
        QString left;
        // The space left is looked up among the account's workspaces. If it is no longer listed,
        // `left` stays empty: the message falls back to general words and the toast offers no way
        // back.
        QString now = m_app.me()->workspace.name;
        for (const auto& one : m_app.me()->workspaces)
            if (one.id == space)
                left = one.name;
        Toasts::Toast toast;
        toast.text = QStringLiteral("Your question was not sent: you are in %1 now. Its words are kept in "
                                    "New chat in %2.")
                         .arg(now.isEmpty() ? QStringLiteral("another workspace") : now,
                              left.isEmpty() ? QStringLiteral("the workspace you left") : left);
        if (!left.isEmpty()) {
            toast.action = QStringLiteral("Back to ") + left;
            toast.run = [app = QPointer<AppModel>(&m_app), space] {
                if (app)
                    app->switchWorkspace(space);
            };
        }
        m_app.toasts().present(toast);
    });
    // The seed goes into the composer on screen; a hidden one takes it when it shows.
    connect(&conversation, &Conversation::seedChanged, this, [this] {
        if (isVisible())
            takeSeed();
    });
    connect(&app, &AppModel::meChanged, this, [this] {
        m_menu->setMe(m_app.me());
        refreshHints();
    });
    // Words reach the field only while dictation is active, so a transcript that changes after a
    // cancel or a stop cannot refill a field that send() has just emptied.
    connect(m_dictation.get(), &Dictation::transcriptChanged, this, [this] {
        if (m_dictation->isActive())
            m_control.showDictation(m_dictation->transcript());
    });
    // Each new dictation state brings the refusal line back into play, so a second refusal shows
    // even if the user tapped the first one away.
    connect(m_dictation.get(), &Dictation::stateChanged, this, [this] {
        m_refusalCleared = false;
        refreshRow();
    });
    refreshRow();
    refreshHints();
}

// The held question is given back first, while its drafts and the app are still at hand, and
// without a toast. The callbacks are emptied next because they capture this composer.
Composer::~Composer() {
    // A question still waiting for its chat goes back to that chat's box, to be found there.
    giveBackHeld(false);
    // The field outlives this body as a child widget; it reports nothing more to the composer.
    m_messageField->setOnChange({});
    m_messageField->setOnFocus({});
    m_messageField->setOnKey({});
    // The panel is a child of the window, not of the composer, so Qt would not delete it here. It
    // refers to m_menu, which goes with the composer, and so must not outlive it.
    if (m_panel)
        delete m_panel.data();
    if (m_dialog)
        m_dialog->dismiss();
}

// Sets a minimum rather than a fixed height, so the area can grow with the text. The top margin is
// counted in: with a top of 16, the small form is at least 64 high and the big one 72.
void Composer::sizeField() {
    const int top = m_big ? Spacing::lgPlus : Spacing::lg;
    m_fieldArea->layout()->setContentsMargins(Spacing::lgPlus, top, Spacing::lgPlus, 0);
    m_fieldArea->setMinimumHeight(top + (m_big ? 56 : 48));
}

void Composer::setBig(bool big) {
    if (big == m_big)
        return;
    m_big = big;
    sizeField();
    placeOverlays();
}

void Composer::setPlaceholder(const QString& placeholder) {
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    refreshHints();
}

void Composer::buildRow() {
    // Empties the row for a rebuild. Taking an item from a layout leaves its widget alive, so the
    // buttons are deleted separately, later, in case one is still handling an event. The ring is
    // spared and added again below.
    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        if (item->widget() && item->widget() != m_ring)
            item->widget()->deleteLater();
        delete item;
    }
    m_rowLayout->setSpacing(m_compact ? Spacing::sm : Spacing::xs);
    if (m_compact) {
        auto* add = new CircleButton(&Lucide::named(u"plus"), 20, QStringLiteral("Add"));
        add->setColors(Palette::text, Palette::fill);
        m_add = add;
    } else {
        m_add = new IconButton(Lucide::named(u"plus"), QStringLiteral("Add"), ControlSize::md);
    }
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The label is also the key: addMenuItems, this icon choice and runAddItem compare the
        // same strings. A label changed in one place only would get the fallback icon here, or do
        // nothing when picked.
        for (const QString& label : addMenuItems()) {
            const char16_t* icon = label == QStringLiteral("Record a séance") ? u"audio-lines"
                                   : label == QStringLiteral("Add a séance")  ? u"file-audio"
                                   : label == QLatin1String("Add a note")     ? u"notebook-pen"
                                                                              : u"file-text";
            MenuItem::add(menu, label, &Lucide::named(icon), MenuItem::Role::plain,
                          [this, label] { runAddItem(label); });
        }
        // The menu opens upwards: a menu 120 high is asked to start 120 above the button's top
        // edge, so that its lower edge meets the button.
        MenuAnchor::popup(m_add, menu, m_add->mapToGlobal(QPoint(0, -menu->sizeHint().height())));
    });
    m_rowLayout->addWidget(m_add);
    m_rowLayout->addStretch(1);
    if (!m_ring)
        m_ring = new LimitsRing;
    m_ring->setBusy(m_conversation && m_conversation->busy());
    m_rowLayout->addWidget(m_ring);
    if (m_compact)
        m_dictate = new CircleButton(&Lucide::named(u"mic"), 20, QStringLiteral("Dictate"));
    else
        m_dictate = new IconButton(Lucide::named(u"mic"), QStringLiteral("Dictate"), ControlSize::md);
    connect(m_dictate, &QAbstractButton::clicked, this, &Composer::toggleDictation);
    m_rowLayout->addWidget(m_dictate);
    m_send = new CircleButton(&Lucide::named(u"arrow-up"), 18, QStringLiteral("Send"));
    // Send or Stop is decided at the click from the conversation itself, not from the icon shown,
    // so the button acts on the present state.
    connect(m_send, &QAbstractButton::clicked, this, [this] {
        if (m_conversation && m_conversation->busy())
            stop();
        else
            send();
    });
    m_rowLayout->addWidget(m_send);
    // The ring outlives a rebuild of the row: Tab still goes through the row as drawn.
    QWidget::setTabOrder(m_add, m_ring);
    QWidget::setTabOrder(m_ring, m_dictate);
    QWidget::setTabOrder(m_dictate, m_send);
    refreshRow();
}

QStringList Composer::addMenuItems() const {
    QStringList items;
    if (m_onRecord)
        items << QStringLiteral("Record a séance");
    items << QStringLiteral("Add a séance") << QStringLiteral("Add a note")
          << QStringLiteral("Ask about a séance or note");
    return items;
}

void Composer::runAddItem(const QString& label) {
    if (label == QStringLiteral("Record a séance")) {
        if (m_onRecord)
            m_onRecord();
    } else if (label == QStringLiteral("Add a séance")) {
        setEntry(QStringLiteral("seance"));
    } else if (label == QLatin1String("Add a note")) {
        setEntry(QStringLiteral("note"));
    } else if (label == QStringLiteral("Ask about a séance or note")) {
        setPicking(true);
    }
}

// Follows one request from start to end. Say it starts with 4 messages: m_askedAt becomes 4, and
// the first live words are announced once. When busy ends with 6 messages and the last is an
// answer without error, the end is announced, worded by whether the start was. With still 4
// messages, nothing is said.
void Composer::tellAnswer() {
    if (!m_conversation)
        return;
    const Conversation& c = *m_conversation;
    if (c.busy()) {
        if (!m_askedAt) {
            m_askedAt = c.messages().size();
            m_toldComing = false;
        }
        // The composer on screen speaks: the home's and the thread's share one conversation.
        if (!m_toldComing && c.live() && !c.live()->isEmpty() && isVisible()) {
            m_toldComing = true;
            speak(this, QStringLiteral("Nolvar is answering"));
        }
        return;
    }
    if (!m_askedAt)
        return;
    // Both marks are reset before the tests below, so a request that ended while the composer was
    // hidden is not announced later and the next one starts afresh.
    const qsizetype askedAt = *std::exchange(m_askedAt, std::nullopt);
    const bool told = std::exchange(m_toldComing, false);
    // A failure says itself where the answer would stand; a request that brought no answer says nothing.
    if (!isVisible() || c.messages().size() <= askedAt ||
        c.messages().constLast().role != QLatin1String("m") || c.messages().constLast().error)
        return;
    speak(this, told ? QStringLiteral("Answer complete") : QStringLiteral("Nolvar answered"));
}

// Sets the whole row from the current state and keeps none of its own, so it can be called after
// any change, in any order, as long as the row has been built.
void Composer::refreshRow() {
    const bool busy = m_conversation && m_conversation->busy();
    const bool blank = m_field.text.trimmed().isEmpty();
    if (busy) {
        m_send->setIcon(nullptr);
        m_send->setLabel(QStringLiteral("Stop"));
        m_send->setColors(Palette::canvas, Palette::text);
        m_send->setEnabled(true);
    } else {
        m_send->setIcon(&Lucide::named(u"arrow-up"));
        m_send->setLabel(QStringLiteral("Send"));
        // Sent from the keyboard, the keys go back to the field for the next question, not along the Tab
        // order.
        if (blank && m_send->hasFocus())
            m_messageField->setFocus(Qt::OtherFocusReason);
        m_send->setEnabled(!blank);
        if (blank)
            m_send->setColors(Palette::textFaint, Palette::fill);
        else
            m_send->setColors(Palette::onBrand, Palette::brand);
    }
    m_stopKey->setEnabled(busy);

    const bool active = m_dictation->isActive();
    const QString label = active ? QStringLiteral("Stop dictation") : QStringLiteral("Dictate");
    const Lucide& mic = Lucide::named(active ? u"mic-off" : u"mic");
    // buildRow makes the dictate button in one of two classes, depending on m_compact. The cast
    // finds which one is there, as the two take their icon and active look differently.
    if (auto* circle = qobject_cast<CircleButton*>(m_dictate)) {
        circle->setIcon(&mic);
        circle->setLabel(label);
        if (active)
            circle->setColors(Palette::brandText, Palette::brandSoft);
        else
            circle->setColors(Palette::text, Palette::fill);
    } else if (auto* icon = qobject_cast<IconButton*>(m_dictate)) {
        icon->setIcon(mic);
        icon->setLabel(label);
        icon->setActive(active);
    }

    m_refusal->tell(refusalText());
    m_refusal->setVisible(showsRefusal());
    placeOverlays();
}

QString Composer::refusalText() const {
    const auto& state = m_dictation->state();
    return state.kind == DictationState::Kind::refused ? state.message : QString();
}

bool Composer::showsRefusal() const {
    return !m_refusalCleared && m_dictation->state().kind == DictationState::Kind::refused;
}

void Composer::clearRefusal() {
    // The line goes now, and the dictation's refused state with it.
    m_refusalCleared = true;
    m_dictation->clearRefusal();
    refreshRow();
}

// The placeholder comes first in every case. A thread shows it alone; the home adds the @ hint,
// and the / hint too from two workspaces up, so a home with one workspace has two hints and one
// with two has three.
QStringList Composer::hintList() const {
    QStringList hints{m_placeholder};
    if (m_home) {
        hints << QStringLiteral("Type @ to ask about a séance or note");
        if (m_app.me() && m_app.me()->workspaces.size() >= 2)
            hints << QStringLiteral("Type / to pick where to look");
    }
    return hints;
}

bool Composer::showsHints() const {
    return m_field.text.trimmed().isEmpty() && !m_field.about;
}

void Composer::refreshHints() {
    m_hints->setHints(hintList());
    m_hints->setVisible(showsHints());
    placeOverlays();
}

bool Composer::handleKey(FieldKey key) {
    return m_menu->handleKey(key);
}

void Composer::send() {
    const QString text = m_field.text.trimmed();
    if (text.isEmpty())
        return;
    // The note taker is asked before any test of the conversation, so a note can be kept even
    // while an answer is running. If it returns false, the words go on as a question.
    if (m_takeNote && m_takeNote(text)) {
        if (m_dictation->isActive())
            m_dictation->cancel();
        m_control.clear();
        m_menu->clearFound();
        return;
    }
    // One question at a time: a held one counts as asked.
    if (!m_conversation || m_conversation->busy() || m_held)
        return;
    // A new chat is made in the space the service has the account in: while a switch is on its way, the
    // words wait for it and stay with the space they were typed in.
    if (!m_conversation->id() && !m_conversation->opening() && m_app.switchingSpace()) {
        // Only the space is remembered; the words stay in the field, still open to editing, until
        // the switch ends.
        m_sendInSpace = m_app.me() ? m_app.me()->workspace.id : QString();
        return;
    }
    // A question that gets this far replaces any Return still waiting for a switch; otherwise the
    // end of that switch would call send() a second time.
    m_sendInSpace.reset();
    if (m_dictation->isActive())
        m_dictation->cancel();
    // Copied before the field is cleared, because clearing reports back and overwrites m_field.
    // The subject goes along only while its title still stands in the text: with the title
    // "Budget" edited out of the words, the question is sent without it.
    std::optional<About> subject = m_field.about;
    if (subject && !text.contains(subject->title))
        subject.reset();
    // The chat picked, whose thread is not here yet: the words leave the box as they stand, as a sent
    // question's do, and go once it has loaded; what is typed meanwhile is the next question's.
    if (m_conversation->opening()) {
        // The draft is taken from the field before it is cleared, as giveBackHeld needs it to
        // restore the box. `kept` is the drafts' number for the stored copy and is handed back to
        // letGo later; a question without a chat id stores none.
        m_held = Held{m_conversation->id(), text, subject, m_messageField->draft()};
        m_heldDrafts = &ChatDrafts::of(m_app);
        if (m_held->chat)
            m_held->kept = m_heldDrafts->hold(*m_held->chat, m_held->draft);
        m_control.clear();
        m_menu->clearFound();
        speak(this, QStringLiteral("Your question goes once the chat has opened"));
        return;
    }
    m_control.clear();
    m_menu->clearFound();
    deliver(text, subject);
}

// Needs a live conversation when the owner gave no onSend; both callers test for one first. onSend
// receives the words alone.
void Composer::deliver(const QString& text, const std::optional<About>& about) {
    if (m_onSend)
        m_onSend(text);
    else
        m_conversation->send(text, std::nullopt, QString(), about);
}

// Three outcomes, for a question held for chat A. A is still loading: keep waiting. A is loaded
// and idle: send it. A is busy, or the conversation now shows chat B: give the words back and say
// so.
void Composer::settleHeld() {
    if (!m_held || !m_conversation)
        return;
    const bool same = m_conversation->id() == m_held->chat;
    if (same && m_conversation->opening())
        return;
    // Loaded, and no question of another window's running there: it goes as it stood at its Return.
    if (same && !m_conversation->busy()) {
        // m_held is emptied before the question goes out, since sending can raise signals that
        // lead back here, and a question still held would then be sent twice.
        const Held held = *std::exchange(m_held, std::nullopt);
        if (m_heldDrafts)
            m_heldDrafts->letGo(held.kept);
        deliver(held.text, held.about);
        return;
    }
    giveBackHeld(true);
}

// The stored copy is released before the draft goes back to the box, so the same words are not
// kept in both places. If the drafts object is gone there is no box to return them to, and no
// toast claims otherwise.
void Composer::giveBackHeld(bool tell) {
    if (!m_held)
        return;
    const Held held = *std::exchange(m_held, std::nullopt);
    if (!m_heldDrafts)
        return;
    m_heldDrafts->letGo(held.kept);
    m_heldDrafts->giveBack(held.chat, held.draft);
    if (!tell)
        return;
    QString title;
    // The title is looked up in the recent chats only; for a chat not among them the toast leaves
    // the title out.
    for (const ChatSummary& chat : m_app.recents())
        if (held.chat && chat.id == *held.chat)
            title = chat.title;
    Toasts::Toast toast;
    toast.text =
        (title.isEmpty() ? QStringLiteral("Your question was not sent.")
                         : QStringLiteral("Your question to \u201c%1\u201d was not sent.").arg(title)) +
        QStringLiteral(" Its words are kept in that chat's box.");
    toast.danger = true;
    // Away from its chat, the way back to it.
    if (held.chat && m_conversation && m_conversation->id() != held.chat) {
        toast.action = QStringLiteral("Open chat");
        toast.run = [app = &m_app, id = *held.chat] { app->followUp(Place::chat(id)); };
    }
    m_app.toasts().present(toast);
}

void Composer::stop() {
    if (m_conversation && m_conversation->hasTask())
        m_conversation->stop();
}

// The guarded pointer is passed to the coroutine as a parameter, not captured. Parameters are
// copied into the coroutine's frame, while captures live in the lambda object, which is gone after
// this statement though the coroutine may still be suspended.
void Composer::toggleDictation() {
    if (m_dictation->isActive()) {
        [](QPointer<Dictation> dictation) -> QCoro::Task<> {
            if (dictation)
                co_await dictation->stop();
        }(QPointer<Dictation>(m_dictation.get()));
        return;
    }
    m_control.beginDictation();
    [](QPointer<Dictation> dictation) -> QCoro::Task<> {
        if (dictation)
            co_await dictation->start();
    }(QPointer<Dictation>(m_dictation.get()));
}

// Replaces whatever is in the field, then clears the seed on the conversation, so that another
// composer on the same conversation does not take it again when it shows.
void Composer::takeSeed() {
    if (!m_conversation || !m_conversation->seed())
        return;
    m_control.setText(*m_conversation->seed());
    m_conversation->setSeed(std::nullopt);
}

// Returns whether this composer took the request. "voice" with dictation already running leaves it
// running and still counts as taken; any other word just focuses the field.
bool Composer::ask(const QString& how) {
    if (!isVisible() || !m_entry.isEmpty())
        return false;
    if (how == QLatin1String("voice")) {
        if (!m_dictation->isActive())
            toggleDictation();
        return true;
    }
    m_control.focus();
    return true;
}

// An empty string closes the entry composer, another value opens one of that kind in place of the
// last. The old one is hidden at once but deleted later, because closeEntry gets here from the
// entry composer's own callback.
void Composer::setEntry(const QString& entry) {
    if (m_entry == entry)
        return;
    m_entry = entry;
    if (m_entryComposer) {
        m_entryComposer->hide();
        m_entryComposer->deleteLater();
    }
    if (!entry.isEmpty()) {
        m_entryComposer = new EntryComposer(
            m_app, entry, m_big, QStringLiteral("Back to the chat"),
            [this](const QString& kind, const JSON& body) { keepEntry(kind, body); },
            [this] { closeEntry(); });
        static_cast<QVBoxLayout*>(layout())->addWidget(m_entryComposer);
        m_body->hide();
        m_entryComposer->show();
    } else {
        m_body->show();
    }
    refreshPanel();
}

void Composer::keepEntry(const QString& kind, const JSON& body) {
    if (m_conversation)
        m_conversation->keeping().keep(kind, body, m_conversation->messages().size());
}

// The entry is closed first, which shows the body again: a field inside a hidden parent could not
// take the focus yet.
void Composer::closeEntry() {
    setEntry(QString());
    m_control.focus();
}

// Closing only dismisses the dialog; the presentedChanged handler then resets m_picking and
// deletes it, so a dialog the user closes takes the same path. The handler captures its own
// dialog, not m_dialog, which may point to a newer one by then.
void Composer::setPicking(bool picking) {
    if (m_picking == picking)
        return;
    m_picking = picking;
    if (!picking) {
        if (m_dialog)
            m_dialog->dismiss();
        return;
    }
    m_picker =
        new AboutPicker([this](const QString& id, const QString& title) { pickFromDialog(id, title); });
    m_dialog = new Dialog(this, QStringLiteral("Ask about"), std::nullopt, false, m_picker);
    QPointer<Dialog> dialog = m_dialog;
    connect(m_dialog, &Dialog::presentedChanged, this, [this, dialog](bool presented) {
        if (presented)
            return;
        m_picking = false;
        if (dialog)
            dialog->deleteLater();
    });
    m_dialog->present();
    // A window without a dialog host shows nothing; the composer is not left picking.
    if (!m_dialog->isPresented()) {
        m_picking = false;
        m_dialog->deleteLater();
    }
}

void Composer::pickFromDialog(const QString& id, const QString& title) {
    setPicking(false);
    m_control.insertAbout(id, title, 0, true);
}

QRectF Composer::cardRect() const {
    return QRectF(rect()).adjusted(marginSide, marginTop, -marginSide, -marginBottom);
}

QRegion Composer::rim() const {
    // Everything but the card's inside: the margins the shadow falls in, a band along the straight edges
    // for the border, and the rounded corners.
    const QRect card = cardRect().toRect();
    // QRect::right() is the last column inside, hence the + 1 below. A card from 10 to 109 with a
    // radius of 20 has its right corner square start at 90 and cover 90 to 109.
    const int r = int(std::ceil(cardRadius));
    QRegion inside(card.adjusted(2, 2, -2, -2));
    inside -= QRect(card.left(), card.top(), r, r);
    inside -= QRect(card.right() - r + 1, card.top(), r, r);
    inside -= QRect(card.left(), card.bottom() - r + 1, r, r);
    inside -= QRect(card.right() - r + 1, card.bottom() - r + 1, r, r);
    return QRegion(rect()) - inside;
}

void Composer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = Appearance::isDark(this);
    const double focus = m_focusLook.value();
    // Halfway through the ease each frame differs, so it is painted directly. At 0 or 1 the card
    // comes from the stored pixmap, redrawn when size, scheme, focus or pixel ratio changes; at a
    // ratio of 1.5, a 300 by 100 composer gets a pixmap of 450 by 150.
    if (focus > 0 && focus < 1) {
        paintChrome(p, dark, focus);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const ChromeKey key{size(), dark, focus >= 1, dpr};
    if (key != m_chromeKey || m_chrome.isNull()) {
        m_chrome = QPixmap((QSizeF(size()) * dpr).toSize());
        m_chrome.setDevicePixelRatio(dpr);
        m_chrome.fill(Qt::transparent);
        QPainter chrome(&m_chrome);
        paintChrome(chrome, dark, focus);
        m_chromeKey = key;
    }
    p.drawPixmap(0, 0, m_chrome);
}

// Blends the resting and the focused look. At focus 0.25 the md shadow is drawn at 0.75 and the lg
// shadow at 0.25, and the border colour lies a quarter of the way from line to lineStrong. Opacity
// returns to 1 before the fill, or the card would be see-through.
void Composer::paintChrome(QPainter& p, bool dark, double focus) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    if (focus < 1) {
        p.setOpacity(1 - focus);
        paintShadow(p, card, cardRadius, ShadowToken::md, dark);
    }
    if (focus > 0) {
        p.setOpacity(focus);
        paintShadow(p, card, cardRadius, ShadowToken::lg, dark);
    }
    p.setOpacity(1);
    p.fillPath(roundedPath(card, cardRadius), Palette::surface.resolve(dark));
    const QColor line = Palette::line.resolve(dark);
    const QColor strong = Palette::lineStrong.resolve(dark);
    const QColor border = QColor::fromRgbF(line.redF() + (strong.redF() - line.redF()) * focus,
                                           line.greenF() + (strong.greenF() - line.greenF()) * focus,
                                           line.blueF() + (strong.blueF() - line.blueF()) * focus);
    // Lines and arcs rather than a stroked path: the border is drawn at every step of the focus ease.
    p.translate(card.topLeft());
    // The outline is given a size but no position, so the painter was moved to the card's corner.
    // That shift is not undone, so the border has to stay the last thing drawn.
    Outline::paint(p, card.size(), border, cardRadius);
}

// Hints and refusal line are placed by hand, so this must run after whatever moves or resizes the
// field or the row. Each shares a parent with the widget it follows, so their coordinates match.
// The refusal line starts 8 above the row: at a row y of 80 it sits at 72.
void Composer::placeOverlays() {
    if (m_hints && m_messageField) {
        const QRect f = m_messageField->geometry();
        const int line = int(std::ceil(QFontMetricsF(systemFont(15)).lineSpacing()));
        m_hints->setGeometry(f.left(), f.top(), f.width(), line);
        m_hints->raise();
    }
    if (m_refusal && m_row) {
        m_refusal->adjustSize();
        m_refusal->move(20, m_row->y() + 4 - 16 + 4);
        m_refusal->raise();
    }
}

// The one place that decides whether the menu shows: the field has the focus, no entry composer is
// open and the menu has rows. Before the first show there is no panel and nothing happens. mapTo
// needs the host to be an ancestor, which showEvent ensures by using the composer's window.
void Composer::refreshPanel() {
    if (!m_panel)
        return;
    const bool shown = m_focused && m_entry.isEmpty() && !m_menu->rows().isEmpty();
    if (!shown) {
        m_panel->dismiss();
        return;
    }
    QWidget* host = m_panel->parentWidget();
    const QRectF card = cardRect();
    const QPoint topLeft = mapTo(host, card.topLeft().toPoint());
    const QPoint topRight = mapTo(host, card.topRight().toPoint());
    m_panel->place(topLeft.x(), topRight.x(), topLeft.y());
    m_panel->raise();
    m_panel->show();
}

void Composer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
    refreshPanel();
}

// Waits for the show because the compact form and the window are settled only by then. A composer
// moved to another window gets a new panel there, and the old one is deleted. The focus is taken
// on the first show only; later shows leave it where it is.
void Composer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const bool compact = isCompact(this);
    if (compact != m_compact) {
        m_compact = compact;
        buildRow();
    }
    QWidget* host = window();
    if (!m_panel || m_panel->parentWidget() != host) {
        delete m_panel.data();
        m_panel = new MenuPanel(*m_menu, host);
        host->installEventFilter(this);
    }
    // A seed left while this composer was hidden is taken as it shows.
    takeSeed();
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_control.focus();
    }
    placeOverlays();
    refreshPanel();
}

// The panel is the window's child, so hiding the composer would leave it floating there.
void Composer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_panel)
        m_panel->hide();
}

// Keeps the panel on the card when the window changes its layout. It only watches: the event
// always goes on to the window. A former window still carries the filter, but its events fail the
// parent test.
bool Composer::eventFilter(QObject* watched, QEvent* event) {
    if (m_panel && watched == m_panel->parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        refreshPanel();
    return QWidget::eventFilter(watched, event);
}

} // namespace nolvar

#include "moc_Composer.cpp"
