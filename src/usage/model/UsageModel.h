#pragma once

#include "client/JSON.h"
#include "client/Space.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

namespace nolvar::usage {

// A space's usage as the service reports it, kept whole. Each load asks again; a failed or cancelled load
// leaves the model without a reply. The request dies with the model.
class UsageModel : public QObject {
    Q_OBJECT
public:
    explicit UsageModel(Space space, QObject* parent = nullptr);

    const Space& space() const { return m_space; }
    const std::optional<JSON>& reply() const { return m_reply; }
    // Shows a reply without asking the service (previews and measurements); loads under way are dropped.
    void setReply(std::optional<JSON> reply);

    QCoro::Task<> load();

signals:
    void replyChanged();

private:
    void apply(std::optional<JSON> reply);

    Space m_space;
    std::optional<JSON> m_reply;
    quint64 m_generation = 0;
};

} // namespace nolvar::usage
