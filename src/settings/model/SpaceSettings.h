#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace nolvar {

class AppModel;

// The settings one space keeps on the service: the whole reply of GET /api/settings and the space it is
// for. It converts nothing: callers read camelCase keys from "settings" and save snake_case ones. The reply
// is read for the tab that shows it and goes with it; a save runs under the signed-in session and finishes,
// with its toast, when the user has left the tab.
class SpaceSettings : public QObject {
    Q_OBJECT
public:
    explicit SpaceSettings(QObject* parent = nullptr);

    const std::optional<JSON>& data() const { return m_data; }
    const QString& space() const { return m_space; }
    void setData(std::optional<JSON> data);
    void setSpace(const QString& space);

    // "can_edit" of the reply read as a flag; false before any load.
    bool canEdit() const;

    // Never fails: a first failed load leaves an empty object, a later one keeps the reply.
    QCoro::Task<> load(QString space);
    // PUT of the partial object, then the profile refresh, a reload (while this model is there) and "Saved"
    // unless quiet. A failure shows its error toast and gives false.
    QCoro::Task<bool> save(JSON changes, AppModel& app, bool quiet = false);

signals:
    void dataChanged();
    void spaceChanged();

private:
    static QCoro::Task<bool> saveUnderSession(QPointer<AppModel> app, QPointer<SpaceSettings> model,
                                              QString space, JSON changes, bool quiet);

    std::optional<JSON> m_data;
    QString m_space;
};

} // namespace nolvar
