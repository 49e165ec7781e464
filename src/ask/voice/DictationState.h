/*
 * A value that pairs the stage of an attempt with a message, built through the named factories and
 * compared and hashed over both fields.
 */
#pragma once

#include <QHashFunctions>
#include <QString>

namespace nolvar {

// Where a dictation attempt stands; `refused` carries the sentence the owner shows.
struct DictationState {
    enum class Kind { idle, starting, listening, finishing, refused };

    Kind kind = Kind::idle;
    QString message; // refused only

    static DictationState idle() { return {}; }
    static DictationState starting() { return {Kind::starting, {}}; }
    static DictationState listening() { return {Kind::listening, {}}; }
    static DictationState finishing() { return {Kind::finishing, {}}; }
    static DictationState refused(QString message) { return {Kind::refused, std::move(message)}; }

    // Idle and refused are the two resting kinds, and a new attempt may begin from either.
    bool isActive() const {
        return kind == Kind::starting || kind == Kind::listening || kind == Kind::finishing;
    }

    // The message counts too, so two refusals with different sentences are different states.
    friend bool operator==(const DictationState&, const DictationState&) = default;
};

inline size_t qHash(const DictationState& state, size_t seed = 0) noexcept {
    return qHashMulti(seed, int(state.kind), state.message);
}

} // namespace nolvar
