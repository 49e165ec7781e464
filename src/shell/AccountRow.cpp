/*
 * Shows the signed-in account as a row and opens its menu above it. The profile stays in the app
 * model: follow() runs at construction and on each meChanged, renewing the avatar, the accessible
 * name and the visibility, while sizing and painting read the profile again when they run. A click
 * builds a fresh menu, whose theme tick therefore matches the theme stored at that moment.
 */
#include "shell/AccountRow.h"

#include "design/Avatar.h"
#include "design/Fonts.h"
#include "design/Lucide.h"
#include "design/MenuAnchor.h"
#include "design/MenuItem.h"
#include "design/Palette.h"
#include "session/AppModel.h"
#include "shell/ServicePages.h"
#include "shell/Theme.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace nolvar {

AccountRow::AccountRow(AppModel& app, QWidget* parent) : RailMenuButton(parent), m_app(app) {
    connect(&app, &AppModel::meChanged, this, &AccountRow::follow);
    connect(this, &QAbstractButton::clicked, this, &AccountRow::openMenu);
    follow();
}

QString AccountRow::displayName() const {
    if (!m_app.me())
        return {};
    const Me::Account& account = m_app.me()->account;
    return account.name.isEmpty() ? account.email : account.name;
}

void AccountRow::follow() {
    setVisible(m_app.me().has_value());
    // The avatar is built from the profile's values at this moment, so a changed picture or name
    // needs a new one.
    setLead(m_app.me() ? new Avatar(m_app.me()->account.avatar, displayName(), 28, this) : nullptr, 28);
    setAccessibleName(displayName());
    // The hint depends on whether the account has a name, so the layout has to ask for it again.
    updateGeometry();
    update();
}

// Must use the same fonts and the same two-line rule as paintEvent, or the text will not fit. With
// line heights of 16 and 14 the row is 30 + 12 = 42 high; with one line the 28-point avatar
// decides, giving 40.
QSize AccountRow::sizeHint() const {
    const bool twoLines = m_app.me() && !m_app.me()->account.name.isEmpty();
    int text = QFontMetrics(systemFont(13)).height();
    if (twoLines)
        text += QFontMetrics(systemFont(11)).height();
    return {200, std::max(28, text) + 12};
}

void AccountRow::paintEvent(QPaintEvent*) {
    // A paint can still be asked for without a profile, and the code below dereferences it.
    if (!m_app.me())
        return;
    const Me::Account& account = m_app.me()->account;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHover(painter);
    const QRectF bounds = rect();
    const double mid = bounds.height() / 2;
    const QString name = displayName();

    // Text starts at 46: an 8-point margin, the 28-point avatar and a 10-point gap. A row 200 wide
    // leaves 200 - 46 - 8 = 146 for it; a very narrow one leaves 0, not a negative width.
    const double left = 8 + 28 + 10;
    const double width = std::max(0.0, bounds.width() - left - 8);
    const QFont nameFont = systemFont(13);
    const QFont mailFont = systemFont(11);
    const int nameHeight = QFontMetrics(nameFont).height();
    const bool twoLines = !account.name.isEmpty();
    const int total = nameHeight + (twoLines ? QFontMetrics(mailFont).height() : 0);
    // Centres the lines as one block: 30 points of text in a row 42 high starts at y = 6.
    double y = mid - total / 2.0;
    painter.setFont(nameFont);
    painter.setPen(Palette::text.on(this));
    painter.drawText(QRectF(left, y, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, int(width)));
    if (twoLines) {
        y += nameHeight;
        painter.setFont(mailFont);
        painter.setPen(Palette::textMuted.on(this));
        painter.drawText(QRectF(left, y, width, QFontMetrics(mailFont).height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(mailFont).elidedText(account.email, Qt::ElideRight, int(width)));
    }
}

QMenu* AccountRow::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const QString current = storedTheme();
    // The tick is drawn; a reader hears it as the checked one of a group.
    auto* themes = new QActionGroup(menu);
    themes->setExclusive(true);
    for (const Theme theme : allThemes) {
        // Captured by value below, because the action runs long after this loop has ended. A
        // stored value equal to none of the themes leaves every row unticked.
        const QString raw = rawValue(theme);
        const Lucide& icon = current == raw ? Lucide::named(u"check") : menuIconOf(theme);
        QAction* action =
            MenuItem::add(menu, menuLabel(theme), &icon, MenuItem::Role::plain, [raw] { storeTheme(raw); });
        action->setCheckable(true);
        action->setChecked(current == raw);
        themes->addAction(action);
    }
    menu->addSeparator();
    // The menu's parent is the caller's choice, so the menu may outlive the row or the model; its
    // actions check these guarded pointers before using them.
    QPointer<AccountRow> self(this);
    QPointer<AppModel> app(&m_app);
    MenuItem::add(menu, QStringLiteral("Help and tips"), &Lucide::named(u"life-buoy"), MenuItem::Role::plain,
                  [self, app] {
                      if (app)
                          openServicePage(*app, QStringLiteral("/tips"));
                      if (self)
                          emit self->picked();
                  });
    MenuItem::add(menu, QStringLiteral("Privacy and terms"), &Lucide::named(u"scale"), MenuItem::Role::plain,
                  [app] {
                      if (app)
                          openServicePage(*app, QStringLiteral("/privacy"));
                  });
    // Goes through the commands and not straight to AppModel::signOut, which MainWindow calls only
    // after checking for input that would be lost.
    MenuItem::add(menu, QStringLiteral("Sign out"), &Lucide::named(u"log-out"), MenuItem::Role::plain, [app] {
        if (app)
            app->commands().signOut();
    });
    return menu;
}

void AccountRow::openMenu() {
    QMenu* menu = makeMenu(this);
    // Each click makes a new menu as a child of this row; without this they would pile up until
    // the row goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QSize hint = menu->sizeHint();
    // Places the menu's top one menu height above the row, so its bottom meets the row's top edge:
    // a 220-point menu over a row at y = 700 starts at 480.
    MenuAnchor::popup(this, menu, mapToGlobal(QPoint(0, -hint.height())));
}

} // namespace nolvar

#include "moc_AccountRow.cpp"
