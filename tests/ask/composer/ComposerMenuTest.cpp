/*
 * Checks the menu that opens on "@" and "/" in the message field: how a query is read from the
 * text before the cursor, which rows it gives and what the keys do. Text comes in through
 * setBefore, keys through handleKey, and a pick changes the field through the control they share.
 * The first tests use no service, while the last joins a real field to the menu and scripts the
 * search replies.
 */
#include "ask/composer/ComposerMenu.h"
#include "ask/composer/FieldControl.h"
#include "ask/composer/MessageField.h"
#include "support/ServiceFixture.h"

#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Builds a profile with the first few of three named spaces, so the count must lie between 0 and
// 3. Handle and name differ on purpose, to tell a match on one from a match on the other.
std::optional<Me> profile(int spaces) {
    JSON list = JSON::array({});
    const char* names[][2] = {{"team", "Team room"}, {"mail", "Mailroom"}, {"ops", "Operations"}};
    for (int i = 0; i < spaces; ++i)
        list.append(
            JSON::object({{"id", QString::number(i)}, {"handle", names[i][0]}, {"name", names[i][1]}}));
    return Me::from(JSON::object({{"account", JSON::object({{"id", "u1"}})}, {"workspaces", list}}));
}

TEST(ComposerMenu, queries) {
    struct Case {
        const char* before;
        std::optional<QString> at;
        std::optional<QString> slash;
    };
    // A mark counts only at the start of the text or after a space or line break, and a space
    // after it ends the query. Empty text means that the mark stands alone, which opens the menu,
    // whereas no value means that there is no query. The slash query is lowercased: "do /Te" gives
    // "te".
    const Case cases[] = {
        {"@", "", std::nullopt},
        {"ask @wee", "wee", std::nullopt},
        {"mail@home", std::nullopt, std::nullopt},
        {"@wee more", std::nullopt, std::nullopt},
        {"line\n@x", "x", std::nullopt},
        {"do /Te", std::nullopt, "te"},
        {"/", std::nullopt, ""},
        {"a/b", std::nullopt, std::nullopt},
        {"/x y", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(ComposerMenu::atQueryOf(QString::fromUtf8(c.before)), c.at);
        EXPECT_EQ(ComposerMenu::slashQueryOf(QString::fromUtf8(c.before)), c.slash);
    }
    // A query may be 40 characters long without its mark. One more and the text no longer counts
    // as a query.
    EXPECT_EQ(ComposerMenu::atQueryOf("@" + QString(40, 'a')), QString(40, 'a'));
    EXPECT_EQ(ComposerMenu::atQueryOf("@" + QString(41, 'a')), std::nullopt);
}

TEST(ComposerMenu, scopeRowsAndKeys) {
    FieldControl control;
    ComposerMenu menu(control);
    int sent = 0;
    menu.setOnSend([&] { ++sent; });
    const auto ids = [&] {
        QStringList out;
        for (const auto& row : menu.rows())
            out << row.id;
        return out;
    };

    // No profile: no rows, Enter sends.
    menu.setBefore("/");
    EXPECT_TRUE(ids().isEmpty());
    // The key is reported as handled even without rows, because the menu itself does the sending.
    EXPECT_TRUE(menu.handleKey(FieldKey::enter));
    EXPECT_EQ(sent, 1);

    struct Case {
        int spaces;
        const char* before;
        QStringList rows;
    };
    // The extra "/all" row appears with three spaces but not with one or none. Names match as well
    // as handles: "/mailroom" finds "/mail" through the name Mailroom. The text "/ev" finds
    // "/all", so that row is matched by more than its id.
    const Case cases[] = {
        {1, "/", {"/team"}},         {0, "/", {}},         {3, "/", {"/team", "/mail", "/ops", "/all"}},
        {3, "x /Te", {"/team"}},     {3, "/op", {"/ops"}}, {3, "/ev", {"/all"}},
        {3, "/mailroom", {"/mail"}}, {3, "/zz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        menu.setMe(profile(c.spaces));
        // The first three cases share the same "/". Emptying the text between them makes each one
        // a real change of text.
        menu.setBefore("");
        menu.setBefore(QString::fromUtf8(c.before));
        EXPECT_EQ(ids(), c.rows);
    }

    menu.setMe(profile(3));
    menu.setBefore("/");
    // Four rows are listed, at 0 to 3. Up from the first wraps to the last, and Down from there
    // returns to the first.
    EXPECT_EQ(menu.highlighted(), 0);
    EXPECT_TRUE(menu.handleKey(FieldKey::up));
    EXPECT_EQ(menu.highlighted(), 3);
    EXPECT_TRUE(menu.handleKey(FieldKey::down));
    EXPECT_EQ(menu.highlighted(), 0);
    // A highlight left beyond a shrunk list is the last row.
    menu.setLit(7);
    EXPECT_EQ(menu.highlighted(), 3);

    // Escape hushes and keeps the text; Enter then sends; a change of the text reopens.
    EXPECT_TRUE(menu.handleKey(FieldKey::escape));
    EXPECT_TRUE(ids().isEmpty());
    // With the menu hushed, Up and Tab are refused, which leaves them to the field. Enter alone is
    // still taken, and it sends.
    EXPECT_FALSE(menu.handleKey(FieldKey::up));
    EXPECT_FALSE(menu.handleKey(FieldKey::tab));
    EXPECT_TRUE(menu.handleKey(FieldKey::enter));
    EXPECT_EQ(sent, 2);
    menu.setBefore("/t");
    EXPECT_EQ(ids(), QStringList{"/team"});
}

class ComposerMenuService : public ServiceFixture {};

TEST_F(ComposerMenuService, subjectSearchAndPicks) {
    service.on("GET", "/api/brain", [](const standin::Recorded& r) {
        const QUrlQuery q(QString::fromStdString(r.query));
        if (q.queryItemValue("q") == "week")
            return standin::Reply::json(
                200,
                R"({"memories":"[{\"id\":\"m1\",\"title\":\"Weekly sync\",\"kind\":\"seance\",\"meeting_date\":\"2026-03-05\"}]"})");
        if (q.queryItemValue("q") == "fail")
            return standin::Reply::json(500, R"({"error":"no"})");
        std::string many = R"({"memories":[)";
        // Ten entries are offered so that the cut to eight rows can be seen, and none has a title.
        for (int i = 0; i < 10; ++i)
            many += std::string(i ? "," : "") + R"({"id":"n)" + std::to_string(i) + R"(","kind":"note"})";
        return standin::Reply::json(200, many + "]}");
    });

    QWidget window;
    FieldControl control;
    auto* field = new MessageField(control, &window);
    window.show();
    ComposerMenu menu(control);
    menu.setMe(profile(1));
    // These two callbacks join the parts: each change of the field gives the menu the text before
    // the cursor, and each key is offered to the menu.
    field->setOnChange([&](const FieldState& s) { menu.setBefore(s.before); });
    field->setOnKey([&](FieldKey k) { return menu.handleKey(k); });
    field->setFocus();

    // A bare "@" lists at once, with a limit, at most eight rows, titled "Untitled".
    QTest::keyClicks(field, "ask @");
    ASSERT_TRUE(spinUntil([&] { return !menu.rows().isEmpty(); }));
    auto recorded = service.last("GET", "/api/brain");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->query, "limit=8");
    EXPECT_EQ(menu.rows().size(), 8);
    EXPECT_EQ(menu.rows().front().label, "Untitled");
    EXPECT_EQ(menu.rows().front().lead, MenuRow::Lead::note);

    // Quick typing makes one request after the pause; the reply's text array is read.
    service.clearLog();
    QTest::keyClicks(field, "week");
    // The eight rows of the bare "@" came first, so a single row shows that the new reply has
    // replaced them.
    ASSERT_TRUE(spinUntil([&] { return menu.rows().size() == 1; }));
    EXPECT_EQ(service.count("GET", "/api/brain"), 1);
    EXPECT_EQ(service.last("GET", "/api/brain")->query, "q=week");
    const MenuRow row = menu.rows().front();
    EXPECT_EQ(row.label, "Weekly sync");
    // The trailing text is the meeting date 2026-03-05 in short form, without the year.
    EXPECT_EQ(row.trailing, "5 Mar");
    EXPECT_EQ(row.lead, MenuRow::Lead::seance);

    // Enter picks: the "@" and its four letters give way to the chip.
    EXPECT_TRUE(menu.handleKey(FieldKey::enter));
    // From "ask @week" the five characters of the query go, and the title with a space after it
    // takes their place.
    EXPECT_EQ(field->state().text, "ask Weekly sync ");
    EXPECT_EQ(field->state().about, (About{"m1", "Weekly sync"}));
    EXPECT_TRUE(menu.found().empty());

    // A failed search empties the list; a reply to a query typed over is dropped.
    QTest::keyClicks(field, "@fail");
    // The log already holds the request for "week", so the wait is for one more than the current
    // number. The pause below then gives the failed reply time to be handled.
    ASSERT_TRUE(service.waitForRequests(int(service.requests().size()) + 1, 5000));
    QTest::qWait(300);
    EXPECT_TRUE(menu.rows().isEmpty());
    auto late = standin::Reply::json(200, R"({"memories":[{"id":"late"}]})");
    late.delayMs = 600;
    // Replaces the script before the next key, so the search for "fai" gets the delayed reply.
    service.on("GET", "/api/brain", late);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::qWait(250);
    // The text becomes "@faix ", where the space ends the query. The reply to "fai" is still under
    // way, having a delay of 600, and the wait of 1000 lets it arrive before the results are
    // checked.
    QTest::keyClicks(field, "x ");
    QTest::qWait(1000);
    EXPECT_TRUE(menu.found().empty());
}

} // namespace
