#pragma once

#include <QObject>
#include <QString>

namespace nolvar {

// Commands of the app's own user interface, given by a menu, a key or the palette to whichever view carries
// them out; each names what it acts on. One per app model, on the main thread.
class Commands : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Open or close the search palette.
    void search() { emit searchRequested(); }
    // Show the Share dialog of the chat with this id, where that chat is open.
    void shareChat(const QString& chatId) { emit shareChatRequested(chatId); }
    // Sign out, as the user asked from a menu, the palette or the tray.
    void signOut() { emit signOutRequested(); }

signals:
    void searchRequested();
    void shareChatRequested(const QString& chatId);
    void signOutRequested();
};

} // namespace nolvar
