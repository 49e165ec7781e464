// The chat thread under load, offscreen: a 50 kB markdown answer (headings, lists, a table, bold) streamed
// in 2,000 pieces from an in-process stand-in, timing the main thread's work for each frame that drew the
// live answer; then a stored chat of 200 turns, timed from the pick to the thread laid out and painted.
#include "ask/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "client/API.h"
#include "client/JSON.h"
#include "client/TokenStore.h"
#include "design/Fonts.h"
#include "service/StandIn.h"
#include "session/AppModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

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

// Runs the event loop until `done`, timing each pass that drew a new live answer.
template <typename Done> std::vector<double> framesUntil(ChatThread& thread, Done done) {
    std::vector<double> frames;
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 120000) {
        const int before = thread.liveRenders();
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = double(pass.nsecsElapsed()) / 1e6;
        if (thread.liveRenders() != before)
            frames.push_back(ms);
    }
    return frames;
}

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
    QCoreApplication::processEvents();

    screen->conversation().send(QStringLiteral("Write the long summary"));
    std::vector<double> frames =
        framesUntil(*screen->thread(), [&] { return !screen->conversation().busy(); });
    std::sort(frames.begin(), frames.end());
    const double p99 =
        frames.empty() ? 0 : frames[std::min(frames.size() - 1, size_t(double(frames.size()) * 0.99))];
    const double p50 = frames.empty() ? 0 : frames[frames.size() / 2];
    std::printf("stream: %zu pieces, %zu frames drew the live answer, median %.2f ms\n", events.size() - 1,
                frames.size(), p50);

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

    delete screen;
    std::printf("stream_frame_p99_ms: %.2f\n", p99);
    std::printf("open_200_turns_ms: %.1f\n", openMs);
    return 0;
}
