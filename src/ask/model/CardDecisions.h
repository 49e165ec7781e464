#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace nolvar {

class Writes;

// The user's decisions on the action cards the assistant proposed, and their undos, apart from any view of
// a card. Both are the user's changes: they run under the session's writes, so they land when the card's
// view or the chat is gone, and a failure shows as a danger toast. Whoever holds the cards hears how each
// decision settled; a view made again while a request runs shows it running. Cards are told apart by id.
// Confined to the main thread.
class CardDecisions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Without them nothing is sent.
    void useWrites(Writes& writes) { m_writes = &writes; }

    // "confirm", "cancel" or "undo" while that request of the card runs; empty when none runs.
    QString busy(const QString& cardId) const { return m_busy.value(cardId); }
    // The id of the card whose outcome is being reported, so that a view made again for it meanwhile
    // tells the outcome as one that settled now; empty outside that report.
    const QString& settling() const { return m_settling; }

    // POST /api/ask/card: "confirm" or "cancel" with the card's values, for the chat (none for a card of no
    // chat). A confirmation settles "done" with the service's receipt and undo id; a cancellation, or a card
    // the service no longer holds (409), settles "off"; any other failure leaves the card open. Nothing is
    // sent while a request of the card runs, nor once a decision on it was taken here: a card is decided
    // once.
    void decide(const QString& cardId, const QString& chatId, const QString& action,
                const QMap<QString, QString>& values);
    // POST /api/undo/<id> for the chat; settles "undone" with the receipt "Undone". Nothing is sent for an
    // empty id or while a request of the card runs.
    void undo(const QString& cardId, const QString& chatId, const QString& undoId);

signals:
    void busyChanged(const QString& cardId);
    void settled(const QString& cardId, const QString& state, const QString& receipt, const QString& undoId);

private:
    struct Outcome {
        QString state;
        QString receipt;
        QString undoId;
    };

    void setBusy(const QString& cardId, const QString& busy);
    // The request of the card is over, settling it when it has an outcome.
    void finish(const QString& cardId, const std::optional<Outcome>& outcome);
    QCoro::Task<> decideTask(QString cardId, QString action, JSON body);
    QCoro::Task<> undoTask(QString cardId, QString path, JSON body);

    QPointer<Writes> m_writes;
    QHash<QString, QString> m_busy;
    QSet<QString> m_decided;
    QString m_settling;
};

} // namespace nolvar
