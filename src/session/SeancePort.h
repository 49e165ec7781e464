#pragma once

#include "session/CalendarPort.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace nolvar {

// What the app state uses of the shared séance controller: its state, its planned meeting and its start.
// The app registers the real controller at start-up; until then the do-nothing defaults stand in.
class SeancePort {
public:
    enum class State { failed, idle, preparing, listening, finishing, saving };

    virtual ~SeancePort() = default;

    virtual State state() const { return State::idle; }

    // True only when idle and holding at least one transcript line or notes that are not blank.
    virtual bool hasUnsent() const { return false; }

    // Calls `changed` on the main thread, for as long as `context` lives, whenever the state or the unsent
    // content may have changed. The do-nothing séance never changes.
    virtual void watch(QObject* context, std::function<void()> changed) {
        Q_UNUSED(context);
        Q_UNUSED(changed);
    }

    // The account signed in, none while nobody is: a séance goes with the account that recorded it.
    virtual void setAccount(const std::optional<QString>& account) { Q_UNUSED(account); }
    // Signed in, before the profile names the account: what is recorded now is the account's it names.
    virtual void setAccountUnknown() {}
    // Calls `tell`, for as long as `context` lives, with a sentence the user must read: a séance that could
    // not be kept as it should.
    virtual void tellUser(QObject* context, std::function<void(const QString&)> tell) {
        Q_UNUSED(context);
        Q_UNUSED(tell);
    }

    virtual QString participants() const { return {}; }
    // The live transcript tail of a séance being recorded; none when nothing records.
    virtual std::optional<QString> liveTail() const { return std::nullopt; }
    // The words the user expects the recognisers to know.
    virtual QStringList vocabulary() const { return {}; }
    // Reads those words again, after the user changed the dictionary.
    virtual void refreshVocabulary() {}
    virtual QString typedTitle() const { return {}; }

    virtual void setPlannedUid(const QString& uid) { Q_UNUSED(uid); }
    virtual void setPlannedTitle(const QString& title) { Q_UNUSED(title); }
    // An array equal to the stored one is stored without a notice.
    virtual void setPlannedGuests(const QStringList& guests) { Q_UNUSED(guests); }
    virtual void setPlannedInvitees(const QList<CalendarPort::Invitee>& invitees) { Q_UNUSED(invitees); }
    virtual void setParticipants(const QString& participants) { Q_UNUSED(participants); }
    // Also kept as the device setting "seance.captureSystemAudio".
    virtual void setCaptureSystemAudio(bool capture) { Q_UNUSED(capture); }

    // Starts a séance; reports its own failures through its state. keepTitle keeps the planned title when
    // the current meeting is taken as the planned one.
    virtual QCoro::Task<> start(bool keepTitle) {
        Q_UNUSED(keepTitle);
        co_return;
    }
};

} // namespace nolvar
