#pragma once

#include "ask/voice/Dictation.h"
#include "seance/Seance.h"

#include <memory>

namespace nolvar {

class ApartQuestion;
class Calendrier;
class CalendarPort;
class HotKeyStatus;
class NolvarApp;
class NotchController;
class PlaceScreens;
class QuickAsk;
class ScreenKeep;
class SeanceSessionPort;

// What lives beside the main window for as long as the app runs: the séance, the quick-ask panel with its
// hot key, the screen keep and the séance's pill. main() makes one and hands it to the app; display tests
// make theirs the same way, one per test. It must outlive the app it is installed in.
class AppEngines {
public:
    struct Parts {
        // Its calendar, when none is set, is the one the app model gets (calendarPort).
        Seance::Dependencies seance;
        // The quick-ask dictation.
        Dictation::Dependencies dictation;
        // The calendar watcher the device tab shows; this computer's (made on first use) when none.
        Calendrier* calendar = nullptr;
        // What install() gives the app model of the calendar; the watcher when none.
        CalendarPort* calendarPort = nullptr;
    };

    AppEngines();
    explicit AppEngines(Parts parts);
    ~AppEngines();
    AppEngines(const AppEngines&) = delete;
    AppEngines& operator=(const AppEngines&) = delete;

    Seance& seance() { return *m_seance; }
    SeanceSessionPort& seancePort() { return *m_seancePort; }
    QuickAsk& quickAsk() { return *m_quickAsk; }
    ScreenKeep& screenKeep() { return *m_screenKeep; }
    NotchController& notch() { return *m_notch; }
    Calendrier& calendar();
    // The device tab's view of the quick-ask hot key.
    HotKeyStatus& hotKeys() { return *m_hotKeys; }
    // The question about séances kept apart; none until install().
    ApartQuestion* apartQuestion() const { return m_apartQuestion.get(); }

    // The screens of the app's places, over these engines; the app takes them when it is made, before its
    // window.
    std::unique_ptr<PlaceScreens> screens();
    // Hands the engines to the app: its model's séance and calendar ports, the tray's stop of the séance,
    // its quick ask and its keep; and asks in its main window about séances kept apart.
    void install(NolvarApp& app);
    // Starts what works outside the main window: the pill, the quick-ask and screen-keep hot keys, and the
    // question before reading browser pages, asked in the main window.
    void start(NolvarApp& app);

private:
    std::unique_ptr<Seance> m_seance;
    std::unique_ptr<SeanceSessionPort> m_seancePort;
    Calendrier* m_calendar;
    CalendarPort* m_calendarPort;
    std::unique_ptr<QuickAsk> m_quickAsk;
    std::unique_ptr<ScreenKeep> m_screenKeep;
    std::unique_ptr<NotchController> m_notch;
    std::unique_ptr<HotKeyStatus> m_hotKeys;
    std::unique_ptr<ApartQuestion> m_apartQuestion;
};

} // namespace nolvar
