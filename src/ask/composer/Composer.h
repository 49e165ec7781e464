#pragma once

#include "ask/composer/AboutPicker.h"
#include "ask/composer/ComposerMenu.h"
#include "ask/composer/EntryComposer.h"
#include "ask/composer/FieldControl.h"
#include "ask/composer/FieldState.h"
#include "ask/composer/MenuPanel.h"
#include "ask/model/ChatDrafts.h"
#include "ask/voice/Dictation.h"
#include "design/Dialog.h"
#include "design/Transition.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

class QShortcut;
class QHBoxLayout;

namespace nolvar {

class AboutPicker;
class AppModel;
class CircleButton;
class Conversation;
class Dialog;
class EntryComposer;
class Hints;
class IconButton;
class LimitsRing;
class MenuPanel;
class MessageField;
class NoticeLine;

// The ask box: the message field with its subject chip and hints, the row of Add, usage ring, dictate and
// Send or Stop, the "@" and "/" menu floating above, and, when asked, the entry composer in place of the
// field. Questions go to its conversation, or to onSend when the owner gives one. Each composer has its own
// field control and its own dictation.
class Composer : public QWidget {
    Q_OBJECT
public:
    Composer(AppModel& app, Conversation& conversation, bool big, const QString& placeholder, bool home,
             std::function<void()> onRecord = {}, std::function<void(const QString&)> onSend = {},
             QWidget* parent = nullptr, Dictation::Dependencies dictation = {});
    ~Composer() override;

    // Sends the words to the conversation. While the chat picked loads, the words as they stand leave the
    // box and go once it has loaded; should it not load, or another chat take its place first, they are
    // not sent, said so, and kept in that chat's box before what was typed since.
    void send();
    // The home's big form, or the thread's; what is typed stays.
    void setBig(bool big);
    // The hint over the empty field; what is typed, and the keys, stay.
    void setPlaceholder(const QString& placeholder);
    // While `take` accepts it, the typed text goes there as a note in place of a question.
    void setNoteTaker(std::function<bool(const QString&)> take) { m_takeNote = std::move(take); }
    void stop();
    void toggleDictation();
    void clearRefusal();
    // An ask from elsewhere: "voice" starts dictation, "type" focuses the field. Taken only while this
    // composer is on screen with its field (no entry composer open).
    bool ask(const QString& how);
    bool handleKey(FieldKey key);

    const FieldState& field() const { return m_field; }
    bool isFocused() const { return m_focused; }
    const QString& entry() const { return m_entry; }
    void setEntry(const QString& entry);
    bool isPicking() const { return m_picking; }
    void setPicking(bool picking);
    // The hints shown over the empty field, in turn.
    QStringList hintList() const;
    bool showsHints() const;
    bool showsRefusal() const;
    QString refusalText() const;

    FieldControl& control() { return m_control; }
    ComposerMenu& menu() { return *m_menu; }
    Dictation& dictation() { return *m_dictation; }
    MessageField* messageField() const { return m_messageField; }
    MenuPanel* menuPanel() const { return m_panel; }
    LimitsRing* ring() const { return m_ring; }
    CircleButton* sendButton() const { return m_send; }
    QAbstractButton* dictateButton() const { return m_dictate; }
    QAbstractButton* addButton() const { return m_add; }
    EntryComposer* entryComposer() const { return m_entryComposer; }
    AboutPicker* aboutPicker() const { return m_picker; }
    // The items of the Add menu, in order.
    QStringList addMenuItems() const;
    void runAddItem(const QString& label);
    // The rounded card inside the margins its shadow falls in.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRow();
    void sizeField();
    void takeSeed();
    void keepEntry(const QString& kind, const JSON& body);
    void closeEntry();
    void pickFromDialog(const QString& id, const QString& title);
    void refreshRow();
    void refreshHints();
    void refreshPanel();
    void placeOverlays();
    // Tells a reader an answer is coming and when it has come, without moving the keys.
    void tellAnswer();
    void deliver(const QString& text, const std::optional<About>& about);
    // The held question once its chat has loaded, or another stands in its place.
    void settleHeld();
    // The held question's words back in its chat's box, unsent; said when `tell`.
    void giveBackHeld(bool tell);
    QRegion rim() const;

    AppModel& m_app;
    QPointer<Conversation> m_conversation;
    bool m_big;
    QString m_placeholder;
    bool m_home;
    std::function<void()> m_onRecord;
    std::function<void(const QString&)> m_onSend;
    std::function<bool(const QString&)> m_takeNote;
    // What a reader was told of the request under way: its messages when it started, and whether the
    // answer's first words were said to be coming.
    std::optional<qsizetype> m_askedAt;
    bool m_toldComing = false;

    FieldState m_field;
    FieldControl m_control;
    std::unique_ptr<Dictation> m_dictation;
    ComposerMenu* m_menu;
    QString m_entry;
    // A question sent while the chat picked loads: the words as they stood, for the chat they were typed
    // for, whose load they wait for.
    struct Held {
        std::optional<QString> chat;
        QString text;
        std::optional<About> about;
        AskDraft draft;
        // Its words kept meanwhile as its chat's, for a launch after an end that comes first.
        quint64 kept = 0;
    };
    std::optional<Held> m_held;
    QPointer<ChatDrafts> m_heldDrafts;
    // A Return pressed in a new chat while a workspace switch is on its way: the space it was pressed in,
    // where the chat is made should the switch be refused.
    std::optional<QString> m_sendInSpace;
    bool m_picking = false;
    bool m_focused = false;
    bool m_compact = false;
    bool m_refusalCleared = false;
    bool m_shownOnce = false;

    QWidget* m_body = nullptr;
    QWidget* m_fieldArea = nullptr;
    MessageField* m_messageField = nullptr;
    Hints* m_hints = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    QAbstractButton* m_add = nullptr;
    LimitsRing* m_ring = nullptr;
    QAbstractButton* m_dictate = nullptr;
    CircleButton* m_send = nullptr;
    QShortcut* m_stopKey = nullptr;
    NoticeLine* m_refusal = nullptr;
    QPointer<MenuPanel> m_panel;
    QPointer<EntryComposer> m_entryComposer;
    QPointer<Dialog> m_dialog;
    QPointer<AboutPicker> m_picker;
    Transition m_focusLook;
    // The card's shadow, fill and border at rest, drawn once per size, scheme and focus: the caret and the
    // hints repaint small parts of the card many times a second.
    struct ChromeKey {
        QSize size;
        bool dark = false;
        bool focused = false;
        qreal dpr = 0;
        bool operator==(const ChromeKey&) const = default;
    };
    void paintChrome(QPainter& painter, bool dark, double focus) const;
    ChromeKey m_chromeKey;
    QPixmap m_chrome;
};

} // namespace nolvar
