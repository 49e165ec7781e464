#pragma once

#include <utility>
#include <variant>

namespace nolvar {

// The outcome of an operation that has a result: a value or an error.
template <typename T, typename E> class Outcome {
public:
    Outcome(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    Outcome(E error) : m_value(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(m_value); }
    const E& error() const { return std::get<1>(m_value); }

private:
    std::variant<T, E> m_value;
};

} // namespace nolvar
