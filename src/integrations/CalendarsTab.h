#pragma once

#include "integrations/TabDialogs.h"
#include "integrations/model/Connector.h"

#include <QWidget>

class QVBoxLayout;

namespace nolvar {

class AppModel;
class CalendarsModel;
class SelectField;

// The user's own calendar connections: "New events go to", and a card per personal calendar connector
// with its calendars switched on or off. Nothing here names a space.
class CalendarsTab : public QWidget {
    Q_OBJECT
public:
    explicit CalendarsTab(AppModel& app, QWidget* parent = nullptr);
    CalendarsModel* model() const { return m_model; }
    // The "New events go to" choice; null while the row is not shown.
    SelectField* targetField() const { return m_target; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void connectConnector(const Connector& c);

    AppModel& m_app;
    CalendarsModel* m_model;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    SelectField* m_target = nullptr;
    bool m_compact = false;
    bool m_loaded = false;
    TabDialog m_formDialog;
};

} // namespace nolvar
