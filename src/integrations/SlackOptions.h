#pragma once

#include "client/JSON.h"
#include "integrations/model/Connector.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QVBoxLayout;

namespace nolvar {

class IntegrationsModel;
class MButton;

// The options of the connected chat service: its workspace, whether the user's own account is linked,
// "Link my Slack", "Open in Slack" (only for a web address), and its rooms. It follows the tab's model, so
// a link or a room switch shows its outcome in place once the tab has reloaded.
class SlackOptions : public QWidget {
    Q_OBJECT
public:
    explicit SlackOptions(IntegrationsModel& model, QWidget* parent = nullptr);
    // Null once the user's account is linked.
    MButton* linkButton() const { return m_link; }
    // The buttons stand under the workspace's name, which they leave no room for beside it.
    bool stacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    void openRequested(const QUrl& page);

private:
    static QCoro::Task<> link(QPointer<SlackOptions> self, QPointer<IntegrationsModel> model);
    void rebuild();
    void setBusy(bool busy);
    bool stacks() const;

    QPointer<IntegrationsModel> m_model;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    MButton* m_link = nullptr;
    bool m_busy = false;
    int m_besideWidth = 0;
    bool m_stacked = false;
};

} // namespace nolvar
