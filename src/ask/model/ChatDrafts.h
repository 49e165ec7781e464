#pragma once

#include "client/About.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace nolvar {

class AppModel;

// Words typed in an ask box and not sent: the text as the box holds it (the subject chip as one U+FFFC
// character where it stands), the chip's subject, and the selection, from `anchor` to `cursor`.
struct AskDraft {
    QString text;
    std::optional<About> about;
    int anchor = 0;
    int cursor = 0;

    bool isEmpty() const { return text.isEmpty(); }
    friend bool operator==(const AskDraft&, const AskDraft&) = default;
};

// The words typed in the chat's ask boxes and not sent, each kept with the chat it was typed for: a chat's
// by its id (a new chat's by its own key until the service names it, then by the name), the new chat's home
// box by the space it was typed in (no id), one per space. They outlast a Quit: a moment after each change,
// and at the app's end, they are written for the account signed in, to a file only the user reads, and
// they come back when that account is signed in again; so does, in its chat's box, a question that failed
// where nobody saw it and was not asked again. All go at sign-out, file included (another account
// never reads them), and a chat's when that chat is deleted. Being no view's, they are found again by a
// chat screen made anew. One per app model, made on first use; main thread only.
class ChatDrafts : public QObject {
    Q_OBJECT
public:
    static ChatDrafts& of(AppModel& app);
    ~ChatDrafts() override;

    // The words kept for a chat (none: the new chat's home in the space shown); empty when none are.
    AskDraft draft(const std::optional<QString>& chat) const;
    // An empty draft keeps nothing.
    void keep(const std::optional<QString>& chat, const AskDraft& draft);
    // Words for a chat from outside its boxes (another window's box going with its chat): a box that stands
    // for that chat shows them after the words it holds, which stay.
    void give(const std::optional<QString>& chat, const AskDraft& draft);
    // Words that were to be sent and were not: a box that stands for that chat shows them before the words
    // it holds, typed after them.
    void giveBack(const std::optional<QString>& chat, const AskDraft& draft);
    // Words whose Return waits for their chat: in no box, yet kept as that chat's until let go (sent, or
    // given back), and written for the next launch before the words its box keeps. Its key for letGo().
    quint64 hold(const QString& chat, const AskDraft& draft);
    void letGo(quint64 held);
    // `kept`, then `words` after a space; the caret where it was in `words`.
    static AskDraft joined(const AskDraft& kept, const AskDraft& words);
    void forget(const std::optional<QString>& chat);
    void clear();
    qsizetype count() const;

    // Quick ask's box: the words it holds while the panel shows, with the chat they were typed for (none:
    // a new chat). Kept past the app's end like the window's; an empty draft keeps nothing.
    void keepQuick(const std::optional<QString>& chat, const AskDraft& draft);
    // The words quick ask's box held when the app last ended, for its boxes until the panel shows with
    // one; then taken. Words typed as a reply to a chat came back in that chat's box instead.
    const AskDraft& quickKept() const { return m_quickKept; }
    AskDraft takeQuick();

    // Every draft kept: a chat's by its id, a new chat's home by its space.
    struct Kept {
        std::optional<QString> chat;
        QString space;
        AskDraft draft;
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    QList<Kept> all() const;

    // <AppDataLocation>/ask-drafts.json, where the signed-in account's drafts wait for the next launch.
    static QString storePath();
    // Writes what waits to be written now (the app ends).
    void flush();

signals:
    // Another space is shown: the home box shows that space's words.
    void spaceChanged();
    // Words were given for a chat from outside its boxes (another window's box, a new chat's once named).
    void given();
    // What is kept changed.
    void changed();

private:
    explicit ChatDrafts(AppModel& app);
    QString resolve(const QString& chat) const { return m_named.value(chat, chat); }
    // The signed-in account is followed: another one (or none) drops what the last one kept, file and all;
    // the one signed in gets back what it kept.
    void followAccount();
    void restore();
    void touch();
    void write() const;

    AppModel& m_app;
    // The account whose drafts these are; empty while none is signed in.
    QString m_account;
    QTimer m_write;
    // Kept words changed since they were last written.
    bool m_dirty = false;
    // The app is ending: what was written stays, whatever its windows do as they go.
    bool m_ended = false;
    // The app's last write: questions kept failed are written with the words.
    bool m_ending = false;
    std::optional<QString> m_quickChat;
    AskDraft m_quick;
    // Quick ask's words read back, until its next box takes them.
    AskDraft m_quickKept;

    QHash<QString, AskDraft> m_chats;
    // Words held for a chat's load, by their key, in the order held.
    QMap<quint64, std::pair<QString, AskDraft>> m_held;
    quint64 m_heldSerial = 0;
    // A new chat's own key and the id the service named it by.
    QHash<QString, QString> m_named;
    // The home's words by space.
    QHash<QString, AskDraft> m_homes;
    QString m_space;
};

} // namespace nolvar
