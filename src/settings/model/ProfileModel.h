#pragma once

#include "client/JSON.h"
#include "client/Me.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace nolvar {

class AppModel;

// The profile card's model: the time zone of the personal space, read for the card and gone with it, and the
// save of what the card changed. A save runs under the signed-in session: the profile change, then the time
// zone, then the refresh, each step sent even when the card is gone before it starts.
class ProfileModel : public QObject {
    Q_OBJECT
public:
    // What the card holds: the three profile texts and the time zone (empty: automatic).
    struct Edit {
        QString name;
        QString pronouns;
        QString craft;
        QString zone;
    };

    explicit ProfileModel(AppModel& app, QObject* parent = nullptr);

    // The stored zone, empty when automatic; none before the first load.
    const std::optional<QString>& zone() const { return m_zone; }

    // Reads the personal space's time zone (a failed read counts as automatic), then says `loaded`. Nothing
    // while signed out.
    QCoro::Task<> load();
    // Sends the profile keys that differ from `me`, then the zone when it differs from `zone`, then refreshes
    // the profile, reloads this model when it is still there and says "Saved". A failure shows its toast and
    // ends the sequence. True once the service has the change.
    QCoro::Task<bool> save(Me me, QString zone, Edit edit);

    // This computer's zone; "UTC" when it has none.
    static QString systemZone();
    // The PUT body that sets a zone; empty sets this computer's zone with the automatic mark.
    static JSON zoneBody(const QString& zone);

signals:
    void loaded();

private:
    AppModel& m_app;
    std::optional<QString> m_zone;
};

} // namespace nolvar
