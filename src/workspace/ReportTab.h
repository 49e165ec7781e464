#pragma once

#include "client/Space.h"

#include <QWidget>

namespace nolvar {

class AppModel;
class MButton;
class MSwitch;
class ReportModel;
class SelectField;
class SpaceSettings;

// The "report" tab: for a team space, whether the daily report goes out, at which hour of HQ time and to
// which Slack channel; for every space, today's preview. It shows nothing until the settings hold a
// "settings" object. The switch and the pickers show the loaded values and move once a save reloaded them.
class ReportTab : public QWidget {
    Q_OBJECT
public:
    ReportTab(AppModel& app, const Space& space, QWidget* parent = nullptr);

    SpaceSettings* settings() const { return m_settings; }
    ReportModel* model() const { return m_model; }
    MSwitch* sendSwitch() const { return m_send; }
    SelectField* hourField() const { return m_hour; }
    // Null when the row is absent or shows the name only.
    SelectField* channelField() const { return m_channel; }
    MButton* previewButton() const { return m_see; }
    QWidget* previewBox() const { return m_preview; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void showPreview();
    void updateBusy();

    AppModel& m_app;
    Space m_space;
    SpaceSettings* m_settings;
    ReportModel* m_model;
    QWidget* m_content = nullptr;
    MSwitch* m_send = nullptr;
    SelectField* m_hour = nullptr;
    SelectField* m_channel = nullptr;
    MButton* m_see = nullptr;
    QWidget* m_preview = nullptr;
};

} // namespace nolvar
