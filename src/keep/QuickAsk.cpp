#include "keep/QuickAsk.h"

#include "ask/model/AskedQuestions.h"
#include "ask/model/Conversation.h"
#include "keep/PanelController.h"
#include "keep/PanelPort.h"
#include "keep/ScreenKeep.h"
#include "session/AppModel.h"
#include "session/Place.h"
#include "session/SeancePort.h"

namespace nolvar {

QuickAsk::QuickAsk(Dictation::Dependencies dictation, QObject* parent)
    : QObject(parent), m_conversation(new Conversation(this)),
      m_dictation(std::make_unique<Dictation>(std::move(dictation))) {
    m_clock.start();
    // The panel put away, its chat is nobody's to see.
    m_conversation->setOnScreen([this] { return panelExists() && panel().isVisible(); });
}

QuickAsk::~QuickAsk() {
    // The panel's content reads the conversation and the dictation: it goes first.
    m_ownPanel.reset();
}

void QuickAsk::start(AppModel& app, std::function<void()> openMain) {
    if (m_app)
        return;
    m_app = &app;
    m_openMain = std::move(openMain);
    m_conversation->setRoomTail([model = &app] { return model->seance().liveTail(); });
    m_conversation->useWrites(app.writes());
    // Its questions are the session's, as the window's are: either window shows them, sign-out ends them.
    m_conversation->useQuestions(AskedQuestions::of(app));
    m_dictation->useVocabulary([model = &app] { return model->seance().vocabulary(); });
    // Chats begun in the panel join the recent chats.
    m_conversation->storeOnChanged([model = QPointer<AppModel>(&app)] {
        [](QPointer<AppModel> model) -> QCoro::Task<> {
            if (model)
                co_await model->loadRecents();
        }(model);
    });
    // Nothing of a session outlives it in the panel.
    connect(&app, &AppModel::phaseChanged, this, [this] {
        if (m_app && m_app->phase() == AppModel::Phase::signedOut)
            endSession();
    });
    m_hotKey = std::make_unique<HotKey>(
        spaceKeysym, hotKeyId, [this] { press(); }, [this] { release(); });
    m_hotKey->registerKey();
    if (m_shortcutWorks != m_hotKey->registered()) {
        m_shortcutWorks = m_hotKey->registered();
        emit shortcutWorksChanged();
    }
}

PanelPort& QuickAsk::panel() {
    if (m_panel)
        return *m_panel;
    if (!m_ownPanel)
        m_ownPanel = std::make_unique<PanelController>(*this);
    return *m_ownPanel;
}

void QuickAsk::endSession() {
    m_dictation->cancel();
    setHolding(false);
    m_conversation->reset();
    m_conversation->setSeed(std::nullopt);
    if (m_keep)
        m_keep->endSession();
    if (panelExists())
        panel().hide();
    // A fresh ask box: what was typed in the old one goes with the session.
    bumpShown();
}

bool QuickAsk::signedIn() const {
    return m_app && m_app->phase() == AppModel::Phase::signedIn;
}

void QuickAsk::openMain() {
    if (m_openMain)
        m_openMain();
}

void QuickAsk::show() {
    if (!signedIn()) {
        openMain();
        return;
    }
    PanelPort& shown = panel();
    // A hidden panel comes back with an empty chat unless an answer streams or waits for a decision.
    if (!shown.isVisible()) {
        if (!m_conversation->busy() && !m_conversation->followUp() && !keepHoldsPanel())
            m_conversation->reset();
        if (m_resetKeep)
            m_resetKeep();
    }
    bumpShown();
    shown.show();
}

void QuickAsk::openInWindow(const AskDraft& words) {
    // A new chat asked in is found by its own key until the service names it.
    const QString key = m_conversation->id().value_or(m_conversation->key());
    const std::optional<QString> chat = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
    if (m_panel || m_ownPanel)
        panel().hide();
    if (!m_app) {
        openMain();
        return;
    }
    if (!words.isEmpty())
        ChatDrafts::of(*m_app).give(chat, words);
    // The words are the window's now: the panel keeps none of them past the app's end.
    ChatDrafts::of(*m_app).keepQuick(std::nullopt, AskDraft{});
    // The chat is the window's now: the panel lets go of it, and of a question running in it, which the
    // window shows and ends.
    m_conversation->reset();
    m_app->setPlace(chat ? Place::chat(*chat) : Place::chat());
    openMain();
}

void QuickAsk::openEntry(const QString& id) {
    if (m_panel || m_ownPanel)
        panel().hide();
    if (m_app)
        m_app->setPlace(Place::entry(id));
    openMain();
}

void QuickAsk::press() {
    ++m_press;
    m_pressedAt = m_now ? m_now() : m_clock.elapsed();
    setHolding(true);
    m_wasVisibleOnPress = (m_panel || m_ownPanel) && panel().isVisible();
    show();
    if (signedIn())
        listen();
}

QCoro::Task<> QuickAsk::listen() {
    QPointer<QuickAsk> self(this);
    co_await m_dictation->start();
    (void)self;
}

void QuickAsk::release() {
    if (!m_holding)
        return;
    setHolding(false);
    const qint64 elapsed = (m_now ? m_now() : m_clock.elapsed()) - m_pressedAt;
    if (elapsed < holdMs) {
        m_dictation->cancel();
        if (m_wasVisibleOnPress) {
            if (m_panel || m_ownPanel)
                panel().hide();
        } else {
            bumpShown();
        }
        return;
    }
    finishHold(m_press);
}

QCoro::Task<> QuickAsk::finishHold(quint64 press) {
    QPointer<QuickAsk> self(this);
    const QString heard = co_await m_dictation->stop();
    if (!self || press != m_press)
        co_return;
    if (heard.trimmed().isEmpty()) {
        bumpShown();
        co_return;
    }
    if (m_conversation->busy()) {
        // An answer still streams: the question waits in a fresh ask box instead of being dropped.
        m_conversation->setSeed(heard);
        bumpShown();
        co_return;
    }
    m_conversation->send(heard, std::nullopt, QString(), std::nullopt);
}

void QuickAsk::setHolding(bool holding) {
    if (m_holding == holding)
        return;
    m_holding = holding;
    emit holdingChanged();
}

void QuickAsk::bumpShown() {
    ++m_shown;
    emit shownChanged();
}

} // namespace nolvar

#include "moc_QuickAsk.cpp"
