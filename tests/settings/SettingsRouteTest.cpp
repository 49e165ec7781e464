// The settings screen's router as a table: the tab key, the spaces and the picked space give the tab shown,
// the space it works on, the strip's tabs and whether the picker shows.

#include "settings/SettingsRoute.h"
#include "client/JSON.h"
#include "client/Me.h"

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// A profile whose spaces are given as "id:kind" (kind "personal" or "team"); the current one is `current`.
Me profile(const QStringList& spaces, const QString& current) {
    // Both values start as null and stay so when the loop finds nothing for them; the lines below
    // the loop test for that.
    JSON workspaces;
    JSON currentSpace;
    for (const QString& item : spaces) {
        // "t:team" gives id "t", name "T" and kind "team". An entry must hold a colon, since the
        // second part is read unchecked.
        const QStringList parts = item.split(QLatin1Char(':'));
        JSON space = JSON::object({{"id", parts[0]}, {"name", parts[0].toUpper()}, {"kind", parts[1]}});
        workspaces.append(space);
        if (parts[0] == current)
            currentSpace = space;
    }
    JSON doc = JSON::object({{"account", JSON::object({{"id", "a"}, {"email", "a@b.c"}})}});
    // With no spaces nothing was appended, so an empty array is set in place of null.
    doc.set("workspaces", workspaces.isNull() ? JSON(JSONArray()) : workspaces);
    // A `current` that matches no listed id, such as "" in the last case, leaves the "workspace"
    // key out of the document.
    if (!currentSpace.isNull())
        doc.set("workspace", currentSpace);
    return *Me::from(doc);
}

// One row of the table, filled by position, so the field order must match the rows. `tab`,
// `spaces`, `current` and `picked` go into the resolver; the rest is what must come out.
struct Case {
    const char* name;
    QString tab;
    QStringList spaces;
    QString current;
    QString picked;
    QString key;
    QString chosen;
    bool picker;
    // Whether the strip holds the "workspace" tab, which these cases expect just when the profile
    // has a team space.
    bool workspaceLink;
};

} // namespace

TEST(SettingsRoute, ResolvesTabsSpacesAndThePicker) {
    const QStringList two = {"p:personal", "t:team"};
    // Two team spaces are needed to see a picker on the workspace tab: with `two`, leaving out the
    // personal space leaves a single choice and no picker.
    const QStringList teams = {"p:personal", "t:team", "u:team"};
    const QList<Case> cases = {
        {"members reads as workspace", "members", two, "p", "", "workspace", "t", false, true},
        {"connections reads as integrations", "connections", two, "p", "", "integrations", "p", true, true},
        {"workspace without a team space",
         "workspace",
         {"p:personal"},
         "p",
         "",
         "account",
         "p",
         false,
         false},
        {"unknown key", "nope", two, "p", "", "account", "p", false, true},
        {"keys are compared exactly", "Device", two, "p", "", "account", "p", false, true},
        {"device never has a picker", "device", two, "p", "", "device", "p", false, true},
        {"usage with two spaces", "usage", two, "p", "", "usage", "p", true, true},
        {"one space: no picker", "usage", {"p:personal"}, "p", "", "usage", "p", false, false},
        {"picked space is kept", "dictionary", two, "p", "t", "dictionary", "t", true, true},
        {"workspace lists team spaces only", "workspace", teams, "p", "p", "workspace", "t", true, true},
        {"workspace prefers the current team", "workspace", teams, "u", "p", "workspace", "u", true, true},
        {"no space at all", "usage", {}, "", "", "usage", "", false, false},
    };
    for (const Case& c : cases) {
        // The rows share the same checks, so the row's name is added to a failure to tell which
        // one broke.
        SCOPED_TRACE(c.name);
        const SettingsRoute route = SettingsRoute::resolve(c.tab, profile(c.spaces, c.current), c.picked);
        EXPECT_EQ(route.key, c.key);
        EXPECT_EQ(route.chosen.id, c.chosen);
        EXPECT_EQ(route.picker, c.picker);
        // The identity joins tab and space: "members" with `two` gives "workspace|t", and no space
        // at all gives "usage|".
        EXPECT_EQ(route.identity(), c.key + "|" + c.chosen);
        const bool hasWorkspace = std::any_of(route.tabs.begin(), route.tabs.end(),
                                              [](const SettingsTab& t) { return t.key == "workspace"; });
        EXPECT_EQ(hasWorkspace, c.workspaceLink);
        // The workspace tab is the only difference in length: nine tabs with it, eight without.
        EXPECT_EQ(route.tabs.size(), c.workspaceLink ? 9 : 8);
    }
}
