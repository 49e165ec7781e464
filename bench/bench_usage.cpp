// The usage tab offscreen with a month of 30 days by 12 models and 14 surfaces. It prints:
//   first_paint_ms          the reply handed to the tab until the whole dashboard is built, laid out and
//                           painted (median of runs);
//   frame_p99_ms            the 99th percentile of the main thread's time per frame over measure changes
//                           (every frame of their 0.15 s easing) and pointer sweeps across the days chart
//                           and the models ring: the event handled and the window repainted;
//   constellation_ms        the mean time to draw one frame of the glowing tile's dot cloud while shown;
//   constellation_hidden_ms the dot cloud's drawing time over one second while the tab is hidden (0 when it
//                           stays still).
// Times are the main thread's processor time, so a loaded machine's waits for a processor do not count.

#include "design/Fonts.h"
#include "usage/DaysChart.h"
#include "usage/MeasurePicker.h"
#include "usage/ModelsRing.h"
#include "usage/TileConstellation.h"
#include "usage/UsageTab.h"
#include "usage/UsesMap.h"
#include "usage/UsesTile.h"
#include "usage/model/UsageModel.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using namespace nolvar;
using namespace nolvar::usage;

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

const char* const surfaceKeys[] = {"answer", "app",     "chat",   "summary",    "index", "recall", "search",
                                   "cards",  "general", "report", "chat_title", "brief", "level",  "title"};

JSON month() {
    JSONArray models;
    JSONArray daily;
    const QDate today = QDateTime::currentDateTimeUtc().date();
    for (int m = 0; m < 12; ++m)
        models.push_back(JSON::object({{"model", QStringLiteral("model-%1").arg(m)},
                                       {"label", QStringLiteral("Model %1").arg(m)},
                                       {"slot", m % 7},
                                       {"usd", 3.0 * (12 - m)},
                                       {"tokens", 40000.0 * (12 - m)},
                                       {"tokens_in", 30000.0 * (12 - m)},
                                       {"tokens_out", 10000.0 * (12 - m)},
                                       {"calls", 200 * (12 - m)},
                                       {"errors", m % 3}}));
    for (int d = 0; d < 30; ++d) {
        JSONObject dayModels;
        double tokens = 0;
        for (int m = 0; m < 12; ++m) {
            const double t = 1000.0 * (12 - m) * (1 + (d * 7 + m) % 5);
            tokens += t;
            dayModels.insert(QStringLiteral("model-%1").arg(m),
                             JSON::object({{"tokens", t}, {"calls", t / 900}, {"usd", t / 50000}}));
        }
        daily.push_back(JSON::object({{"day", today.addDays(d - 29).toString(Qt::ISODate)},
                                      {"tokens", tokens},
                                      {"calls", tokens / 900},
                                      {"usd", tokens / 50000},
                                      {"models", JSON(std::move(dayModels))}}));
    }
    JSONArray surfaces;
    for (int s = 0; s < 14; ++s)
        surfaces.push_back(JSON::object({{"surface", surfaceKeys[s]},
                                         {"tokens", 5000.0 * std::pow(1.6, 14 - s)},
                                         {"calls", 20 * (14 - s)},
                                         {"usd", 0.1 * (14 - s)}}));
    return JSON::object(
        {{"month",
          JSON::object(
              {{"usd", 120}, {"tokens_in", 2e6}, {"tokens_out", 6e5}, {"calls", 9000}, {"neurons", 90000}})},
         {"today", JSON::object({{"neurons", 4000}, {"calls", 300}})},
         {"last", JSON::object({{"usd", 100}, {"tokens", 2e6}, {"calls", 8000}})},
         {"daily", JSON(std::move(daily))},
         {"models", JSON(std::move(models))},
         {"surfaces", JSON(std::move(surfaces))}});
}

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

void move(QWidget* widget, const QPointF& at) {
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    registerFonts();
    const JSON reply = month();
    const int runs = 7;

    std::vector<double> firstPaint;
    std::vector<double> frames;
    std::vector<double> changeFrames, easingFrames, daySweep, ringSweep;
    double constellationMs = 0;
    double hiddenMs = 0;
    for (int run = 0; run < runs; ++run) {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(1100, 900);
        auto* tab = new UsageTab(Space{}, true);
        area.setWidget(tab);
        area.show();
        QCoreApplication::processEvents();

        const double start = threadMs();
        tab->model().setReply(reply);
        QCoreApplication::processEvents();
        area.viewport()->repaint();
        firstPaint.push_back(threadMs() - start);
        if (run < runs - 1)
            continue;

        // The parts rise into place and the charts grow in first; the frames below are those that follow.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 700)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        // Measure changes: every frame of the easing.
        const auto frame = [&](const std::function<void()>& step) {
            const double before = threadMs();
            step();
            // The animations' ticks, then the paint of what they marked dirty.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            frames.push_back(threadMs() - before);
        };
        for (int round = 0; round < 3; ++round)
            for (Measure measure : {Measure::calls, Measure::usd, Measure::tokens}) {
                frame([&] { tab->pick(measure); });
                changeFrames.push_back(frames.back());
                // One frame per display refresh until the easing is over.
                QElapsedTimer easing;
                easing.start();
                while (easing.elapsed() < 200) {
                    QThread::msleep(16);
                    frame([] {});
                    easingFrames.push_back(frames.back());
                }
            }
        // Pointer sweeps across the days chart and around the ring.
        DaysChart* chart = tab->daysChart();
        for (int x = 0; x < int(chart->plotWidth()); x += 3) {
            frame([&] { move(chart, QPointF(x, 80)); });
            daySweep.push_back(frames.back());
        }
        move(chart, QPointF(-10, -10));
        RingFace* face = tab->modelsRing()->face();
        area.ensureWidgetVisible(face, 0, 100);
        QCoreApplication::processEvents();
        for (int step = 0; step < 360; step += 2) {
            const double a = step * 3.14159265358979 / 180;
            frame([&] {
                move(face, QPointF(face->width() / 2 + 76.8 * std::sin(a), 96 - 76.8 * std::cos(a)));
            });
            ringSweep.push_back(frames.back());
        }

        // The glowing tile: shown, then hidden.
        area.ensureWidgetVisible(tab->usesMap(), 0, 100);
        UsesTile* summary = tab->usesMap()->tile(QStringLiteral("summary"));
        if (!summary) {
            std::printf("no summary tile\n");
            return 1;
        }
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(summary, &enter);
        TileConstellation* cloud = summary->constellation();
        if (!cloud) {
            std::printf("no constellation\n");
            return 1;
        }
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        constellationMs = cloud->frames() > 0 ? cloud->drawNanos() / 1e6 / double(cloud->frames()) : -1;
        std::printf("  constellation frames in 1 s: %lld\n", static_cast<long long>(cloud->frames()));
        const qint64 before = cloud->drawNanos();
        area.hide();
        QElapsedTimer hidden;
        hidden.start();
        while (hidden.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        hiddenMs = (cloud->drawNanos() - before) / 1e6;
    }

    std::printf("first_paint_ms: %.2f\n", median(firstPaint));
    std::printf("frame_p99_ms: %.2f\n", percentile(frames, 0.99));
    std::printf("  frames %zu, median %.2f ms, measure changes %.2f, easing %.2f, days sweep %.2f, ring "
                "sweep %.2f (p99)\n",
                frames.size(), median(frames), percentile(changeFrames, 0.99), percentile(easingFrames, 0.99),
                percentile(daySweep, 0.99), percentile(ringSweep, 0.99));
    std::printf("constellation_ms: %.3f\n", constellationMs);
    std::printf("constellation_hidden_ms: %.3f\n", hiddenMs);
    return 0;
}
