#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "RouteKit.h"
#include "Spaces.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <cmath>

// The usage of a space: the month so far, today, last month to the same day, 30 days by model and the uses.
// The figures are made up from the day, so a space's dashboard looks the same all day. A space can be set to
// one of a few kinds of month (usage_cases), which the stand-in answers in place of the usual one:
//   "spike"  one day far above the rest;
//   "empty"  nothing used yet;
//   "over"   today and the month above the free allowance;
//   "odd"    figures in the lenient forms the client must read (texts, a list held as text, a repeated day,
//            days out of the window, a model missing from the list, a negative and an unknown surface).
// A query "case=<name>" does the same for a single request.
namespace nolvar::service {

namespace {

const char* const usageSchema = R"(
CREATE TABLE IF NOT EXISTS usage_cases (
    space TEXT PRIMARY KEY,
    name TEXT NOT NULL
))";

struct ModelRow {
    const char* key;
    const char* label;
    int slot;
    double usdPerK; // dollars per thousand tokens
    double weight;  // share of the day's work
};

const ModelRow models[] = {
    {"claude-sonnet", "Sonnet", 1, 0.009, 0.46},
    {"claude-haiku", "Haiku", 2, 0.0012, 0.31},
    {"embed-small", "Embeddings", 3, 0.00002, 0.15},
    {"whisper", "Transcription", 4, 0.0, 0.08},
};

struct SurfaceRow {
    const char* key;
    double weight;
};

const SurfaceRow surfaces[] = {
    {"answer", 0.34}, {"summary", 0.21},    {"chat", 0.14},  {"index", 0.09},
    {"recall", 0.07}, {"search", 0.05},     {"title", 0.04}, {"brief", 0.03},
    {"cards", 0.015}, {"chat_title", 0.01}, {"report", 0.0}, {"level", 0.0},
};

// A steady wobble in [0, 1) from a number: the same day gives the same figures.
double wobble(double n) {
    const double s = std::sin(n * 12.9898) * 43758.5453;
    return s - std::floor(s);
}

double round2(double x) {
    return std::round(x * 10000) / 10000;
}

QJsonObject record(double tokensIn, double tokensOut, double calls, double usd) {
    return QJsonObject{{"tokens", tokensIn + tokensOut},
                       {"tokens_in", tokensIn},
                       {"tokens_out", tokensOut},
                       {"calls", calls},
                       {"usd", round2(usd)}};
}

QJsonObject usageOf(const std::string& kind) {
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const bool empty = kind == "empty";
    QJsonArray daily;
    double monthIn = 0, monthOut = 0, monthCalls = 0, monthUsd = 0, monthErrors = 0;
    QJsonObject modelTotals;
    double todayCalls = 0;
    for (int k = 29; k >= 0 && !empty; --k) {
        const QDate day = today.addDays(-k);
        const double seed = double(day.toJulianDay());
        // Quieter weekends, a little growth over the month, and one spike when asked.
        double scale =
            (day.dayOfWeek() >= 6 ? 0.35 : 1.0) * (0.8 + 0.4 * wobble(seed)) * (1.0 + (29 - k) * 0.01);
        if (kind == "spike" && k == 9)
            scale *= 14;
        if (k >= 27 && kind != "over" && wobble(seed + 7) < 0.2)
            scale = 0; // now and then a day off
        const double dayTokens = std::round(180000 * scale);
        QJsonObject dayModels;
        double dayIn = 0, dayOut = 0, dayCalls = 0, dayUsd = 0;
        for (const ModelRow& m : models) {
            const double tokens = std::round(dayTokens * m.weight * (0.85 + 0.3 * wobble(seed + m.slot)));
            if (tokens <= 0)
                continue;
            const double in = std::round(tokens * 0.82), out = tokens - in;
            const double calls = std::round(tokens / 2400) + 1;
            const double usd = tokens / 1000 * m.usdPerK;
            dayModels.insert(m.key, record(in, out, calls, usd));
            dayIn += in;
            dayOut += out;
            dayCalls += calls;
            dayUsd += usd;
            if (day.month() != today.month())
                continue;
            QJsonObject total = modelTotals.value(m.key).toObject();
            total["tokens_in"] = total.value("tokens_in").toDouble() + in;
            total["tokens_out"] = total.value("tokens_out").toDouble() + out;
            total["calls"] = total.value("calls").toDouble() + calls;
            total["usd"] = total.value("usd").toDouble() + usd;
            modelTotals.insert(m.key, total);
        }
        if (dayCalls <= 0)
            continue;
        QJsonObject entry = record(dayIn, dayOut, dayCalls, dayUsd);
        entry["day"] = day.toString(Qt::ISODate);
        entry["models"] = dayModels;
        daily.append(entry);
        if (day.month() == today.month()) {
            monthIn += dayIn;
            monthOut += dayOut;
            monthCalls += dayCalls;
            monthUsd += dayUsd;
            monthErrors += std::round(dayCalls * 0.004);
        }
        if (k == 0)
            todayCalls = dayCalls;
    }

    QJsonArray modelList;
    for (const ModelRow& m : models) {
        const QJsonObject t = modelTotals.value(m.key).toObject();
        if (empty)
            break;
        QJsonObject row = record(t.value("tokens_in").toDouble(), t.value("tokens_out").toDouble(),
                                 t.value("calls").toDouble(), t.value("usd").toDouble());
        row["model"] = m.key;
        row["label"] = m.label;
        row["slot"] = m.slot;
        row["errors"] = std::round(t.value("calls").toDouble() * 0.004);
        if (m.usdPerK == 0)
            row.remove("usd"); // served free
        modelList.append(row);
    }

    QJsonArray surfaceList;
    const double allTokens = monthIn + monthOut;
    for (const SurfaceRow& s : surfaces) {
        const double tokens = std::round(allTokens * s.weight);
        surfaceList.append(QJsonObject{{"surface", s.key},
                                       {"tokens", tokens},
                                       {"calls", std::round(monthCalls * s.weight)},
                                       {"usd", round2(monthUsd * s.weight)}});
    }

    const double freePerDay = 10000;
    const double neuronsPerCall = kind == "over" ? 420 : 9;
    QJsonObject usage{
        {"month", QJsonObject{{"usd", round2(monthUsd)},
                              {"tokens_in", monthIn},
                              {"tokens_out", monthOut},
                              {"calls", monthCalls},
                              {"errors", monthErrors},
                              {"neurons", std::round(monthCalls * neuronsPerCall)}}},
        {"today", QJsonObject{{"neurons", std::round(todayCalls * neuronsPerCall)},
                              {"calls", todayCalls},
                              {"errors", std::round(todayCalls * 0.004)}}},
        {"last", QJsonObject{{"usd", round2(monthUsd * 0.8)},
                             {"tokens", std::round((monthIn + monthOut) * 1.12)},
                             {"calls", std::round(monthCalls * 0.5)}}},
        {"daily", daily},
        {"models", modelList},
        {"surfaces", empty ? QJsonArray() : surfaceList},
        {"by", "model"},
        {"free_per_day", freePerDay},
    };
    if (kind != "odd")
        return usage;

    // The lenient forms.
    QJsonArray odd = daily;
    if (!odd.isEmpty()) {
        QJsonObject repeated = odd.last().toObject();
        repeated["calls"] = QString::number(repeated.value("calls").toDouble() + 1);
        repeated["models"] = QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{"beta-model", QJsonObject{{"tokens", 5000}, {"calls", 3}, {"usd", "0.02"}}},
                            {"alpha-model", QJsonObject{{"tokens", 4000}, {"calls", 2}}}})
                .toJson(QJsonDocument::Compact));
        odd.append(repeated);
    }
    odd.append(
        QJsonObject{{"day", today.addDays(-45).toString(Qt::ISODate)}, {"tokens", 999999}, {"calls", 9}});
    odd.append(
        QJsonObject{{"day", today.addDays(3).toString(Qt::ISODate)}, {"tokens", 999999}, {"calls", 9}});
    odd.append(QJsonObject{{"day", today.toString(Qt::ISODate) + "T08:00:00+02:00"}, {"tokens", 999999}});
    odd.append("not a day");
    usage["daily"] = QString::fromUtf8(QJsonDocument(odd).toJson(QJsonDocument::Compact));
    QJsonArray oddSurfaces = surfaceList;
    oddSurfaces.append(QJsonObject{{"surface", "refund"}, {"tokens", -5000}, {"calls", 1}, {"usd", -0.5}});
    oddSurfaces.append(QJsonObject{{"surface", "mystery"}, {"tokens", "12000"}, {"calls", true}});
    usage["surfaces"] = oddSurfaces;
    usage["by"] = "level";
    usage["free_per_day"] = "not a number";
    return usage;
}

} // namespace

bool addUsageRoutes(ServiceApp& app, std::string& error) {
    if (!app.database().exec(usageSchema)) {
        error = "Cannot set up the usage tables: " + app.database().lastError();
        return false;
    }
    app.server().Get("/api/usage", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        const auto space = spaceOf(app, request, account);
        const auto member = app.database().query(
            "SELECT role FROM members WHERE workspace = ? AND account = ?", {space, account});
        if (!member || member->empty())
            return ServiceApp::sendError(response, 404, "Not found");
        std::string kind = request.get_param_value("case");
        if (kind.empty()) {
            const auto rows = app.database().query("SELECT name FROM usage_cases WHERE space = ?", {space});
            if (rows && !rows->empty())
                kind = Database::text(rows->front()[0]);
        }
        ServiceApp::sendJson(response, 200, usageOf(kind));
    });
    return true;
}

} // namespace nolvar::service
