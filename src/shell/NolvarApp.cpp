#include "shell/NolvarApp.h"

#include "client/CallbackLink.h"
#include "design/HeldInput.h"
#include "design/NolvarStyle.h"
#include "platform/BrowserOpener.h"
#include "platform/QuitOnSignals.h"
#include "session/AppModel.h"
#include "shell/AppLinks.h"
#include "shell/AppPictures.h"
#include "shell/LinkInbox.h"
#include "shell/MainWindow.h"
#include "shell/PlaceScreens.h"
#include "shell/TrayMenu.h"

#include <QApplication>
#include <QPointer>

#include <utility>

namespace nolvar {

NolvarApp::NolvarApp(std::shared_ptr<Scheduler> toastClock, std::unique_ptr<PlaceScreens> screens,
                     QObject* parent)
    : QObject(parent), m_model(std::make_unique<AppModel>(std::move(toastClock))),
      m_screens(screens ? std::move(screens) : std::make_unique<PlaceScreens>()) {
    m_model->setPageOpener(&BrowserOpener::open);
    installAppPictures();
    NolvarStyle::install();
    m_window = std::make_unique<MainWindow>(*m_model, *m_screens);
    m_tray = std::make_unique<TrayMenu>(*m_model, m_hooks, [this] { openMain(); });
    m_tray->setQuit([this] { m_window->quit(); });
    // Every change of place waits while the window holds the user's input, and happens once it is let go.
    m_model->setInputHold({[this] { return m_window && m_window->holdsDialogChanges(); },
                           [this] {
                               if (m_window)
                                   m_window->showHeldInput();
                           },
                           [this] {
                               if (m_window)
                                   HeldInput::shared().leaveIn(m_window->root());
                           }});
    connect(m_window.get(), &MainWindow::dialogsChanged, m_model.get(), &AppModel::inputHoldChanged);
    connect(&HeldInput::shared(), &HeldInput::changed, m_model.get(), &AppModel::inputHoldChanged);
    // Until quick ask arrives, asking opens the main window, as the panel does before it has started.
    m_hooks.showQuickAsk = [this] { openMain(); };
    connect(m_window.get(), &MainWindow::contentShown, this, &NolvarApp::startUp);
    m_tray->showInTray();
    // What quitting saves is saved within its bound; nothing is asked.
    m_sessionEnd = std::make_unique<QuitOnSignals>([this] { m_model->endSession(); });
}

NolvarApp::~NolvarApp() {
    // The window's fields going with it let go of nothing that would still move the place.
    m_sessionEnd.reset();
    disconnect(&HeldInput::shared(), nullptr, m_model.get(), nullptr);
    m_model->setInputHold({});
    LinkInbox::shared().reset();
    m_tray.reset();
    m_window.reset();
}

void NolvarApp::openMain(const DesktopActivation& activation) {
    m_window->open(activation);
}

void NolvarApp::receiveLink(const QString& link, const DesktopActivation& activation) {
    if (isCallbackLink(link) && m_model->sheet().deliver(link)) {
        // The flow ends in the window, which the browser covers.
        openMain(activation);
        return;
    }
    if (!activation.isEmpty())
        m_linkActivation = activation;
    LinkInbox::shared().deliverURL(link);
}

void NolvarApp::receiveTap(const QString& action, const QVariantMap& userInfo) {
    // Handled at once when the start-up has run; else it waits and the window's start-up replays it.
    LinkInbox::shared().deliverTap(action, userInfo);
    openMain();
}

void NolvarApp::routeLink(const QString& link) {
    QPointer<NolvarApp> self(this);
    handleAppLink(link, *m_model, m_hooks.showQuickAsk, [self] {
        if (self)
            self->openMain(std::exchange(self->m_linkActivation, {}));
    });
}

void NolvarApp::startUp() {
    QPointer<AppModel> model(m_model.get());
    LinkInbox& inbox = LinkInbox::shared();
    inbox.installTapHandler([model](const QString& action, const QVariantMap& userInfo) {
        if (model)
            model->handleNotification(action, userInfo);
    });
    if (const std::optional<LinkInbox::Tap> tap = inbox.takePendingTap())
        m_model->handleNotification(tap->action, tap->userInfo);
    QPointer<NolvarApp> self(this);
    auto route = [self](const QString& link) {
        if (self)
            self->routeLink(link);
    };
    inbox.installURLHandler(route);
    for (const QString& link : inbox.takePendingURLs())
        route(link);
    [](QPointer<NolvarApp> self) -> QCoro::Task<> {
        co_await self->m_model->boot();
        if (!self)
            co_return;
        ++self->m_boots;
        emit self->bootFinished();
    }(self);
}

} // namespace nolvar

#include "moc_NolvarApp.cpp"
