/*
 * Drives the picker of entries against a scripted service and checks both the requests it sends
 * and the rows it shows. The script answers by the search text, including replies of an unusual
 * shape, a slow one and a failed one. The steps share one picker and one request log, so their
 * order matters.
 */
#include "ask/composer/AboutPicker.h"
#include "support/ServiceFixture.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class AboutPickerTest : public ServiceFixture {};

TEST_F(AboutPickerTest, searchesAndPicks) {
    service.on("GET", "/api/brain", [](const standin::Recorded& r) {
        const QString q = QUrlQuery(QString::fromStdString(r.query)).queryItemValue("q");
        // Here the list arrives as a string that itself holds JSON, and the picker must still read
        // a row from it.
        if (q == "sync")
            return standin::Reply::json(
                200, R"({"memories":"[{\"id\":\"m1\",\"title\":\"Weekly sync\",\"kind\":\"note\"}]"})");
        // An object in place of the list yields no rows, which the test sees as nothing found.
        if (q == "obj")
            return standin::Reply::json(200, R"({"memories":{"id":"x"}})");
        // Neither entry has a usable title, and the second is a bare number. Both become
        // "Untitled" rows, and the number's row gives an empty id when picked.
        return standin::Reply::json(
            200, R"({"memories":[{"id":"a","title":"","kind":"Note","meeting_date":"2026-03-05"},7]})");
    });
    QList<std::pair<QString, QString>> picks;
    QWidget window;
    auto* picker = new AboutPicker(
        [&](const QString& id, const QString& title) {
            picks.append({id, title});
        },
        &window);
    window.show();

    // On screen: recent entries at once, with a limit; blanks read as empty text.
    ASSERT_TRUE(spinUntil([&] { return picker->isLoaded(); }));
    EXPECT_EQ(service.last("GET", "/api/brain")->query, "limit=20");
    EXPECT_EQ(picker->rowTitles(), (QStringList{"Untitled", "Untitled"}));
    picker->pick(1);
    picker->pick(0);
    EXPECT_EQ(picks, (QList<std::pair<QString, QString>>{{"", "Untitled"}, {"a", "Untitled"}}));

    // With the log emptied, waiting for one request means a new one and not the request made at
    // first showing.
    service.clearLog();
    picker->setQuery("   ");
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    EXPECT_EQ(service.last("GET", "/api/brain")->query, "limit=20");

    // A word is sent trimmed after the pause; quick typing makes one request.
    service.clearLog();
    picker->setQuery(" s");
    picker->setQuery(" sy");
    picker->setQuery(" sync ");
    ASSERT_TRUE(spinUntil([&] { return picker->rowTitles() == QStringList{"Weekly sync"}; }));
    EXPECT_EQ(service.count("GET", "/api/brain"), 1);
    EXPECT_EQ(service.last("GET", "/api/brain")->query, "q=sync");

    picker->setQuery("obj");
    ASSERT_TRUE(spinUntil([&] { return picker->showsNothingFound(); }));
    // A slow reply to an older search never replaces the newer one's list.
    service.on("GET", "/api/brain", [](const standin::Recorded& r) {
        const QString q = QUrlQuery(QString::fromStdString(r.query)).queryItemValue("q");
        auto reply = standin::Reply::json(200, R"({"memories":[{"id":")" + q.toStdString() +
                                                   R"(","title":")" + q.toStdString() + R"("}]})");
        // Only the older search is slow. The wait of 1500 below outlasts its delay of 1200, so the
        // late reply has arrived before the rows are checked again.
        reply.delayMs = q == "old" ? 1200 : 0;
        return reply;
    });
    picker->setQuery("old");
    // The log is not cleared here, so the wait is for one request more than before. The old search
    // must be on its way before the new one is set, or the pause after typing would merge the two.
    ASSERT_TRUE(service.waitForRequests(int(service.requests().size()) + 1, 5000));
    picker->setQuery("new");
    ASSERT_TRUE(spinUntil([&] { return picker->rowTitles() == QStringList{"new"}; }));
    QTest::qWait(1500);
    EXPECT_EQ(picker->rowTitles(), QStringList{"new"});

    service.on("GET", "/api/brain", standin::Reply::json(500, R"({"error":"down"})"));
    picker->setQuery("sync");
    // Nothing on screen signals a failed search, so a fixed wait covers the typing pause and the
    // reply. The row "new" must be gone afterwards.
    QTest::qWait(400);
    EXPECT_TRUE(picker->showsNothingFound());
}

} // namespace
