#pragma once

#include "client/JSON.h"
#include "integrations/model/Connector.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace nolvar {

class IntegrationsModel;
class MButton;

// The options of the connected chat service: its workspace, whether the user's own account is linked,
// "Link my Slack", "Open in Slack" (only for a web address), and its rooms.
class SlackOptions : public QWidget {
    Q_OBJECT
public:
    SlackOptions(IntegrationsModel& model, const Connector& c, QWidget* parent = nullptr);
    MButton* linkButton() const { return m_link; }

signals:
    void openRequested(const QUrl& page);

private:
    static QCoro::Task<> link(QPointer<SlackOptions> self, QPointer<IntegrationsModel> model);
    MButton* m_link = nullptr;
};

} // namespace nolvar
