#include "integrations/SlackOptions.h"

#include "client/API.h"
#include "design/BrandText.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Row.h"
#include "integrations/RoomList.h"
#include "integrations/model/IntegrationsModel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nolvar {

SlackOptions::SlackOptions(IntegrationsModel& model, const Connector& c, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(32);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (!c.linked) {
        m_link =
            new MButton(QStringLiteral("Link my Slack"), nullptr, ButtonVariant::primary, ControlSize::sm);
        QPointer<IntegrationsModel> owner(&model);
        connect(m_link, &QAbstractButton::clicked, this, [this, owner] {
            if (!m_link->isLoading())
                link(this, owner);
        });
        row->addWidget(m_link);
    }
    const QUrl open(c.openURL, QUrl::StrictMode);
    if (!c.openURL.isEmpty() && API::isLoadable(open)) {
        auto* button = new MButton(QStringLiteral("Open in Slack"), &Lucide::named(u"message-square"),
                                   ButtonVariant::secondary, ControlSize::sm);
        connect(button, &QAbstractButton::clicked, this, [this, open] { emit openRequested(open); });
        row->addWidget(button);
    }
    std::optional<QString> sub;
    if (c.linked)
        sub = QStringLiteral("Linked to you");
    column->addWidget(new Row(c.name.isEmpty() ? c.label : c.name, sub, nullptr, buttons));
    const JSONArray rooms = model.slackRooms();
    if (!rooms.empty()) {
        auto* part = new QWidget;
        auto* stack = new QVBoxLayout(part);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        stack->addWidget(
            new BrandLabel(QStringLiteral("Rooms"), BrandText{TextStep::lg, true, QFont::Normal}));
        QPointer<IntegrationsModel> owner(&model);
        stack->addWidget(new RoomList(rooms, model.canEditRooms(), [owner](const JSON& room, bool allowed) {
            if (owner)
                owner->setRoomAllowed(room, allowed);
        }));
        column->addWidget(part);
    }
}

QCoro::Task<> SlackOptions::link(QPointer<SlackOptions> self, QPointer<IntegrationsModel> model) {
    if (!self || !model || !self->m_link)
        co_return;
    self->m_link->setLoading(true);
    auto call = model->linkSlack();
    co_await std::move(call);
    if (self && self->m_link)
        self->m_link->setLoading(false);
}

} // namespace nolvar
