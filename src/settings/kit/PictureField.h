#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace nolvar {

class AppModel;
class MButton;
class PictureModel;

// Changes or removes a picture the service keeps ("avatar", "logo"): the caller's picture as a button with
// a camera on hover, "Change" and, when a picture is set, "Remove". Its model reads and squares a chosen file
// off the main thread and uploads it as a 256-pixel JPEG; `onDone` is awaited after an upload or a removal,
// also when the field is gone by then.
class PictureField : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<QCoro::Task<>()>;

    // The field takes ownership of `content`.
    PictureField(AppModel& app, const QString& what, const QString& space, bool has, bool disabled,
                 QWidget* content, Done onDone, QWidget* parent = nullptr);

    bool busy() const;
    PictureModel* model() const { return m_model; }
    MButton* changeButton() const { return m_change; }
    MButton* removeButton() const { return m_remove; }
    QAbstractButton* pictureButton() const;
    // The file picker while it is open.
    QFileDialog* picker() const { return m_picker; }

    // Opens the file picker (a Qt dialog, so it does not block the window).
    void choose();
    // A file was chosen: it is read, squared and uploaded.
    void fileChosen(const QString& path);
    void remove();

signals:
    void busyChanged(bool busy);

private:
    class Face;
    void showBusy(bool busy);

    PictureModel* m_model;
    bool m_disabled;
    Face* m_face;
    MButton* m_change = nullptr;
    MButton* m_remove = nullptr;
    QPointer<QFileDialog> m_picker;
};

} // namespace nolvar
