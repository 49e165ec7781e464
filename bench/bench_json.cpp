// Parsing and encoding a large reply with JSON and with QJsonDocument, and reading an event stream over
// loopback. The last two lines printed are the figures the project tracks.
#include "client/API.h"
#include "client/EventStream.h"
#include "client/JSON.h"
#include "client/TokenStore.h"
#include "service/standin/StandIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace nolvar;

namespace {

// A Brain list of about 10 MB: entries with text, numbers, flags and nested people and points.
QByteArray brainReply() {
    // The initialiser runs on the first call only, and later calls hand back the same bytes. Both
    // parsers, both encoders and the closing figures therefore work on one identical reply.
    static QByteArray cached = [] {
        // A fixed seed repeats the same reply in each run, so times can be compared between runs.
        // Adding, removing or reordering a draw below changes the values of everything drawn after
        // it.
        QRandomGenerator rng(42);
        JSONArray entries;
        const QString words[] = {"meeting", "budget", "roadmap", "déjà", "vu", "café", "launch", "customer",
                                 "research", "design", "hiring", "quarter", "notes", "💡", "decision"};
        int i = 0;
        QByteArray probe;
        while (true) {
            QString text;
            // Every 17th word ends a line: the breaks fall at w = 16, 33 and so on to 118, seven
            // in a text of 120 words.
            for (int w = 0; w < 120; ++w)
                text += words[rng.bounded(15)] + (w % 17 == 16 ? QStringLiteral(".\n") : QStringLiteral(" "));
            JSONArray people;
            for (int p = 0; p < 3; ++p)
                people.push_back(JSON::object({{"name", QString("Person %1").arg(rng.bounded(500))},
                                               {"email", QString("p%1@example.org").arg(rng.bounded(500))},
                                               {"speaking", rng.bounded(100) / 10.0}}));
            JSONArray points;
            for (int p = 0; p < 4; ++p)
                points.push_back(JSON::object({{"text", text.left(80)}, {"done", p % 2 == 0}, {"owner", nullptr}}));
            entries.push_back(JSON::object({{"id", QString("e-%1").arg(i)},
                                            {"title", QString("Entry %1 about %2").arg(i).arg(words[i % 15])},
                                            {"kind", "seance"},
                                            {"text", text},
                                            {"summary_state", "ready"},
                                            {"created_at", "2026-03-01T09:30:00.250Z"},
                                            {"duration", 1800 + i},
                                            {"score", rng.generateDouble()},
                                            {"archived", false},
                                            {"tags", JSON::fromStrings({"work", "q3", "team"})},
                                            {"people", JSON(people)},
                                            {"points", JSON(points)}}));
            ++i;
            // Encoding the whole list just to learn its size is slow, so it is done once per 200
            // entries. The reply thus ends on a multiple of 200 entries and passes 10 MiB by less
            // than one such batch.
            if (i % 200 == 0) {
                probe = JSON::object({{"entries", JSON(entries)}}).encoded();
                if (probe.size() >= 10 * 1024 * 1024)
                    break;
            }
        }
        return probe;
    }();
    return cached;
}

void BM_JSONParse(benchmark::State& state) {
    const QByteArray doc = brainReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(JSON::parse(doc));
    // Passes times bytes gives the throughput: 50 passes over 10 MB count as 500 MB.
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
}

void BM_QJsonDocumentParse(benchmark::State& state) {
    const QByteArray doc = brainReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(doc));
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
}

void BM_JSONEncode(benchmark::State& state) {
    // Parsed before the loop, so that only the encoding is timed.
    const JSON value = JSON::parse(brainReply());
    for (auto _ : state)
        benchmark::DoNotOptimize(value.encoded());
}

void BM_QJsonDocumentEncode(benchmark::State& state) {
    const QJsonDocument value = QJsonDocument::fromJson(brainReply());
    for (auto _ : state)
        benchmark::DoNotOptimize(value.toJson(QJsonDocument::Compact));
}

BENCHMARK(BM_JSONParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QJsonDocumentParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QJsonDocumentEncode)->Unit(benchmark::kMillisecond);

// Returns the shortest of the rounds, since other work on the machine can only lengthen one. The
// time includes destroying whatever `f` creates.
template <typename F>
double bestSeconds(F f, int rounds = 7) {
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// Answers each read with no token and drops what is saved, so the stream benchmark depends on no
// stored credentials.
class NoToken final : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> save(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// Reads `count` "data:" lines written `perChunk` lines to a chunk of the reply.
double streamEventsPerSecond(int count, int perChunk) {
    standin::StandIn service;
    standin::Reply reply;
    reply.contentType = "text/event-stream";
    std::string chunk;
    for (int i = 0; i < count; ++i) {
        chunk += "data: {\"d\":\"word " + std::to_string(i) + " \"}\n";
        // The second condition sends off a last, partly filled chunk: 250 lines at 100 per chunk
        // give chunks of 100, 100 and 50.
        if ((i + 1) % perChunk == 0 || i + 1 == count) {
            reply.chunks.push_back(chunk);
            chunk.clear();
        }
    }
    service.on("POST", "/api/ask", reply);
    // The origin is known only once the service exists, and it must be set before the coroutine
    // below makes its API.
    qputenv("NOLVAR_ORIGIN", service.origin().toUtf8());
    API::setTokenStore(std::make_shared<NoToken>());

    int received = 0;
    bool done = false;
    QElapsedTimer timer;
    // Started before the request, so the rate also bears the cost of connecting and of waiting for
    // the first event.
    timer.start();
    // The counters come in as parameters because a coroutine keeps copies of those in its own
    // frame. Captures would live in the lambda object, a temporary gone at the end of this
    // statement, while the coroutine still runs.
    auto reader = [](int* n, bool* finished) -> QCoro::Task<> {
        auto stream = API().stream("/api/ask", JSON::object({{"q", "bench"}}));
        while (auto event = co_await stream->next())
            ++*n;
        *finished = true;
    }(&received, &done);
    // The coroutine resumes from this thread's event loop, so blocking here without handling
    // events would leave `done` false forever.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A short delivery is reported but does not stop the run; the rate then counts only the events
    // that arrived.
    if (received != count)
        std::fprintf(stderr, "stream delivered %d of %d events\n", received, count);
    return received / seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the cached reply now, before anything is timed.
    const QByteArray doc = brainReply();
    std::printf("reply size: %lld bytes\n", static_cast<long long>(doc.size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double ours = bestSeconds([&] { benchmark::DoNotOptimize(JSON::parse(doc)); });
    const double theirs = bestSeconds([&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(doc)); });
    const double perEventChunks = streamEventsPerSecond(10000, 1);
    // Printed ahead of the second stream run to keep the two tracked figures last.
    std::printf("stream_events_per_second_one_chunk_each: %.0f\n", perEventChunks);
    const double eps = streamEventsPerSecond(10000, 100);
    // Above 1 means JSON parses faster: 200 ms for QJsonDocument against 100 ms prints 2.00.
    std::printf("json_parse_vs_qjsondocument: %.2f\n", theirs / ours);
    std::printf("stream_events_per_second: %.0f\n", eps);
    return 0;
}
