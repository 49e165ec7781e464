#pragma once

#include "client/JSON.h"
#include "integrations/model/Connector.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace nolvar {

class AppModel;

// The user's own calendar connections: the personal calendar connectors, the calendars reply (which
// calendars are on, and where new events go), and their changes. Nothing here names a space.
class CalendarsModel : public QObject {
    Q_OBJECT
public:
    explicit CalendarsModel(AppModel& app, QObject* parent = nullptr);
    ~CalendarsModel() override;

    const QList<Connector>& connectors() const { return m_list; }
    const std::optional<JSON>& cals() const { return m_cals; }
    const QString& authorizing() const { return m_authorizing; }

    // Both replies, asked for together; both states change once both have ended.
    QCoro::Task<> load();

    QCoro::Task<bool> save(Connector c, QMap<QString, QString> typed);
    QCoro::Task<> disconnect(const Connector& c);
    void authorize(const Connector& c);
    void cancelWaiting();
    // PATCH /api/calendars {kind, id, on} with the kind and id exactly as the reply gave them.
    // Nothing is sent once `model` is gone.
    static QCoro::Task<> setOn(QPointer<CalendarsModel> model, JSON connection, JSON calendar, bool on);
    // PUT /api/calendars {target}.
    void setTarget(const QString& value);

signals:
    void changed();
    void authorizingChanged();

private:
    static QCoro::Task<> change(QPointer<CalendarsModel> self, QPointer<AppModel> app, bool patch, JSON body,
                                QString failed);
    static QCoro::Task<> authorizeOn(QPointer<CalendarsModel> self, QPointer<AppModel> app, Connector c);
    static QCoro::Task<> disconnectThenLoad(QPointer<CalendarsModel> self, QPointer<AppModel> app,
                                            Connector c);
    void setAuthorizing(const QString& kind);

    AppModel& m_app;
    QList<Connector> m_list;
    std::optional<JSON> m_cals;
    QString m_authorizing;
};

} // namespace nolvar
