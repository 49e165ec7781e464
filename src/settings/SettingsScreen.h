#pragma once

#include "design/SelectField.h"
#include "session/PlaceScreen.h"
#include "settings/HotKeyStatus.h"
#include "settings/SettingsRoute.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace nolvar {

class AppModel;
class Calendrier;
class Page;
class Seance;

// The settings place: the page "Settings" with its tab strip (a select when compact), the space picker of
// space-bound tabs and the chosen tab's view. The screen stays while the place stays settings, so the
// picked space survives moves between tabs; a change of tab or space makes a new tab view.
class SettingsScreen : public QWidget, public PlaceScreen {
    Q_OBJECT
public:
    // What the device tab works through; without a séance and a calendar watcher it shows its title only.
    struct Device {
        Seance* seance = nullptr;
        Calendrier* calendar = nullptr;
        HotKeyStatus* hotKeys = nullptr;
    };

    SettingsScreen(AppModel& app, const QString& tab, Device device, QWidget* parent = nullptr);

    // The place's tab key changed (the screen is kept).
    void setTab(const QString& tab);
    void follow(const Place& place) override { setTab(place.payload.value_or(QString())); }
    QString tab() const { return m_tab; }
    const QString& picked() const { return m_picked; }
    void pick(const QString& spaceId);

    const SettingsRoute& route() const { return m_route; }
    Page* page() const { return m_page; }
    QWidget* tabView() const { return m_view; }
    QWidget* strip() const { return m_strip; }
    SelectField* picker() const { return m_picker; }

signals:
    void tabViewChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void rebuildStrip();
    void rebuildPicker();
    QWidget* makeView();

    AppModel& m_app;
    QString m_tab;
    Device m_device;
    QString m_picked;
    QString m_workspace;
    SettingsRoute m_route;
    QString m_stripKey;
    Page* m_page = nullptr;
    QWidget* m_pickerSlot;
    QWidget* m_stripSlot;
    QWidget* m_viewSlot;
    QPointer<QWidget> m_strip;
    QPointer<SelectField> m_picker;
    QPointer<QWidget> m_view;
    QString m_viewIdentity;
    // The hot-key state until the hot-key layer gives its own.
    HotKeyStatus m_notRegistered;
};

} // namespace nolvar
