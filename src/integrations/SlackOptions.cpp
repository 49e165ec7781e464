/*
 * Shows the connected Slack connector as one content widget that is thrown away and built anew,
 * not updated in place. rebuild() runs when the model reports new connectors or rooms, and when a
 * resize changes whether the buttons fit beside the name. It reads its data from the model, so
 * only what must outlive the content is kept in members: the busy state, the layout choice and the
 * width that decides it. link() runs the model's call and holds the busy state around it.
 */
#include "integrations/SlackOptions.h"

#include "client/API.h"
#include "design/BrandText.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/Row.h"
#include "design/TokenLabel.h"
#include "integrations/RoomList.h"
#include "integrations/model/IntegrationsModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nolvar {

SlackOptions::SlackOptions(IntegrationsModel& model, QWidget* parent)
    : QWidget(parent), m_model(&model), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    // Both signals lead to the same full rebuild, so a reload that emits both builds the content
    // twice.
    for (auto signal : {&IntegrationsModel::connectorsChanged, &IntegrationsModel::roomsChanged})
        connect(&model, signal, this, &SlackOptions::rebuild);
    rebuild();
}

void SlackOptions::rebuild() {
    if (!m_model)
        return;
    // The tab closes the dialog when the connector is no longer connected.
    const std::optional<Connector> connected = m_model->connectedOf(QStringLiteral("slack"));
    if (!connected)
        return;
    const Connector& c = *connected;
    // The control that had the keyboard gets it back in the new content.
    QWidget* focused = QApplication::focusWidget();
    // Read before the old content is hidden further down, because hiding a widget takes the focus
    // from it.
    QString focusName;
    if (focused && m_content && m_content->isAncestorOf(focused))
        focusName = focused->accessibleName();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xxl);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    // The old button goes with the old content, so the pointer is cleared first. It stays null
    // when the account is linked, and setBusy() checks for that.
    m_link = nullptr;
    if (!c.linked) {
        m_link =
            new MButton(QStringLiteral("Link my Slack"), nullptr, ButtonVariant::primary, ControlSize::sm);
        // A rebuild in the middle of linking makes a new button, which takes over the loading
        // state from m_busy.
        m_link->setLoading(m_busy);
        connect(m_link, &QAbstractButton::clicked, this, [this] {
            if (!m_busy)
                link(this, m_model);
        });
        row->addWidget(m_link);
    }
    // StrictMode makes a malformed address an invalid URL, where the default mode would try to
    // repair it.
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
    // The buttons go under the workspace's name when both do not fit on one line, so the name is never cut.
    const QString name = c.name.isEmpty() ? c.label : c.name;
    // A temporary Row is built just to measure the title. The sum is the narrowest width at which
    // the name, the gap and the buttons fit on one line, and it must be set before stacks() is
    // asked.
    m_besideWidth = Row(name).titleLabel()->sizeHint().width() + Spacing::xl + buttons->sizeHint().width();
    m_stacked = stacks();
    if (m_stacked) {
        auto* named = new QWidget;
        auto* lines = new QVBoxLayout(named);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(Spacing::sm);
        // The row's padding reaches into the margins above and below, as the rooms' rows do.
        lines->addWidget(Outset::vertical(new Row(name, sub), Spacing::md));
        lines->addWidget(buttons, 0, Qt::AlignLeft);
        column->addWidget(named);
    } else {
        column->addWidget(Outset::vertical(new Row(name, sub, nullptr, buttons), Spacing::md));
    }
    const JSONArray rooms = m_model->slackRooms();
    if (!rooms.empty()) {
        auto* part = new QWidget;
        auto* stack = new QVBoxLayout(part);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(Spacing::lg);
        stack->addWidget(
            new BrandLabel(QStringLiteral("Rooms"), BrandText{TextStep::lg, true, QFont::Normal}));
        // The callback holds a guarded pointer to the model and not this widget, so a room switch
        // does not depend on the widget's lifetime.
        QPointer<IntegrationsModel> owner(m_model);
        stack->addWidget(
            new RoomList(rooms, m_model->canEditRooms(), [owner](const JSON& room, bool allowed) {
                return IntegrationsModel::setRoomAllowed(owner, room, allowed);
            }));
        column->addWidget(part);
    }

    // The new content is complete before the old one is taken out. deleteLater() keeps the old
    // widgets alive until control is back in the event loop, so a rebuild set off by one of their
    // own signals does not destroy the sender while it is still emitting.
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_column->addWidget(content);
    if (!focusName.isEmpty()) {
        // Controls are matched by accessible name, as the old pointers mean nothing in the new
        // content. The first focusable match wins; if the control is gone, as the link button is
        // after linking, nothing is focused here.
        for (QWidget* w : content->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && w->accessibleName() == focusName) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
}

// With a needed width of 300, a width of 299 stacks and 300 does not. A zero width counts as not
// stacked.
bool SlackOptions::stacks() const {
    return width() > 0 && width() < m_besideWidth;
}

void SlackOptions::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilding only when the answer flips keeps a drag of the window edge from building new
    // content at each step.
    if (stacks() != m_stacked)
        rebuild();
}

void SlackOptions::setBusy(bool busy) {
    m_busy = busy;
    if (m_link)
        m_link->setLoading(busy);
}

// Static, with guarded pointers held by value, because the widget or the model can be destroyed
// while the call is awaited; a member coroutine would resume on a dangling this.
QCoro::Task<> SlackOptions::link(QPointer<SlackOptions> self, QPointer<IntegrationsModel> model) {
    if (!self || !model || self->m_busy)
        co_return;
    // Set before the first suspension, so a second click already finds m_busy true and starts
    // nothing.
    self->setBusy(true);
    auto call = model->linkSlack();
    co_await std::move(call);
    if (self)
        self->setBusy(false);
}

} // namespace nolvar

#include "moc_SlackOptions.cpp"
