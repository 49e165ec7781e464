// The Brain list with 10,000 entries, offscreen: from the reply's bytes to the first painted list (the
// reply read, every entry made a Memory, cut into day sections, laid out and drawn), the frame time of
// scrolling the whole list a page at a time, and the resident memory the list adds to an empty one. Each
// measure is taken several times; the last three lines are the medians (and the 99th percentile of all
// scroll frames); the memory is the first run's.

#include "brain/Memory.h"
#include "brain/model/BrainModel.h"
#include "brain/screens/BrainList.h"
#include "design/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using namespace nolvar;

// The main thread's processor time: on a loaded machine wall time also counts the waits for a processor.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double residentMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// A realistic reply: titles, one- and two-line summaries, labels, projects, sources, days in runs.
QByteArray reply(int count) {
    static const QStringList words = {"launch",  "plan",    "budget",   "review", "hiring",
                                      "roadmap", "design",  "customer", "weekly", "sync",
                                      "offsite", "pricing", "search",   "mobile"};
    QJsonArray memories;
    const QDate start(2026, 12, 1);
    for (int i = 0; i < count; ++i) {
        const QString a = words[i % words.size()];
        const QString b = words[(i * 7 + 3) % words.size()];
        QString summary = QStringLiteral("We went over the %1 and the %2, agreed on the next steps and who "
                                         "takes them, and left the open questions for next week.")
                              .arg(a, b);
        if (i % 3 == 0)
            summary = QStringLiteral("A short note on the %1.").arg(a);
        QJsonObject m{{"id", QStringLiteral("m-%1").arg(i)},
                      {"workspace_id", "personal-local"},
                      {"kind", i % 4 == 0 ? "note" : "seance"},
                      {"title", QStringLiteral("%1 %2 meeting %3").arg(a, b).arg(i)},
                      {"meeting_date", start.addDays(-(i / 6)).toString(Qt::ISODate)},
                      {"summary", i % 11 == 0 ? QString() : summary},
                      {"summary_state", "ready"},
                      {"labels", QJsonArray{a, b}},
                      {"created_at", start.addDays(-(i / 6)).startOfDay(Qt::UTC).toString(Qt::ISODate)}};
        if (i % 5 == 0)
            m["project"] = QStringLiteral("Project %1").arg(i % 17);
        if (i % 9 == 0) {
            m["source"] = "slack";
            m["source_place"] = "#general";
        }
        memories.append(m);
    }
    return QJsonDocument(QJsonObject{{"memories", memories}}).toJson(QJsonDocument::Compact);
}

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    registerFonts();
    const int count = 10000;
    const int runs = 5;
    // Only the first paints (for a profiler): no scrolling.
    const bool firstOnly = QCoreApplication::arguments().contains(QStringLiteral("--first-paint"));
    const QByteArray bytes = reply(count);
    std::printf("reply_bytes: %lld\n", static_cast<long long>(bytes.size()));

    // What a frame costs with nothing to draw: the window's own painting and flush.
    {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(1000, 800);
        area.setWidget(new BrainList);
        area.show();
        QCoreApplication::processEvents();
        std::vector<double> bare;
        for (int i = 0; i < 200; ++i) {
            QElapsedTimer frame;
            frame.start();
            area.viewport()->repaint();
            bare.push_back(frame.nsecsElapsed() / 1e6);
        }
        std::sort(bare.begin(), bare.end());
        std::printf("empty_frame_median_ms: %.2f, p99 %.2f\n", bare[bare.size() / 2],
                    bare[bare.size() * 99 / 100]);
    }

    std::vector<double> firstPaint;
    std::vector<double> firstPaintCpu;
    std::vector<double> frames;
    std::vector<double> cpuFrames;
    std::vector<double> memory;
    for (int run = 0; run < runs; ++run) {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(1000, 800);
        auto* list = new BrainList;
        area.setWidget(list);
        area.show();
        QCoreApplication::processEvents();
        const double emptyMB = residentMB();

        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadMs();
        QList<Memory> rows;
        const JSONArray elements = BrainModel::readMembers(JSON::parse(bytes), QStringLiteral("memories"));
        rows.reserve(qsizetype(elements.size()));
        const double parsed = clock.nsecsElapsed() / 1e6;
        for (const JSON& element : elements)
            rows.append(Memory::from(element));
        const double read = clock.nsecsElapsed() / 1e6;
        list->setSections(BrainModel::sections(rows, QString()), {});
        const double set = clock.nsecsElapsed() / 1e6;
        rows.clear();
        QCoreApplication::processEvents();
        const double laid = clock.nsecsElapsed() / 1e6;
        area.viewport()->repaint();
        std::printf("  parse %.1f, entries %.1f, sections and layout %.1f, events %.1f, paint %.1f ms\n",
                    parsed, read - parsed, set - read, laid - set, clock.nsecsElapsed() / 1e6 - laid);
        firstPaint.push_back(clock.nsecsElapsed() / 1e6);
        firstPaintCpu.push_back(threadMs() - cpuStart);
        if (list->paintedRows() == 0)
            std::fprintf(stderr, "the list drew nothing\n");
        // Later runs reuse what the allocator kept from the first; only the first tells the list's cost.
        if (run == 0)
            memory.push_back(residentMB() - emptyMB);

        QScrollBar* bar = area.verticalScrollBar();
        for (int y = 0; !firstOnly && y <= bar->maximum(); y += area.viewport()->height()) {
            QElapsedTimer frame;
            frame.start();
            const double cpu = threadMs();
            bar->setValue(y);
            const double moved = frame.nsecsElapsed() / 1e6;
            area.viewport()->repaint();
            frames.push_back(frame.nsecsElapsed() / 1e6);
            cpuFrames.push_back(threadMs() - cpu);
            if (run == 0 && y < 5 * area.viewport()->height())
                std::printf("  frame: scroll %.2f ms, paint %.2f ms, %d rows\n", moved, frames.back() - moved,
                            list->paintedRows());
        }
        std::printf("run %d: first paint %.1f ms, %zu frames, list height %d\n", run, firstPaint.back(),
                    frames.size(), list->height());
    }
    std::printf("first_paint_10k_cpu_ms: %.1f\n", median(firstPaintCpu));
    if (frames.empty()) {
        std::printf("first_paint_10k_ms: %.1f\n", median(firstPaint));
        return 0;
    }
    std::sort(frames.begin(), frames.end());
    std::sort(cpuFrames.begin(), cpuFrames.end());
    std::printf("scroll_frame_cpu_median_ms: %.2f, p99 %.2f\n", cpuFrames[cpuFrames.size() / 2],
                cpuFrames[std::min(cpuFrames.size() - 1, size_t(cpuFrames.size() * 0.99))]);
    const double p99 = frames[std::min(frames.size() - 1, size_t(frames.size() * 0.99))];
    std::printf("scroll_frame_median_ms: %.2f, p90 %.2f, p95 %.2f\n", frames[frames.size() / 2],
                frames[frames.size() * 90 / 100], frames[frames.size() * 95 / 100]);
    std::printf("first_paint_10k_ms: %.1f\n", median(firstPaint));
    std::printf("scroll_frame_p99_ms: %.2f\n", p99);
    std::printf("rss_10k_mb: %.1f\n", median(memory));
    return 0;
}
