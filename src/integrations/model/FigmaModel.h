#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace nolvar {

class AppModel;

// The design files and boards a space follows, with the recent files, and following or stopping. One
// follow at a time: a second one while the first runs sends nothing.
class FigmaModel : public QObject {
    Q_OBJECT
public:
    FigmaModel(AppModel& app, QString space, QObject* parent = nullptr);

    const std::optional<JSON>& data() const { return m_data; }
    bool canEdit() const;
    JSONArray follows() const;
    JSONArray files() const;
    bool busy() const { return m_busy; }

    QCoro::Task<> load();
    // Follows the link as typed; true when it was followed (the field then empties).
    QCoro::Task<bool> follow(QString link);
    void unfollow(const JSON& follow);

signals:
    void dataChanged();
    void busyChanged();

private:
    static QCoro::Task<> stop(QPointer<FigmaModel> self, QPointer<AppModel> app, QString id, QString name,
                              QString space);
    void setBusy(bool busy);

    AppModel& m_app;
    QString m_space;
    std::optional<JSON> m_data;
    bool m_busy = false;
};

} // namespace nolvar
