#pragma once

#include "ask/model/ChatDrafts.h"
#include "ask/voice/Dictation.h"
#include "platform/x11/HotKey.h"
#include "session/AppModel.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace nolvar {

class Conversation;
class PanelPort;
class ScreenKeep;

// Quick ask: the Ctrl+Alt+Space hot key, the quick-ask conversation and its dictation, and whether the
// floating panel shows, hides or the main window opens instead. A tap (released within 0.4 s) shows the
// panel to type in, or hides it when it was already up; a hold dictates while the key is down and sends
// what was heard at the release. Press and release are timed on a monotonic clock, so a clock change
// during a press cannot turn a tap into a hold. Main thread; the app makes one.
class QuickAsk : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 holdMs = 400;
    static constexpr quint32 spaceKeysym = 0x20;
    static constexpr quint32 hotKeyId = 1;

    explicit QuickAsk(Dictation::Dependencies dictation = {}, QObject* parent = nullptr);
    ~QuickAsk() override;

    // Stores the app model and registers the hot key; only the first call acts.
    void start(AppModel& app, std::function<void()> openMain);
    void show();
    // The panel's chat goes on in the main window, with the words typed for it and its running question.
    void openInWindow(const AskDraft& words = {});
    // An answer's Brain entry, in the main window; the panel steps aside.
    void openEntry(const QString& id);
    void press();
    void release();

    AppModel* app() const { return m_app; }
    Conversation& conversation() { return *m_conversation; }
    Dictation& dictation() { return *m_dictation; }
    bool holding() const { return m_holding; }
    qint64 shown() const { return m_shown; }
    bool shortcutWorks() const { return m_shortcutWorks; }
    const HotKey* hotKey() const { return m_hotKey.get(); }
    bool wasVisibleOnPress() const { return m_wasVisibleOnPress; }
    void openMain();

    // The panel it shows; made on first use unless one was given.
    PanelPort& panel();
    void setPanel(PanelPort* panel) { m_panel = panel; }
    bool panelExists() const { return m_panel || m_ownPanel; }
    // What the screen keep tells: whether its card keeps the chat and the panel, how to clear a finished
    // card, and whether the ask box takes a note for it.
    void setKeepHooks(std::function<bool()> holdsPanel, std::function<void()> resetKeep,
                      std::function<bool()> noteMode) {
        m_keepHoldsPanel = std::move(holdsPanel);
        m_resetKeep = std::move(resetKeep);
        m_noteMode = std::move(noteMode);
    }
    bool keepHoldsPanel() const { return m_keepHoldsPanel && m_keepHoldsPanel(); }
    bool noteMode() const { return m_noteMode && m_noteMode(); }
    ScreenKeep* keep() const { return m_keep; }
    void setKeep(ScreenKeep* keep) { m_keep = keep; }
    // Milliseconds on a monotonic clock; tests give their own.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

signals:
    void holdingChanged();
    void shownChanged();
    void shortcutWorksChanged();

private:
    void setHolding(bool holding);
    void bumpShown();
    bool signedIn() const;
    // Sign-out: the answer stops streaming, and the panel hides with an empty chat and ask box.
    void endSession();
    QCoro::Task<> listen();
    QCoro::Task<> finishHold(quint64 press);

    QPointer<AppModel> m_app;
    std::function<void()> m_openMain;
    Conversation* m_conversation;
    std::unique_ptr<Dictation> m_dictation;
    std::unique_ptr<HotKey> m_hotKey;
    PanelPort* m_panel = nullptr;
    std::unique_ptr<PanelPort> m_ownPanel;
    std::function<qint64()> m_now;
    std::function<bool()> m_keepHoldsPanel;
    std::function<void()> m_resetKeep;
    std::function<bool()> m_noteMode;
    ScreenKeep* m_keep = nullptr;
    QElapsedTimer m_clock;
    bool m_holding = false;
    qint64 m_shown = 0;
    bool m_shortcutWorks = true;
    qint64 m_pressedAt = 0;
    bool m_wasVisibleOnPress = false;
    quint64 m_press = 0; // serial of the newest press
};

} // namespace nolvar
