#pragma once

#include "client/About.h"

#include <QHash>
#include <QObject>
#include <QString>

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
// by its id, the new chat's home box by a place of its own (no id). They last as long as the session: all
// go at sign-out, and a chat's when that chat is deleted. Being no view's, they are found again by a chat
// screen made anew. One per app model, made on first use; main thread only.
class ChatDrafts : public QObject {
    Q_OBJECT
public:
    static ChatDrafts& of(AppModel& app);

    // The words kept for a chat (none: the new chat's home); empty when none are.
    AskDraft draft(const std::optional<QString>& chat) const;
    // An empty draft keeps nothing.
    void keep(const std::optional<QString>& chat, const AskDraft& draft);
    void forget(const std::optional<QString>& chat);
    void clear();
    qsizetype count() const { return m_chats.size() + (m_home.isEmpty() ? 0 : 1); }

private:
    explicit ChatDrafts(AppModel& app);

    QHash<QString, AskDraft> m_chats;
    AskDraft m_home;
};

} // namespace nolvar
