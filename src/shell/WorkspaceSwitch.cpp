/*
 * Shows the current workspace in the sidebar and lets a menu switch to another one. The profile in
 * AppModel is the source of all it shows: follow() sets visibility, mark and accessible name at
 * construction and on meChanged, while painting and the menu read the profile afresh. A click
 * builds a new menu through makeMenu(), whose entries lead either to pick(), which ends in
 * picked(), or to newRequested().
 */
#include "shell/WorkspaceSwitch.h"

#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/MenuAnchor.h"
#include "design/MenuItem.h"
#include "design/Palette.h"
#include "design/SpaceMark.h"
#include "session/AppModel.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

namespace nolvar {

WorkspaceSwitch::WorkspaceSwitch(AppModel& app, QWidget* parent) : RailMenuButton(parent), m_app(app) {
    connect(&app, &AppModel::meChanged, this, &WorkspaceSwitch::follow);
    connect(this, &QAbstractButton::clicked, this, &WorkspaceSwitch::openMenu);
    follow();
}

void WorkspaceSwitch::follow() {
    setVisible(m_app.me().has_value());
    setLead(m_app.me() ? new SpaceMark(m_app.me()->workspace, m_app.me(), 22, this) : nullptr, 22);
    if (m_app.me())
        setAccessibleName(m_app.me()->workspace.name);
    updateGeometry();
    update();
}

QSize WorkspaceSwitch::sizeHint() const {
    // The last 12 is padding, 6 above and below the taller of mark and text, so the row is never
    // under 34 high.
    return {200, std::max(22, QFontMetrics(systemFont(13, QFont::DemiBold)).height()) + 12};
}

void WorkspaceSwitch::paintEvent(QPaintEvent*) {
    if (!m_app.me())
        return;
    const Me& me = *m_app.me();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHover(painter);
    const QRectF bounds = rect();
    const double mid = bounds.height() / 2;
    const double chevron = bounds.width() - 8 - 16;
    paintIcon(painter, Lucide::named(u"chevrons-up-down"), QRectF(chevron, mid - 8, 16, 16), iconWeight,
              Palette::textFaint.on(this));
    const QFont font = systemFont(13, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Palette::text.on(this));
    // At width 200 the chevron starts at 176 and the name at 38, 130 wide, so it ends at 168, 8
    // short of the chevron. In a very narrow row the width stops at 0 instead of going negative.
    const QRectF name(8 + 22 + 8, 0, std::max(0.0, chevron - 8 - 30 - 8), bounds.height());
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(me.workspace.name, Qt::ElideRight, int(name.width())));
}

QMenu* WorkspaceSwitch::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (!m_app.me())
        return menu;
    const Me& me = *m_app.me();
    // The tick is drawn; a reader hears it as the checked one of a group.
    auto* spaces = new QActionGroup(menu);
    spaces->setExclusive(true);
    for (const Space& space : me.workspaces) {
        QAction* action = menu->addAction(menuText(space.name));
        action->setCheckable(true);
        action->setChecked(space.id == me.workspace.id);
        spaces->addAction(action);
        if (space.id == me.workspace.id)
            action->setIcon(menuIcon(Lucide::named(u"check"), 16));
        // Copied for the handler, because the profile that `space` refers into may be replaced
        // while the menu is open.
        const QString id = space.id;
        connect(action, &QAction::triggered, this, [this, id] { pick(id); });
    }
    menu->addSeparator();
    // This handler is not connected with the switch as its context, so the guarded pointer covers
    // a switch destroyed before the choice.
    QPointer<WorkspaceSwitch> self(this);
    MenuItem::add(menu, QStringLiteral("New workspace"), &Lucide::named(u"plus"), MenuItem::Role::plain,
                  [self] {
                      if (self)
                          emit self->newRequested();
                  });
    return menu;
}

void WorkspaceSwitch::openMenu() {
    QMenu* menu = makeMenu(this);
    // Each click makes a menu with this widget as parent; without this, closed ones would pile up
    // until the widget dies.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    MenuAnchor::popup(this, menu, mapToGlobal(QPoint(0, height())));
}

void WorkspaceSwitch::pick(const QString& workspaceId) {
    // The lambda captures nothing and takes its state as parameters: those live in the coroutine's
    // frame, while captures would die with the lambda at the end of this statement. The widget may
    // go during the wait, hence the check before picked().
    [](QPointer<WorkspaceSwitch> self, QPointer<AppModel> app, QString id) -> QCoro::Task<> {
        if (!app)
            co_return;
        co_await app->switchWorkspace(id);
        if (self)
            emit self->picked();
    }(QPointer<WorkspaceSwitch>(this), QPointer<AppModel>(&m_app), workspaceId);
}

} // namespace nolvar

#include "moc_WorkspaceSwitch.cpp"
