#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QObject>
#include <QString>

namespace nolvar {

class AppModel;

// The link of one chat: its share record, read when the Share dialog opens, and the user's saves and
// removals. The read ends with this model; a save or a removal finishes under the session's writes even when
// the dialog is gone, and its failure shows as a danger toast. The chat id is never empty.
class ChatShare : public QObject {
    Q_OBJECT
public:
    ChatShare(AppModel& app, QString chatId, QObject* parent = nullptr);

    const JSON& share() const { return m_share; }
    // The service answered the read or a save: `share` says whether a link exists.
    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    QString link() const;

    void load();
    // Saves who can open the link and when it stops working; a link that comes back is copied.
    void save(const QString& visibility, const QString& expires);
    void remove();

    // The body a save posts: an unloaded share never turns "keep" into "never".
    static JSON saveBody(const QString& visibility, const QString& expires, const JSON& share, bool loaded);

signals:
    // The read answered: the visibility stored, "private" when none.
    void loaded(const QString& visibility);
    void shareChanged();
    void busyChanged();
    // The link is gone.
    void removed();

private:
    void setShare(const JSON& share);
    void setBusy(bool busy);
    QString path() const;

    AppModel& m_app;
    QString m_chatId;
    JSON m_share;
    bool m_loaded = false;
    bool m_busy = false;
};

} // namespace nolvar
