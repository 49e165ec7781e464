#pragma once

#include "client/JSON.h"
#include "session/Writes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace nolvar {

// The queue that keeps notes and séances in the Brain: each request is posted in the background and one
// receipt stands for it while it runs and after it ends. Confined to the main thread.
class Keeping : public QObject {
    Q_OBJECT
public:
    struct Receipt {
        QString id;
        qint64 at = 0;
        QString kind;
        JSON body;
        QString state = QStringLiteral("busy"); // "busy", "done" or "failed"
        QString memoryId;
        QString title;
        bool ok = true;
        QString error;

        friend bool operator==(const Receipt&, const Receipt&) = default;
    };

    static constexpr int timeoutSeconds = 300;

    using QObject::QObject;

    const QList<Receipt>& receipts() const { return m_receipts; }
    // The id of the receipt that the change being reported appends, so that views built for it can bring
    // it in; empty outside that report.
    const QString& arriving() const { return m_arriving; }
    // The id of the receipt whose failure the change being reported brings, so that views showing it can
    // tell it as news; empty outside that report.
    const QString& failing() const { return m_failing; }
    // The owner replaces the list (a reset empties it); a keep still in flight then changes no receipt.
    void setReceipts(QList<Receipt> receipts);
    void setOnKept(std::function<void()> onKept) { m_onKept = std::move(onKept); }
    // Keeps run under the signed-in session's writes: they land when their screen is gone and end at
    // sign-out. Without them a keep fails at once.
    void useWrites(Writes& writes) { m_writes = &writes; }

    // Queues a keep and returns at once. With the id of a receipt already listed it is a retry: that
    // receipt turns busy again and keeps its place; the body given is the one posted.
    void keep(const QString& kind, const JSON& body, qint64 at,
              const std::optional<QString>& id = std::nullopt);

    // Whether a keep reply says the keep is whole (a séance kept with its summary).
    static bool replyOK(const JSON& reply);

signals:
    void receiptsChanged();

private:
    void markDone(const QString& id, const JSON& reply);
    void markFailed(const QString& id, const QString& description);
    Receipt* find(const QString& id);

    QList<Receipt> m_receipts;
    QString m_arriving;
    QString m_failing;
    std::function<void()> m_onKept;
    QPointer<Writes> m_writes;
};

size_t qHash(const Keeping::Receipt& receipt, size_t seed = 0) noexcept;

} // namespace nolvar
