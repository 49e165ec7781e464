/*
 * Posts keeps to the service and tracks each one as a receipt that goes from busy to done or
 * failed. A keep first lists or revives its receipt, then starts a coroutine that holds only the
 * receipt's id and looks it up again when the reply comes. Views learn of each step through one
 * signal, with the arriving or failing id set just while it is emitted.
 */
#include "ask/model/Keeping.h"

#include "client/API.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QUuid>

namespace nolvar {

namespace {

const QString brainPath = QStringLiteral("/api/brain");

} // namespace

void Keeping::setReceipts(QList<Receipt> receipts) {
    if (receipts == m_receipts)
        return;
    m_receipts = std::move(receipts);
    emit receiptsChanged();
}

// The pointer is into the list, so use it before anything can append to or replace that list; null
// when no receipt has the id.
Keeping::Receipt* Keeping::find(const QString& id) {
    for (Receipt& receipt : m_receipts)
        if (receipt.id == id)
            return &receipt;
    return nullptr;
}

void Keeping::keep(const QString& kind, const JSON& body, qint64 at, const std::optional<QString>& id) {
    // An id that is given but not listed still gets a new receipt, under that id.
    const QString requestId = id ? *id : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (Receipt* found = find(requestId)) {
        found->state = QStringLiteral("busy");
        emit receiptsChanged();
    } else {
        Receipt receipt;
        receipt.id = requestId;
        receipt.at = at;
        receipt.kind = kind;
        receipt.body = body;
        m_receipts.append(receipt);
        // Rolled back on leaving this block, so only slots called directly by the signal see the
        // id.
        const QScopedValueRollback arriving(m_arriving, requestId);
        emit receiptsChanged();
    }

    // Checked after the receipt is listed, so that the failure has a receipt to show on.
    if (!m_writes) {
        markFailed(requestId, APIError::genericSentence());
        return;
    }
    // A keep outlives a reset of the receipts and the receipts' owner, and its reply still counts; only a
    // sign-out ends it. A failure shows on the receipt and, wherever the user is by then, as a toast.
    auto run = [](QPointer<Keeping> self, QPointer<Writes> writes, QString requestId,
                  JSON body) -> QCoro::Task<> {
        const QString noSpace;
        // The title sent names what was not kept.
        auto post = writes->run(
            QString(), writes->api().post(brainPath, std::move(body), noSpace, Keeping::timeoutSeconds));
        const Result<JSON> reply = co_await std::move(post);
        // The model may have gone during the wait; the post itself did not depend on it.
        if (!self)
            co_return;
        if (reply.ok()) {
            self->markDone(requestId, *reply);
            if (self->m_onKept)
                self->m_onKept();
            co_return;
        }
        // The client has already handed service errors to the failure report.
        self->markFailed(requestId, reply.failure().isCancelled() ? APIError::genericSentence()
                                                                  : reply.error().description());
    };
    run(QPointer<Keeping>(this), m_writes, requestId, body);
}

// A missing or null "ok" counts as whole; 0, an array or an object does not.
bool Keeping::replyOK(const JSON& reply) {
    if (!reply.isObject())
        return true;
    const JSON* ok = reply.objectValue().find(QStringLiteral("ok"));
    if (!ok)
        return true;
    switch (ok->kind()) {
    case JSON::Kind::Null:
        return true;
    case JSON::Kind::Bool:
        return ok->boolValue();
    case JSON::Kind::Number:
        return ok->numberValue() != 0;
    case JSON::Kind::String:
        // "TRUE" passes, "yes" does not.
        return ok->stringValue() == QLatin1String("1") ||
               ok->stringValue().toLower() == QLatin1String("true");
    case JSON::Kind::Array:
    case JSON::Kind::Object:
        return false;
    }
    return false;
}

void Keeping::markDone(const QString& id, const JSON& reply) {
    Receipt* receipt = find(id);
    if (!receipt)
        return;
    receipt->state = QStringLiteral("done");
    const JSON memory = reply["memory"];
    receipt->memoryId = memory["id"].text();
    receipt->title = memory["title"].text();
    // A receipt can be done and still not ok: the post succeeded but the reply says the keep is
    // not whole.
    receipt->ok = replyOK(reply);
    emit receiptsChanged();
}

void Keeping::markFailed(const QString& id, const QString& description) {
    Receipt* receipt = find(id);
    if (!receipt)
        return;
    receipt->state = QStringLiteral("failed");
    receipt->error = description;
    const QScopedValueRollback failing(m_failing, id);
    emit receiptsChanged();
}

// Covers the fields that equality compares, so equal receipts hash alike.
size_t qHash(const Keeping::Receipt& receipt, size_t seed) noexcept {
    return qHashMulti(seed, receipt.id, receipt.at, receipt.kind, receipt.body, receipt.state,
                      receipt.memoryId, receipt.title, receipt.ok, receipt.error);
}

} // namespace nolvar

#include "moc_Keeping.cpp"
