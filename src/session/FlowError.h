#pragma once

#include "client/APIError.h"

#include <optional>
#include <variant>

namespace nolvar {

// How a flow that can be refused ends when it does not succeed: a cancellation (shown nowhere), a failure of
// the service, or one of the flow's own refusals. A refusal's sentence comes from describe(refusal).
template <typename Refusal> class FlowError {
public:
    FlowError(Cancelled cancelled) : m_value(cancelled) {}
    FlowError(APIError error) : m_value(std::move(error)) {}
    FlowError(Refusal refusal) : m_value(refusal) {}
    FlowError(const Failure& failure) : m_value(Cancelled{}) {
        if (!failure.isCancelled())
            m_value = failure.error();
    }

    bool isCancelled() const { return std::holds_alternative<Cancelled>(m_value); }
    const APIError* apiError() const { return std::get_if<APIError>(&m_value); }
    std::optional<Refusal> refusal() const {
        if (const auto* refusal = std::get_if<Refusal>(&m_value))
            return *refusal;
        return std::nullopt;
    }

    // The sentence shown to the user; empty for a cancellation.
    QString description() const {
        if (const auto* error = apiError())
            return error->description();
        if (const auto* refusal = std::get_if<Refusal>(&m_value))
            return describe(*refusal);
        return {};
    }

    friend bool operator==(const FlowError&, const FlowError&) = default;

private:
    std::variant<Cancelled, APIError, Refusal> m_value;
};

} // namespace nolvar
