/*
 * Keeps three slots, for the space picker, the tab strip and the tab's view, in step with the
 * route worked out from the tab, the profile and the picked space. Profile changes, setTab(),
 * pick() and a change between wide and compact all lead to refresh(), which remakes only the parts
 * whose key or route changed. A tab click doesn't change the screen directly: it asks the app for
 * a new place, and m_tab moves only through setTab().
 */
#include "settings/SettingsScreen.h"

#include "integrations/CalendarsTab.h"
#include "integrations/IntegrationsTab.h"

#include "design/AccessibleRole.h"
#include "design/Compact.h"
#include "design/EmptyPage.h"
#include "design/FlowLayout.h"
#include "design/HeldInput.h"
#include "design/Metrics.h"
#include "design/Page.h"
#include "design/SelectField.h"
#include "design/TabOrder.h"
#include "seance/Calendrier.h"
#include "seance/Seance.h"
#include "session/AppModel.h"
#include "settings/AccountTab.h"
#include "settings/DeviceTab.h"
#include "settings/HotKeyStatus.h"
#include "settings/TabLink.h"
#include "usage/UsageTab.h"
#include "workspace/DictionaryTab.h"
#include "workspace/NolvarTab.h"
#include "workspace/ReportTab.h"
#include "workspace/WorkspaceTab.h"

#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The box stays in the page for good while its content is swapped, so the page's own layout
// needn't change.
QWidget* slot(QBoxLayout* layout) {
    auto* box = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    box->setLayout(layout);
    return box;
}

// Either widget may be null, to only add or only remove. The old one is deleted later because it
// may be the control whose signal led here, and hidden now so that it doesn't show beside the new
// one.
void replace(QWidget* slotWidget, QWidget* old, QWidget* next) {
    if (old) {
        old->hide();
        old->deleteLater();
    }
    if (next)
        slotWidget->layout()->addWidget(next);
}

// The tabs of later parts of the app show their title until they arrive.
QString labelOf(const QString& key) {
    for (const SettingsTab& tab : SettingsTab::all())
        if (tab.key == key)
            return tab.label;
    return key;
}

} // namespace

SettingsScreen::SettingsScreen(AppModel& app, const QString& tab, Device device, QWidget* parent)
    : QWidget(parent), m_app(app), m_tab(tab), m_device(device), m_pickerSlot(slot(new QHBoxLayout)),
      m_stripSlot(slot(new QVBoxLayout)), m_viewSlot(slot(new QVBoxLayout)) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_stripSlot);
    column->addWidget(m_viewSlot);
    column->addStretch();
    m_page = new Page(QStringLiteral("Settings"), {m_pickerSlot}, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    // Set before the first refresh(), which already resolves the route with m_picked.
    if (app.me()) {
        m_workspace = app.me()->workspace.id;
        m_picked = m_workspace;
    }
    connect(&app, &AppModel::meChanged, this, [this] {
        // A workspace switch moves the picker to the new workspace.
        const QString current = m_app.me() ? m_app.me()->workspace.id : QString();
        // Compared with the last workspace seen, not with the pick: if the current one stays A
        // while the user picked B, a profile refresh leaves B chosen. An empty id, when there is
        // no profile, is remembered too, so the next profile counts as a switch.
        if (current != m_workspace) {
            m_workspace = current;
            // What is typed in the tab shown belongs to the space it was typed for: made again for another
            // (a workspace just made, which asks nothing as a switch does), it would be lost.
            if (!current.isEmpty() && !(m_view && HeldInput::shared().heldIn(m_view)))
                m_picked = current;
        }
        refresh();
    });
    refresh();
    // The picker, the strip and the tab's view are made again on each change, and the tabs fill their lists
    // as they load: each would join the window's Tab chain last.
    keepTabsAsDrawn(this);
}

void SettingsScreen::setTab(const QString& tab) {
    if (m_tab == tab)
        return;
    m_tab = tab;
    refresh();
}

// The id isn't checked here: one that the tab's candidates lack is kept, and the route falls back
// to another space.
void SettingsScreen::pick(const QString& spaceId) {
    if (m_picked == spaceId)
        return;
    m_picked = spaceId;
    refresh();
}

void SettingsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The strip turns into a select, and the picker narrows, when the window is compact.
    if (m_stripKey.endsWith(isCompact(this) ? QLatin1String("|wide") : QLatin1String("|compact")))
        refresh();
}

void SettingsScreen::refresh() {
    if (!m_app.me()) {
        // Without a profile the screen goes back to its starting state. The pointers are cleared
        // because replace() only schedules the deletion, and the keys so that the next profile
        // builds everything again.
        m_route = {};
        replace(m_viewSlot, m_view, nullptr);
        replace(m_stripSlot, m_strip, nullptr);
        replace(m_pickerSlot, m_picker, nullptr);
        m_view = nullptr;
        m_strip = nullptr;
        m_picker = nullptr;
        m_viewIdentity.clear();
        m_stripKey.clear();
        return;
    }
    const SettingsRoute next = SettingsRoute::resolve(m_tab, *m_app.me(), m_picked);
    const bool changed = next != m_route;
    // Stored before the rebuilds, since rebuildStrip(), rebuildPicker() and makeView() read the
    // route from the member.
    m_route = next;
    rebuildStrip();
    if (changed || (m_route.picker && !m_picker))
        rebuildPicker();
    // A view is kept as long as its tab and space are the same, so a profile refresh doesn't throw
    // away what is typed or loaded in it. Going from "dictionary|a" to "dictionary|b" makes a new
    // one.
    if (m_view && m_viewIdentity == m_route.identity())
        return;
    QWidget* view = makeView();
    replace(m_viewSlot, m_view, view);
    m_view = view;
    m_viewIdentity = m_route.identity();
    emit tabViewChanged();
}

// The strip's key joins the tabs, the selected tab and the form, as in
// "account,device|account|wide". If any part differs the strip is remade, which is also how the
// highlighted tab moves.
void SettingsScreen::rebuildStrip() {
    const bool compact = isCompact(this);
    QStringList keys;
    for (const SettingsTab& tab : m_route.tabs)
        keys.append(tab.key);
    const QString stripKey = keys.join(QLatin1Char(',')) + QLatin1Char('|') + m_route.key +
                             (compact ? QLatin1String("|compact") : QLatin1String("|wide"));
    if (m_strip && stripKey == m_stripKey)
        return;
    m_stripKey = stripKey;
    QPointer<AppModel> app(&m_app);
    QWidget* strip = nullptr;
    if (compact) {
        QList<SelectOption> options;
        for (const SettingsTab& tab : m_route.tabs)
            options.append({tab.key, tab.label});
        auto* select = new SelectField(options, m_route.key);
        select->setAccessibleName(QStringLiteral("Settings tab"));
        // Captures a guarded pointer to the app rather than the screen, as the choice is the app's
        // to carry out.
        connect(select, &SelectField::valueChanged, this, [app](const QVariant& key) {
            if (app)
                app->setPlace(Place::settings(key.toString()));
        });
        strip = new QWidget;
        auto* box = new QVBoxLayout(strip);
        box->setContentsMargins(0, 0, 0, Spacing::xl);
        box->addWidget(select);
    } else {
        strip = new QWidget;
        // The links are the settings' page tabs.
        setAccessibleRole(strip, QAccessible::PageTabList);
        strip->setAccessibleName(QStringLiteral("Settings"));
        auto* flow = new FlowLayout(Spacing::xs, std::nullopt, FlowAlignment::leading, strip);
        flow->setContentsMargins(0, 0, 0, Spacing::xxl);
        for (const SettingsTab& tab : m_route.tabs) {
            auto* link = new TabLink(tab.label, tab.key == m_route.key);
            // Copied for the handler: tab refers into m_route, which a later refresh() replaces
            // while the link can still be clicked.
            const QString key = tab.key;
            connect(link, &QAbstractButton::clicked, this, [app, key] {
                if (app)
                    app->setPlace(Place::settings(key));
            });
            flow->addWidget(link);
        }
    }
    replace(m_stripSlot, m_strip, strip);
    m_strip = strip;
}

// Clears the slot first, so a route without a picker leaves it empty and the pointer null.
void SettingsScreen::rebuildPicker() {
    replace(m_pickerSlot, m_picker, nullptr);
    m_picker = nullptr;
    if (!m_route.picker)
        return;
    QList<SelectOption> options;
    for (const Space& space : m_route.candidates)
        options.append({space.id, space.name});
    auto* picker = new SelectField(options, m_route.chosen.id);
    picker->setAccessibleName(QStringLiteral("Space"));
    picker->setFixedWidth(isCompact(this) ? 144 : 192);
    QPointer<SettingsScreen> self(this);
    // A pick leads through refresh() back to rebuildPicker(), which retires this select while its
    // signal is still being handled; the delayed deletion in replace() allows that.
    connect(picker, &SelectField::valueChanged, this, [self](const QVariant& id) {
        if (self)
            self->pick(id.toString());
    });
    replace(m_pickerSlot, nullptr, picker);
    m_picker = picker;
}

// Makes the view for the current route and leaves placing it to the caller. Tabs that work on a
// space get the chosen one at construction and are never moved to another, which is why the
// identity includes the space.
QWidget* SettingsScreen::makeView() {
    const QString& key = m_route.key;
    if (key == QLatin1String("account"))
        return new AccountTab(m_app);
    // The device tab shows the séance and the calendar watcher the app gives.
    if (key == QLatin1String("device") && m_device.seance && m_device.calendar) {
        return new DeviceTab(m_app, *m_device.seance, *m_device.calendar,
                             m_device.hotKeys ? *m_device.hotKeys : m_notRegistered);
    }
    if (key == QLatin1String("workspace"))
        return new WorkspaceTab(m_app, m_route.chosen);
    if (key == QLatin1String("nolvar"))
        return new NolvarTab(m_app, m_route.chosen);
    if (key == QLatin1String("dictionary"))
        return new DictionaryTab(m_app, m_route.chosen);
    if (key == QLatin1String("report"))
        return new ReportTab(m_app, m_route.chosen);
    if (key == QLatin1String("usage"))
        return new usage::UsageTab(m_route.chosen);
    if (key == QLatin1String("integrations"))
        return new IntegrationsTab(m_app, m_route.chosen);
    if (key == QLatin1String("calendars"))
        return new CalendarsTab(m_app);
    auto* later = new EmptyPage(labelOf(key));
    later->setMinimumHeight(240);
    return later;
}

} // namespace nolvar

#include "moc_SettingsScreen.cpp"
