#pragma once

#include <functional>
#include <utility>

namespace nolvar {

// The way back to what the user typed, for a change begun while a field hands its text to its save (a field
// that saves as it is left, a dialog that closes as it saves). A refusal of such a change offers to take the
// user back there with the text in it, since the field no longer shows it. The widget layer says it for as
// long as the hand-over runs; a change reads it as it begins. Main thread only.
class TypedBack {
public:
    // Asked when the change is refused: what takes the user back, or nothing when there is no way back now
    // (the field and its owner are gone).
    using Back = std::function<std::function<void()>()>;

    explicit TypedBack(Back back) : m_before(std::exchange(now(), std::move(back))) {}
    ~TypedBack() { now() = std::move(m_before); }
    TypedBack(const TypedBack&) = delete;
    TypedBack& operator=(const TypedBack&) = delete;

    // The hand-over running now; empty when none.
    static Back current() { return now(); }

private:
    static Back& now() {
        static Back back;
        return back;
    }
    Back m_before;
};

} // namespace nolvar
