#include "app/AppEngines.h"

#include "app/AppScreens.h"
#include "keep/PageConsent.h"
#include "keep/QuickAsk.h"
#include "keep/ScreenKeep.h"
#include "platform/x11/HotKey.h"
#include "seance/Calendrier.h"
#include "seance/SeanceSessionPort.h"
#include "seance/screens/ApartQuestion.h"
#include "seance/screens/NotchController.h"
#include "session/AppModel.h"
#include "settings/HotKeyStatus.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/RootView.h"

#include <QCoreApplication>

namespace nolvar {

namespace {

// The device tab's view of the quick-ask hot key.
class QuickAskStatus final : public HotKeyStatus {
public:
    explicit QuickAskStatus(QuickAsk& quick) : m_quick(quick) {
        connect(&m_quick, &QuickAsk::shortcutWorksChanged, this, &HotKeyStatus::stateChanged);
    }
    State state() const override {
        const HotKey* key = m_quick.hotKey();
        if (key && key->registered())
            return State::works;
        if (key && key->refusal() == HotKey::Refusal::taken)
            return State::taken;
        return State::notRegistered;
    }
    void show() override { m_quick.show(); }

private:
    QuickAsk& m_quick;
};

// The séance reads meetings from the same calendar as the app model.
Seance::Dependencies withCalendar(Seance::Dependencies seance, const AppEngines::Parts& parts) {
    if (!seance.calendar)
        seance.calendar = parts.calendarPort ? parts.calendarPort
                          : parts.calendar   ? static_cast<CalendarPort*>(parts.calendar)
                                             : &Calendrier::shared();
    return seance;
}

} // namespace

AppEngines::AppEngines() : AppEngines(Parts()) {}

AppEngines::AppEngines(Parts parts)
    : m_seance(std::make_unique<Seance>(withCalendar(std::move(parts.seance), parts))),
      m_seancePort(std::make_unique<SeanceSessionPort>(*m_seance)), m_calendar(parts.calendar),
      m_calendarPort(parts.calendarPort), m_quickAsk(std::make_unique<QuickAsk>(std::move(parts.dictation))),
      m_screenKeep(std::make_unique<ScreenKeep>(*m_quickAsk)),
      m_notch(std::make_unique<NotchController>(*m_seance, Scheduler::system())),
      m_hotKeys(std::make_unique<QuickAskStatus>(*m_quickAsk)) {
    // However the app quits (Ctrl+Q, the tray's Quit, the session's end), the séance's last lines and notes
    // are written before it goes.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_seance.get(), &Seance::saveAtQuit);
}

AppEngines::~AppEngines() = default;

Calendrier& AppEngines::calendar() {
    // This computer's watcher reads the chosen calendars when it is made, so not before it is needed.
    return m_calendar ? *m_calendar : Calendrier::shared();
}

std::unique_ptr<PlaceScreens> AppEngines::screens() {
    return std::make_unique<AppScreens>(*this);
}

void AppEngines::install(NolvarApp& app) {
    app.model().setSeancePort(m_seancePort.get());
    app.model().setCalendarPort(m_calendarPort ? m_calendarPort : &calendar());
    app.hooks().stopSeance = [seance = m_seance.get()] {
        auto stopping = seance->stop();
        (void)stopping;
    };
    // The tray's "Quick ask" and the widgets' ask link open the panel once it has started.
    app.hooks().showQuickAsk = [quick = m_quickAsk.get(), &app] {
        if (quick->app())
            quick->show();
        else
            app.openMain();
    };
    app.hooks().keep = [keep = m_screenKeep.get()] { keep->keep(); };
    // The window may go before the engines: the question then has nowhere to show.
    m_apartQuestion = std::make_unique<ApartQuestion>(
        *m_seance, [window = QPointer<MainWindow>(&app.window())]() -> QWidget* {
            return window ? window->root() : nullptr;
        });
}

void AppEngines::start(NolvarApp& app) {
    m_notch->setReturn(&app.model(), [&app] { app.openMain(); });
    m_notch->start();
    m_quickAsk->start(app.model(), [&app] { app.openMain(); });
    m_screenKeep->follow();
    // The question before reading browser pages shows in the main window, brought forward.
    m_screenKeep->consent().setWindow([&app]() -> QWidget* {
        app.openMain();
        return app.window().root();
    });
}

} // namespace nolvar
