#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

namespace nolvar {

class Writes;

// The user's decision on an action card the assistant proposed, and its undo. Both are the user's changes:
// they run under the session's writes, so they land when the card or the chat is gone, and a failure shows as
// a danger toast. A card of a chat names the chat; a follow-up card of a Brain entry names none.
class CardDecision : public QObject {
    Q_OBJECT
public:
    CardDecision(Writes& writes, QString cardId, QString chatId, QObject* parent = nullptr);

    // POST /api/ask/card: "confirm" or "cancel" with the card's values. A confirmation settles "done" with
    // the service's receipt and undo id; a cancellation, or a card the service no longer holds (409),
    // settles "off".
    void decide(const QString& action, const QMap<QString, QString>& values);
    // POST /api/undo/<id> for the chat; settles "undone". Nothing is sent for an empty id.
    void undo(const QString& undoId);

signals:
    void settled(const QString& state, const QString& receipt, const QString& undoId);
    // The service refused the request (or it was not sent); the card stays as it was for another try.
    void refused();

private:
    QPointer<Writes> m_writes;
    QString m_cardId;
    QString m_chatId;
};

} // namespace nolvar
