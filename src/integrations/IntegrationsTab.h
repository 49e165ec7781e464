#pragma once

#include "client/Space.h"
#include "integrations/TabDialogs.h"
#include "integrations/model/Connector.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace nolvar {

class AppModel;
class InputField;
class IntegrationsModel;
class MButton;

// The integrations tab of one space: the connectors as cards with their connect forms and options, the
// command line for coding agents with the projects and what shipped, the connectors still to come, and the
// rooms. It shows its model; every request is the model's.
class IntegrationsTab : public QWidget {
    Q_OBJECT
public:
    IntegrationsTab(AppModel& app, Space space, QWidget* parent = nullptr);
    ~IntegrationsTab() override;

    IntegrationsModel* model() const { return m_model; }

    // The card actions, as the cards and the options' footers call them.
    void connectConnector(const Connector& c);
    void disconnectConnector(const Connector& c);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void syncDialogs();
    void openForm(const Connector& c);
    void openOptions(const QString& kind);
    void followOptions();
    void openByHand();
    void openSheet();
    void openConfirm();
    void openKey();
    void openPage(const QUrl& page);
    QWidget* sheetBody();
    QWidget* keyBody();

    AppModel& m_app;
    Space m_space;
    IntegrationsModel* m_model;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    bool m_compact = false;
    bool m_loaded = false;

    QString m_opened;
    bool m_byHand = false;
    QString m_newName;
    TabDialog m_formDialog;
    TabDialog m_optionsDialog;
    QPointer<MButton> m_optionsOff;
    QPointer<MButton> m_optionsAgain;
    TabDialog m_newDialog;
    TabDialog m_sheetDialog;
    QString m_sheetFor;
    TabDialog m_confirmDialog;
    TabDialog m_keyDialog;
};

} // namespace nolvar
