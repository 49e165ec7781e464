#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace nolvar {

class AppModel;

// A picture the service keeps for a space ("avatar", "logo"): its upload from a chosen file and its removal.
// Both run under the signed-in session: once the user chose a file or "Remove", the request is sent and its
// outcome shown even when the field that asked is gone. `done` (the caller's refresh, which checks itself
// whether what it refreshes is still there) is awaited after an upload or a removal.
class PictureModel : public QObject {
    Q_OBJECT
public:
    using Done = std::function<QCoro::Task<>()>;

    PictureModel(AppModel& app, QString what, QString space, Done done, QObject* parent = nullptr);

    // From the choice of a file until its upload ended.
    bool busy() const { return m_busy; }

    // Reads the file, squares it off the main thread and uploads it as JPEG, then runs `done` and says
    // "Picture saved". A file that is no picture says so and sends nothing; a missing file does nothing.
    // Nothing while busy.
    void upload(const QString& path);
    // DELETE of the picture, then `done`.
    QCoro::Task<> remove();

signals:
    void busyChanged(bool busy);

private:
    static QCoro::Task<> uploadUnderSession(QPointer<AppModel> app, QPointer<PictureModel> model,
                                            QString what, QString space, QString path, Done done);
    void setBusy(bool busy);

    AppModel& m_app;
    QString m_what;
    QString m_space;
    Done m_done;
    bool m_busy = false;
};

} // namespace nolvar
