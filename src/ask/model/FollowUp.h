#pragma once

#include <QHashFunctions>
#include <QStringList>

namespace nolvar {

// What the last answer of a chat waits for: its open action card (by the answer's index), or two or
// more quick replies.
struct FollowUp {
    enum class Kind { openCard, choices };

    Kind kind = Kind::choices;
    qint64 index = 0;    // openCard: the answer whose card is open
    QStringList choices; // choices: the quick replies, in order

    static FollowUp openCard(qint64 index) { return FollowUp{Kind::openCard, index, {}}; }
    static FollowUp withChoices(QStringList choices) {
        return FollowUp{Kind::choices, 0, std::move(choices)};
    }

    friend bool operator==(const FollowUp&, const FollowUp&) = default;
};

inline size_t qHash(const FollowUp& followUp, size_t seed = 0) noexcept {
    return qHashMulti(seed, int(followUp.kind), followUp.index, followUp.choices);
}

} // namespace nolvar
