#include "ask/screens/ChatScreen.h"

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/AskedQuestions.h"
#include "ask/model/Conversation.h"
#include "ask/model/HomeModel.h"
#include "ask/screens/ChatHome.h"
#include "ask/screens/ChatShareForm.h"
#include "ask/screens/ChatThread.h"
#include "ask/views/ReceiptView.h"
#include "client/Track.h"
#include "design/Compact.h"
#include "design/Dialog.h"
#include "design/KeysHandOver.h"
#include "design/KeysLanding.h"
#include "design/Metrics.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"
#include "session/Place.h"
#include "session/SeancePort.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVarLengthArray>

#include <algorithm>

namespace nolvar {

ChatScreen::ChatScreen(AppModel& app, std::optional<QString> chatId, ChatActions actions, QWidget* parent)
    : QWidget(parent), m_app(app), m_chatId(std::move(chatId)), m_actions(std::move(actions)),
      m_conversation(new Conversation(this)), m_homeModel(new HomeModel(this)) {
    // Questions asked while a séance records carry its live transcript tail.
    m_conversation->setRoomTail([model = &app] { return model->seance().liveTail(); });
    m_conversation->useWrites(app.writes());
    // Its questions are the session's: they run on when the user leaves the chat and show again back there.
    m_conversation->useQuestions(AskedQuestions::of(app));
    // The window closed, the screen lives on unseen.
    m_conversation->setOnScreen([this] { return isVisible(); });
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    ChatThread::Hooks hooks;
    hooks.onShare = [this] { setSharing(true); };
    hooks.onRecord = m_actions.onRecord;
    hooks.onOpenEntry = m_actions.onOpenEntry;
    hooks.receipts = [this](qint64 position) { return receipts(position); };
    m_thread = new ChatThread(app, *m_conversation, hooks, this);
    m_stack->addWidget(m_thread);
    m_compact = isCompact(this);
    buildHome();
    // The thread's one box serves every chat: the words in it are the shown chat's, kept for it.
    ChatDrafts& drafts = ChatDrafts::of(app);
    m_homeDraft = std::make_unique<BoxDraft>(drafts, *m_home->composer());
    m_homeDraft->show(std::nullopt);
    m_threadDraft = std::make_unique<BoxDraft>(drafts, *m_thread->composer());
    if (m_chatId)
        m_threadDraft->show(m_chatId);

    connect(m_conversation, &Conversation::idChanged, this, [this] {
        followChatId();
        arrange();
    });
    connect(m_conversation, &Conversation::messagesChanged, this, [this] { arrange(); });
    // A new chat's first question gives it its id: the words typed in its reply box while the answer comes
    // are kept under it. The place names the chat by it too, so that a screen made anew for it (the window
    // brought back) shows that chat, not an empty new one.
    connect(m_conversation, &Conversation::busyChanged, this, [this] {
        if (m_chatId || m_conversation->id() || m_conversation->key().isEmpty())
            return;
        const QString key = m_conversation->key();
        m_threadDraft->name(key);
        m_app.renameShown(Place::chat(), Place::chat(key));
    });
    // A new chat belongs to the space it was begun in: another space shows its own.
    connect(&drafts, &ChatDrafts::spaceChanged, this, [this] {
        if (m_chatId || (!m_conversation->id() && m_conversation->messages().isEmpty()))
            return;
        ++m_run;
        m_conversation->reset();
        m_threadDraft->showUnnamed();
        greet();
        loadChips();
    });
    // Rows come and go with the messages and the dock: the chain follows once they are laid out.
    connect(m_conversation, &Conversation::messagesChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { orderTabs(); }); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // After the event: the focus also leaves a control that is being deleted.
        if (old && isAncestorOf(old) && !(now && isAncestorOf(now)))
            QTimer::singleShot(0, this, [this] { orderTabs(); });
    });
    connect(m_conversation, &Conversation::openingChanged, this, [this] { arrange(); });
    connect(m_homeModel, &HomeModel::chipsChanged, this, [this] { m_home->setChips(chips()); });
    connect(&app.commands(), &Commands::shareChatRequested, this, [this](const QString& chatId) {
        if (isVisible() && m_conversation->id() == chatId)
            setSharing(true);
    });
    QPointer<AppModel> model(&app);
    m_conversation->storeOnChanged([model] {
        auto reload = [](QPointer<AppModel> app) -> QCoro::Task<> {
            if (app)
                co_await app->loadRecents();
        };
        reload(model);
    });
    arrange();
    lifecycle();
    m_built = true;
}

ChatScreen::~ChatScreen() {
    // The focus leaves the children as they go: the chain is no longer this screen's to order.
    disconnect(qApp, nullptr, this, nullptr);
    m_conversation->storeOnChanged({});
    m_conversation->setOnScreen([] { return false; });
}

bool ChatScreen::showsHome() const {
    return !m_conversation->id() && m_conversation->messages().isEmpty() && !m_conversation->opening();
}

bool ChatScreen::shows(const Place& place) const {
    return place.payload &&
           (place.payload == m_conversation->id() || *place.payload == m_conversation->key());
}

bool ChatScreen::take(const PlaceRequest& request) {
    switch (request.kind) {
    case PlaceRequest::Kind::newChat:
        startNewChat();
        return true;
    case PlaceRequest::Kind::ask:
        return composer()->ask(request.what);
    case PlaceRequest::Kind::seed:
        // The words go into the ask box on screen, which takes the conversation's seed.
        if (!composer()->ask(QStringLiteral("type")))
            return false;
        m_conversation->setSeed(request.what);
        return true;
    case PlaceRequest::Kind::add:
        break;
    }
    return false;
}

namespace {

// One level of where a widget is drawn: its rectangle in the coordinates of the scroll area's content it
// lies in (the screen's at the top), and the scroll area it stands for (none for the widget itself).
struct DrawnLevel {
    QRect rect;
    const QWidget* area = nullptr;
};

// Where `widget` is drawn in `root`, as if no area were scrolled: a widget in a scroll area stands where the
// area stands among its neighbours, then where it lies in the area's content.
QList<DrawnLevel> drawnAt(QWidget* widget, const QWidget* root) {
    QList<DrawnLevel> levels;
    QRect rect = widget->rect();
    const QWidget* area = nullptr;
    QWidget* at = widget;
    while (at && at != root) {
        QWidget* parent = at->parentWidget();
        auto* scroll = parent ? qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
        if (scroll && parent == scroll->viewport()) {
            levels.prepend({rect, area});
            area = scroll;
            rect = scroll->rect();
            at = scroll;
            continue;
        }
        rect.translate(at->pos());
        at = parent;
    }
    levels.prepend({rect, area});
    return levels;
}

// Whether `a` is drawn before `b`: above it, or on its line and before it.
bool drawnBefore(const QRect& a, const QRect& b) {
    const int line = std::max(4, std::min(a.height(), b.height()) / 2);
    if (std::abs(a.center().y() - b.center().y()) <= line)
        return a.left() < b.left();
    return a.center().y() < b.center().y();
}

// A stop and where it is drawn, found once: a press of Tab sorts every stop of a long thread.
struct DrawnStop {
    QWidget* widget = nullptr;
    QList<DrawnLevel> levels;
    QVarLengthArray<int, 8> key; // the levels' middles and leading edges, in order
};

bool drawnBefore(const DrawnStop& a, const DrawnStop& b) {
    // A control is read before the controls inside it (a card before its buttons).
    if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
        return a.widget->isAncestorOf(b.widget);
    for (qsizetype i = 0; i < std::min(a.levels.size(), b.levels.size()); ++i) {
        if (a.levels.at(i).area && a.levels.at(i).area == b.levels.at(i).area)
            continue;
        return drawnBefore(a.levels.at(i).rect, b.levels.at(i).rect);
    }
    return false;
}

// Whether Tab stops at `widget` itself (a field's box gives the keys on to its editor, which stops).
bool takesTab(const QWidget* widget) {
    return !widget->focusProxy() && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() &&
           widget->isEnabled() && !widget->size().isEmpty();
}

// The stops in `root`, but those in `skip`, as drawn. They are first put in reading order by a plain key
// (rows grown in above a thread come last among the children), so that the insertion by the drawn order,
// which decides, moves few of them.
QList<QWidget*> drawnStops(QWidget* root, const QWidget* skip) {
    QList<DrawnStop> found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!takesTab(widget) || (skip && (skip == widget || skip->isAncestorOf(widget))))
            continue;
        DrawnStop stop{widget, drawnAt(widget, root), {}};
        for (const DrawnLevel& level : stop.levels)
            stop.key << level.rect.center().y() << level.rect.left();
        found.append(std::move(stop));
    }
    std::stable_sort(found.begin(), found.end(), [](const DrawnStop& a, const DrawnStop& b) {
        return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end());
    });
    QList<const DrawnStop*> sorted;
    sorted.reserve(found.size());
    for (const DrawnStop& stop : found) {
        qsizetype at = sorted.size();
        while (at > 0 && drawnBefore(stop, *sorted.at(at - 1)))
            --at;
        sorted.insert(at, &stop);
    }
    QList<QWidget*> stops;
    stops.reserve(sorted.size());
    for (const DrawnStop* stop : sorted)
        stops.append(stop->widget);
    return stops;
}

} // namespace

QList<QWidget*> ChatScreen::tabStops() const {
    Composer* box = composer();
    QWidget* page = showsHome() ? static_cast<QWidget*>(m_home) : m_thread;
    QList<QWidget*> stops = drawnStops(box, nullptr);
    stops.append(drawnStops(page, box));
    return stops;
}

void ChatScreen::orderTabs() {
    if (!isVisible())
        return;
    chainTabs(tabStops());
}

void ChatScreen::chainTabs(const QList<QWidget*>& stops) {
    // The window's chain takes the same order, so that Tab from outside comes in at the ask box and
    // Shift+Tab at the last control drawn. Set again only where it changed: each Tab press asks.
    QList<QPointer<QWidget>> chained;
    chained.reserve(stops.size());
    for (QWidget* stop : stops)
        chained.append(stop);
    if (chained == m_chained && chainHolds(stops))
        return;
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
    m_chained = chained;
}

bool ChatScreen::chainHolds(const QList<QWidget*>& stops) const {
    // Widgets made or moved since can have come between two stops of the chain.
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QWidget* along = stops.at(i - 1)->nextInFocusChain();
        while (along && along != stops.at(i) && !takesTab(along) && along != stops.at(i - 1))
            along = along->nextInFocusChain();
        if (along != stops.at(i))
            return false;
    }
    return true;
}

bool ChatScreen::focusNextPrevChild(bool next) {
    if (KeysLanding::holdForPress())
        return true;
    const QList<QWidget*> stops = tabStops();
    if (isVisible())
        chainTabs(stops);
    QWidget* focused = QApplication::focusWidget();
    const qsizetype at = stops.indexOf(focused);
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    const qsizetype to = at + (next ? 1 : -1);
    if (to >= 0 && to < stops.size()) {
        stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // Out of the screen: the first control along the window's chain that is not the screen's.
    for (QWidget* along = next ? focused->nextInFocusChain() : focused->previousInFocusChain();
         along && along != focused;
         along = next ? along->nextInFocusChain() : along->previousInFocusChain()) {
        QWidget* taker = along;
        while (taker->focusProxy())
            taker = taker->focusProxy();
        if (taker == this || isAncestorOf(taker) || !takesTab(taker) || taker->window() != window())
            continue;
        taker->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    stops.at(next ? 0 : stops.size() - 1)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

Composer* ChatScreen::composer() const {
    return showsHome() ? m_home->composer() : m_thread->composer();
}

void ChatScreen::arrange() {
    QWidget* page = showsHome() ? static_cast<QWidget*>(m_home) : m_thread;
    // The keys on the page that goes land on the shown one (the ask box's in its ask box): the stack would
    // hand them to the first control of the page's chain (a question's Copy).
    const KeysHandOver handOver(page != m_stack->currentWidget() ? m_stack->currentWidget() : nullptr);
    m_stack->setCurrentWidget(page);
    m_thread->setCompact(m_compact);
    // The focus given to the screen goes on to the shown ask box.
    setFocusProxy(composer()->messageField());
}

void ChatScreen::buildHome() {
    // The new home takes over the old one's ask box, with what is typed in it and its open entry form; the
    // keys on the old home land on the new one (a chip's on the same chip).
    const KeysHandOver handOver(m_home);
    Composer* kept = nullptr;
    if (m_home) {
        kept = m_home->composer();
        m_stack->removeWidget(m_home);
        m_home->hide();
        m_home->deleteLater();
    }
    ChatHome::Hooks hooks;
    hooks.onChip = [this](const Chip& chip) { return tapChip(chip); };
    hooks.onAsk = [this](const QString& text) { return m_conversation->send(text); };
    hooks.onRecord = m_actions.onRecord;
    hooks.receipts = [this](qint64 position) { return receipts(position); };
    m_home = new ChatHome(m_app, *m_conversation, m_compact, hooks, this, kept);
    m_home->setHello(m_hello);
    m_home->setChips(chips());
    m_stack->addWidget(m_home);
    arrange();
}

void ChatScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the layout kit's switch makes the chat compact: the main window's is never narrow enough.
    const bool compact = isCompact(this);
    if (compact == m_compact)
        return;
    m_compact = compact;
    buildHome();
}

void ChatScreen::setChatId(const std::optional<QString>& chatId) {
    if (chatId == m_chatId)
        return;
    // A new chat that took the id the service gave it is the same chat under its name, whether the place
    // named it as new or by its own key.
    const bool named = chatId && ((m_conversation->id() == chatId &&
                                   (!m_chatId || AskedQuestions::of(m_app).resolve(*m_chatId) == *chatId)) ||
                                  (!m_chatId && !m_conversation->id() && m_conversation->key() == *chatId));
    m_chatId = chatId;
    if (named)
        m_threadDraft->name(*chatId);
    else if (chatId)
        m_threadDraft->show(chatId);
    else
        m_threadDraft->showUnnamed();
    lifecycle();
}

void ChatScreen::greet() {
    const QString name = m_app.me() ? m_app.me()->account.name : QString();
    const bool firstVisit = m_app.me() && m_app.me()->welcome;
    m_hello = greeting(name, firstVisit, QDateTime::currentDateTime());
    m_home->setHello(m_hello);
}

void ChatScreen::lifecycle() {
    const quint64 run = ++m_run;
    if (m_chatId) {
        if (m_conversation->id() == m_chatId || m_conversation->key() == *m_chatId) {
            // A new chat's key whose question the service named while no screen showed it (the window
            // closed): the place takes the id once this screen is in place.
            QTimer::singleShot(0, this, [this] { followChatId(); });
            return;
        }
        // A new chat's id the service may never have taken (its first question failed or was stopped on its
        // way, the screen since made anew): if the service has no such chat, the place is a new chat again,
        // said nowhere.
        AskedQuestions& asked = AskedQuestions::of(m_app);
        const QString key = *m_chatId;
        const bool unheld = asked.isOwnKey(key) && asked.resolve(key) == key && !asked.find(key);
        auto open = [](QPointer<ChatScreen> self, quint64 run, QString id, bool unheld) -> QCoro::Task<> {
            auto opening = self->m_conversation->open(id);
            const Conversation::Opened opened = co_await std::move(opening);
            // A run the user moved on from (another chat picked meanwhile, or another place) says nothing and
            // goes nowhere: a toast that names no chat, said over another one, would read as that one's.
            if (!self || self->m_run != run || self->m_app.place() != Place::chat(id))
                co_return;
            if (opened == Conversation::Opened::gone && unheld) {
                // The words typed for it (another window's box opened here) stay in the new chat's box.
                ChatDrafts& drafts = ChatDrafts::of(self->m_app);
                const AskDraft words = drafts.draft(id);
                drafts.forget(id);
                if (!words.isEmpty())
                    drafts.give(std::nullopt, words);
                self->m_conversation->reset();
                self->greet();
                self->loadChips();
                self->m_app.renameShown(Place::chat(id), Place::chat());
                co_return;
            }
            if (opened == Conversation::Opened::gone) {
                self->m_app.toasts().present(QStringLiteral("That chat is gone."), true);
            } else if (opened == Conversation::Opened::failed) {
                // A busy or unreachable service: the chat is still there, so say why and offer it again.
                Toasts::Toast toast;
                toast.text = QStringLiteral("That chat did not open. ") +
                             self->m_conversation->openError()->description();
                toast.danger = true;
                toast.action = QStringLiteral("Try again");
                toast.run = [app = &self->m_app, id] { app->followUp(Place::chat(id)); };
                self->m_app.toasts().present(toast);
            } else {
                co_return;
            }
            self->m_app.followUp(Place::chat());
        };
        open(QPointer<ChatScreen>(this), run, key, unheld);
        return;
    }
    if (m_conversation->id() || !m_conversation->messages().isEmpty())
        m_conversation->reset();
    greet();
    loadChips();
}

void ChatScreen::startNewChat() {
    ++m_run;
    m_conversation->reset();
    // Words left in the reply box of a chat that never got its id belong to no chat there is.
    m_threadDraft->showUnnamed();
    greet();
    loadChips();
    // A new chat starts in its ask box, wherever the keys were.
    composer()->ask(QStringLiteral("type"));
}

void ChatScreen::followChatId() {
    const auto& id = m_conversation->id();
    if (!id || id == m_chatId)
        return;
    // A running question followed as the screen is made (the window brought back) names its chat at once:
    // the place takes the name once the screen is in place.
    if (!m_built) {
        QTimer::singleShot(0, this, [this] { followChatId(); });
        return;
    }
    // The chat on screen took the id the service gave it: the same screen under its new name.
    m_app.renameShown(Place{Place::Kind::chat, m_chatId}, Place::chat(*id));
}

const QList<Chip>& ChatScreen::chips() const {
    return m_homeModel->chips();
}

void ChatScreen::loadChips() {
    m_homeModel->loadChips();
}

QCoro::Task<> ChatScreen::tapChip(const Chip& chip) {
    Track::event(QStringLiteral("chip_tapped"),
                 JSONObject{{QStringLiteral("kind"), JSON(QStringLiteral("home"))}});
    return m_conversation->send(chip.text);
}

QWidget* ChatScreen::receipts(qint64 position) {
    QList<Keeping::Receipt> here;
    for (const auto& receipt : m_conversation->keeping().receipts())
        if (receipt.at == position)
            here << receipt;
    if (here.isEmpty())
        return nullptr;
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, Spacing::xl);
    column->setSpacing(Spacing::sm);
    const Qt::Alignment align = m_conversation->messages().isEmpty() ? Qt::AlignHCenter : Qt::AlignLeft;
    for (const auto& receipt : here) {
        auto* view = new ReceiptView(receipt, box);
        if (receipt.id == m_conversation->keeping().arriving())
            view->arrive();
        if (receipt.id == m_conversation->keeping().failing())
            view->tell();
        connect(view, &ReceiptView::openRequested, this, [this](const QString& memoryId) {
            if (m_actions.onOpenEntry && !memoryId.isEmpty())
                m_actions.onOpenEntry(memoryId);
        });
        const Keeping::Receipt copy = receipt;
        connect(view, &ReceiptView::retryRequested, this,
                [this, copy] { m_conversation->keeping().keep(copy.kind, copy.body, copy.at, copy.id); });
        column->addWidget(view, 0, align);
    }
    return box;
}

void ChatScreen::setSharing(bool sharing) {
    // A chat without an id has no link to make yet.
    if (sharing && !m_conversation->id())
        return;
    if (sharing == m_sharing)
        return;
    m_sharing = sharing;
    if (sharing) {
        m_form = new ChatShareForm(m_app, *m_conversation->id(), [this] { setSharing(false); });
        m_dialog = new Dialog(this, QStringLiteral("Share"), std::nullopt, false, m_form);
        connect(m_dialog, &Dialog::presentedChanged, this, [this](bool presented) {
            if (!presented)
                setSharing(false);
        });
        m_dialog->present();
        if (!m_dialog->isPresented()) {
            m_sharing = false;
            m_dialog->deleteLater();
        }
        return;
    }
    if (m_dialog) {
        Dialog* dialog = m_dialog;
        m_dialog = nullptr;
        dialog->dismiss();
        dialog->deleteLater();
    }
}

} // namespace nolvar

#include "moc_ChatScreen.cpp"
