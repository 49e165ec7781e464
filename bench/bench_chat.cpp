// The chat thread under load, offscreen: a 50 kB markdown answer (headings, lists, a table, bold) streamed
// in 2,000 pieces from an in-process stand-in, timing the main thread's work for each frame that drew the
// live answer; then a stored chat of 200 turns, timed from the pick to the thread laid out and painted;
// then Tab pressed through that chat, timed per press; then the same answer streamed again at the end of
// that chat; then an answer of several megabytes in tiny pieces, sent as fast as the stand-in can write,
// timing the longest the event loop was held.
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "client/API.h"
#include "client/JSON.h"
#include "client/TokenStore.h"
#include "design/Fonts.h"
#include "design/NolvarStyle.h"
#include "service/standin/StandIn.h"
#include "session/AppModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace nolvar;

namespace {

class MemoryStore final : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_return key == TokenStore::deviceTokenKey ? std::optional<QString>(QStringLiteral("tok-bench"))
                                                    : std::nullopt;
    }
    QCoro::Task<> save(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

QString longAnswer() {
    QString text;
    for (int section = 0; text.size() < 50000; ++section) {
        text +=
            QStringLiteral("## Part %1\n\nThe team **agreed** on the plan for part %1 and noted the risks "
                           "that came up in the review, with owners for each.\n\n")
                .arg(section);
        for (int i = 0; i < 4; ++i)
            text += QStringLiteral("- Item %1 of part %2 with **a bold word** and some more words\n")
                        .arg(i)
                        .arg(section);
        text += QStringLiteral("\n| Who | What | When |\n|---|---|---|\n| Ana | Pricing | Monday |\n"
                               "| Ben | Email | Tuesday |\n\n");
    }
    return text;
}

// The main thread's processor time in ms: unlike the clock, it leaves out the time other programs on a
// busy machine took from it.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Frames {
    std::vector<double> whole;   // all the main thread did for the frame
    std::vector<double> drawing; // the pass that drew it and the layout and paint that followed
};

// Runs the event loop until `done`. A frame is the main thread's work from the end of one frame that drew
// the live answer to the end of the next: the pieces read and parsed in between, the render, and every
// layout and paint it caused. The wait for the first piece is the request, not a frame.
template <typename Done> Frames framesUntil(ChatThread& thread, Done done) {
    Frames frames;
    QElapsedTimer limit;
    limit.start();
    double since = 0;
    bool first = true;
    while (!done() && limit.elapsed() < 120000) {
        const int before = thread.liveRenders();
        const double start = threadMs();
        // One pass, asleep until there is something to do: a spinning loop would count as the thread's work.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const bool drew = thread.liveRenders() != before;
        if (drew) {
            // Layout and paint the render asked for belong to its frame even if the pass left them.
            for (int flush = 0; flush < 3; ++flush) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            }
        }
        const double pass = threadMs() - start;
        since += pass;
        if (!drew)
            continue;
        if (!first) {
            frames.whole.push_back(since);
            frames.drawing.push_back(pass);
        }
        first = false;
        since = 0;
    }
    return frames;
}

// The longest the event loop went without running a 1 ms timer, over a whole span and from a mark on (the
// stretch that held the loop when the mark was set counts from the mark): on the clock, and in the main
// thread's processor time, which leaves out the waits for a processor that other threads (the stand-in's
// writer among them) and programs cause on a busy machine.
class LoopWatch {
public:
    struct Longest {
        double clock = 0;
        double processor = 0;
    };

    LoopWatch() {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
        m_clock.start();
        m_last = now();
        m_lastCpu = threadMs();
        m_tick.start();
    }
    void mark() {
        m_mark = now();
        m_markCpu = threadMs();
    }
    void note() {
        const double at = now();
        const double cpu = threadMs();
        keep(m_whole, at - m_last, cpu - m_lastCpu);
        if (m_mark >= 0)
            keep(m_after, at - std::max(m_last, m_mark), cpu - std::max(m_lastCpu, m_markCpu));
        m_last = at;
        m_lastCpu = cpu;
    }
    Longest whole() const { return m_whole; }
    Longest afterMark() const { return m_after; }

private:
    static void keep(Longest& longest, double clock, double processor) {
        longest.clock = std::max(longest.clock, clock);
        longest.processor = std::max(longest.processor, processor);
    }
    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    QTimer m_tick;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_lastCpu = 0;
    double m_mark = -1;
    double m_markCpu = 0;
    Longest m_whole;
    Longest m_after;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setApplicationName(QStringLiteral("nolvar-bench"));
    QApplication::setOrganizationName(QStringLiteral("nolvar-bench"));
    standin::StandIn service;
    qputenv("NOLVAR_ORIGIN", service.origin().toUtf8());
    QApplication qapp(argc, argv);
    API::setTokenStore(std::make_shared<MemoryStore>());
    registerFonts();
    // The app's own style: its overlay scroll bars paint differently from Qt's default ones.
    NolvarStyle::install();
    service.on("GET", "/api/home", standin::Reply::json(200, R"({"chips":[]})"));
    service.on("GET", "/api/limits", standin::Reply::json(200, R"({"rows":[]})"));
    service.on("GET", "/api/chats", standin::Reply::json(200, R"({"chats":[]})"));

    const QString answer = longAnswer();
    std::vector<std::string> events;
    const int pieces = 2000;
    const qsizetype step = (answer.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < answer.size(); at += step)
        events.push_back(JSON::object({{"d", answer.mid(at, step)}}).encoded().toStdString());
    events.push_back(JSON::object({{"done", true}, {"text", answer}, {"chat", JSON::object({{"id", "c1"}})}})
                         .encoded()
                         .toStdString());
    service.on("POST", "/api/ask", standin::Reply::events(events, 1));

    AppModel app;
    auto* screen = new ChatScreen(app, std::nullopt, {});
    screen->resize(1100, 800);
    screen->show();
    // Settled as a user finds it before asking: the composer's focus look eases in over its first 0.3 s.
    {
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    screen->conversation().send(QStringLiteral("Write the long summary"));
    Frames frames = framesUntil(*screen->thread(), [&] { return !screen->conversation().busy(); });
    // The value below which 99 in 100 frames stay, and the median.
    const auto spread = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        if (times.empty())
            return std::pair<double, double>(0, 0);
        return std::pair(times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))],
                         times[times.size() / 2]);
    };
    const auto [p99, p50] = spread(frames.whole);
    const auto [drawP99, drawP50] = spread(frames.drawing);
    std::printf("stream: %zu pieces, %zu frames drew the live answer after the first\n", events.size() - 1,
                frames.whole.size());
    std::printf("stream main thread's processor time per frame: median %.2f ms, p99 %.2f ms\n", p50, p99);
    std::printf("stream of which drawing (render, layout, paint): median %.2f ms, p99 %.2f ms\n", drawP50,
                drawP99);

    JSON msgs = JSON::array({});
    for (int i = 0; i < 200; ++i) {
        msgs.append(
            JSON::object({{"role", "u"}, {"text", QStringLiteral("Question %1 about the week").arg(i)}}));
        msgs.append(JSON::object(
            {{"role", "m"},
             {"text", QStringLiteral("Answer %1: the team **closed** the review.\n\n- One\n- Two\n\nDone.")
                          .arg(i)}}));
    }
    service.on(
        "GET", "/api/chats/:id",
        standin::Reply::json(200, JSON::object({{"chat", JSON::object({{"id", "long"}, {"msgs", msgs}})}})
                                      .encoded()
                                      .toStdString()));
    QElapsedTimer open;
    open.start();
    screen->setChatId(QStringLiteral("long"));
    while ((screen->conversation().messages().size() != 400 || screen->thread()->rows().isEmpty()) &&
           open.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double builtMs = double(open.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    screen->repaint();
    std::printf("open: rows built after %.1f ms\n", builtMs);
    const double openMs = double(open.nsecsElapsed()) / 1e6;

    // Tab through that chat with every older row grown in: the main thread's time for each press, from the
    // key to the events it posted handled.
    QScrollBar* bar = screen->thread()->scroller()->verticalScrollBar();
    QElapsedTimer growing;
    growing.start();
    while (screen->thread()->rows().size() < 400 && growing.elapsed() < 60000) {
        // A move near the top grows older rows in; the bar may already stand at the top.
        bar->setValue(bar->value() == 0 ? 1 : 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(screen);
    screen->thread()->composer()->messageField()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    std::vector<double> presses;
    for (int press = 0; press < 300; ++press) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !screen->isAncestorOf(focus))
            break;
        const double start = threadMs();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        if (QWidget* now = QApplication::focusWidget())
            QApplication::sendEvent(now, &up);
        QCoreApplication::processEvents();
        presses.push_back(threadMs() - start);
    }
    const auto [tabP99, tabP50] = spread(presses);
    const double tabLongest = presses.empty() ? 0 : *std::max_element(presses.begin(), presses.end());
    std::printf("tab through %zu rows: %zu presses, median %.2f ms, p99 %.2f ms, longest %.2f ms\n",
                size_t(screen->thread()->rows().size()), presses.size(), tabP50, tabP99, tabLongest);

    // The same answer again at the end of that chat: the rows above it must not make its frames dearer.
    service.on("POST", "/api/ask", standin::Reply::events(events, 1));
    screen->conversation().send(QStringLiteral("Write it again"));
    const Frames again = framesUntil(*screen->thread(), [&] { return !screen->conversation().busy(); });
    const auto [againP99, againP50] = spread(again.whole);
    std::printf("stream after the long chat, per frame: median %.2f ms, p99 %.2f ms\n", againP50, againP99);

    // Answers in tiny pieces, as fast as they can come: the loop must stay free while they are read, and
    // above all once the answer has ended. Several megabytes (the thread shows the first 200,000
    // characters, the rest is read and dropped), and an answer just under that bound that ends as soon as
    // it has come, so that its end finds most of it still to be drawn.
    const auto bigStream = [&](qsizetype characters) {
        QString big;
        while (big.size() < characters)
            big += answer;
        big.truncate(characters);
        std::vector<std::string> tiny;
        const qsizetype piece = 16;
        tiny.reserve(size_t(big.size() / piece + 2));
        for (qsizetype at = 0; at < big.size(); at += piece)
            tiny.push_back(JSON::object({{"d", big.mid(at, piece)}}).encoded().toStdString());
        // The end names the chat; the text is the streamed one (a line of megabytes is past the reader's
        // bound for one event).
        tiny.push_back(
            JSON::object({{"done", true}, {"chat", JSON::object({{"id", "c1"}})}}).encoded().toStdString());
        service.on("POST", "/api/ask", standin::Reply::events(tiny, 0));
        QElapsedTimer took;
        took.start();
        LoopWatch watch;
        bool ended = false;
        const QMetaObject::Connection end =
            QObject::connect(&screen->conversation(), &Conversation::busyChanged, [&] {
                if (!screen->conversation().busy() && !ended) {
                    ended = true;
                    watch.mark();
                }
            });
        screen->conversation().send(QStringLiteral("Write the longest summary"));
        while (!ended && took.elapsed() < 300000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double endedMs = double(took.nsecsElapsed()) / 1e6;
        // What the end left to do: layout, paint and anything queued, until the loop has been idle a while.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        watch.note();
        QObject::disconnect(end);
        std::printf(
            "stream of %zu pieces of %lld characters, %.2f MB of text, ended after %.0f ms; longest hold "
            "of the loop %.1f ms (%.1f ms of processor time), after the end %.1f ms (%.1f ms)\n",
            tiny.size() - 1, static_cast<long long>(piece), double(big.size()) / (1024 * 1024), endedMs,
            watch.whole().clock, watch.whole().processor, watch.afterMark().clock,
            watch.afterMark().processor);
        return watch.whole().processor;
    };
    const double bigHold = bigStream(4 * 1024 * 1024);
    const double boundHold = bigStream(190000);

    delete screen;
    std::printf("big_stream_longest_hold_ms: %.1f\n", bigHold);
    std::printf("bound_stream_longest_hold_ms: %.1f\n", boundHold);
    std::printf("stream_frame_p99_ms: %.2f\n", p99);
    std::printf("open_200_turns_ms: %.1f\n", openMs);
    std::printf("tab_press_median_ms: %.2f (goal under 5)\n", tabP50);
    return 0;
}
