#pragma once

#include "client/JSON.h"
#include "client/Space.h"
#include "settings/kit/PictureField.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace nolvar {

class AppModel;
class HandleField;
class InputField;
class MButton;
class SpaceSettings;
class ZoneField;

// "Overview": the workspace's logo, name, handle and HQ time zone, saved together. It draws nothing until
// the settings hold a name or a zone. Edits stay until the loaded settings change; a save reloads them.
class OverviewCard : public QWidget {
    Q_OBJECT
public:
    OverviewCard(AppModel& app, Space space, SpaceSettings& settings, QWidget* parent = nullptr);

    InputField* nameField() const { return m_name; }
    HandleField* handleField() const { return m_handle; }
    ZoneField* zoneField() const { return m_zone; }
    PictureField* pictureField() const { return m_picture; }
    // Null when the user may not edit.
    MButton* saveButton() const { return m_save; }

    // Whether the settings give the card something to draw.
    static bool drawable(const std::optional<JSON>& data);
    // The fields differ from the loaded values.
    bool hasChanges() const;
    void save();

private:
    void follow();
    void build();
    void fill(const JSON& data);
    void rebuildPicture();
    void updateSave();
    // The profile's entry of this workspace, else the tab's copy.
    Space shown() const;

    AppModel& m_app;
    Space m_space;
    SpaceSettings& m_settings;
    std::optional<JSON> m_seen;
    QWidget* m_card = nullptr;
    QWidget* m_pictureSlot = nullptr;
    QPointer<PictureField> m_picture;
    QString m_pictureKey;
    InputField* m_name = nullptr;
    HandleField* m_handle = nullptr;
    ZoneField* m_zone = nullptr;
    MButton* m_save = nullptr;
    bool m_builtEditable = false;
};

} // namespace nolvar
