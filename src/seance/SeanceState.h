#pragma once

#include <QHashFunctions>
#include <QString>

namespace nolvar {

// Where the séance is. Two states are equal when they are the same case; failed states also compare their
// messages.
class SeanceState {
public:
    enum class Case { failed, idle, preparing, listening, finishing, saving };

    SeanceState() = default;
    SeanceState(Case c) : m_case(c) {}
    static SeanceState failed(QString message) { return SeanceState(Case::failed, std::move(message)); }

    Case kind() const { return m_case; }
    // The sentence of a failed state; empty for the others.
    const QString& message() const { return m_message; }

    bool is(Case c) const { return m_case == c; }

    friend bool operator==(const SeanceState& a, const SeanceState& b) {
        return a.m_case == b.m_case && (a.m_case != Case::failed || a.m_message == b.m_message);
    }
    friend size_t qHash(const SeanceState& s, size_t seed = 0) noexcept {
        return qHashMulti(seed, int(s.m_case), s.m_case == Case::failed ? s.m_message : QString());
    }

private:
    SeanceState(Case c, QString message) : m_case(c), m_message(std::move(message)) {}
    Case m_case = Case::idle;
    QString m_message;
};

} // namespace nolvar
