// The assistant's tab across reloads of its settings: a reload without usable settings empties it, one
// whose "can_edit" changed builds it again, and a later resize across the compact layout and the accessors
// touch only widgets that are there.

#include "workspace/NolvarTab.h"
#include "design/Compact.h"
#include "design/MSwitch.h"
#include "design/SelectField.h"
#include "settings/kit/RoutinesPart.h"
#include "settings/model/SpaceSettings.h"
#include "shell/ShellFixture.h"
#include "workspace/TextCard.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

std::string assistantSettings(bool canEdit, bool withSettings) {
    std::string body = std::string(R"({"can_edit":)") + (canEdit ? "true" : "false");
    if (withSettings)
        body += R"(,"settings":{"about":"We make films.","length":"brief","general":true})";
    return body + "}";
}

class NolvarTabReload : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs(shellProfile("owner"));
    }

    // Answers the next load with `body` and waits until the tab has taken it.
    void reload(NolvarTab& tab, const std::string& body) {
        service.on("GET", "/api/settings", Reply::json(200, body));
        const JSON expected = JSON::parse(QByteArray::fromStdString(body));
        tab.settings()->load(tab.settings()->space());
        ASSERT_TRUE(spinUntil([&] { return tab.settings()->data() == expected; }, 10000));
    }

    // Every accessor and a resize across the compact layout, touching what the accessors give.
    static void walk(NolvarTab& tab, QWidget& frame) {
        for (const bool compact : {true, false}) {
            setCompact(&frame, compact);
            frame.resize(compact ? 420 : 900, 700);
            QCoreApplication::processEvents();
        }
        for (TextCard* card : tab.cards())
            EXPECT_TRUE(card->isVisibleTo(&tab));
        for (MSwitch* toggle : tab.switches())
            EXPECT_TRUE(toggle->isVisibleTo(&tab));
        if (tab.lengthField()) {
            EXPECT_TRUE(tab.lengthField()->isVisibleTo(&tab));
        }
        if (tab.routines()) {
            EXPECT_TRUE(tab.routines()->isVisibleTo(&tab));
        }
    }

    static void expectBuilt(NolvarTab& tab, bool editable) {
        ASSERT_EQ(tab.cards().size(), 3);
        ASSERT_EQ(tab.switches().size(), 3);
        ASSERT_TRUE(tab.lengthField());
        ASSERT_TRUE(tab.routines());
        EXPECT_EQ(tab.findChildren<TextCard*>().size(), 3);
        EXPECT_EQ(tab.switches()[0]->isEnabled(), editable);
        EXPECT_TRUE(tab.switches()[0]->isChecked());
    }

    static void expectEmpty(NolvarTab& tab) {
        EXPECT_TRUE(tab.cards().isEmpty());
        EXPECT_TRUE(tab.switches().isEmpty());
        EXPECT_FALSE(tab.lengthField());
        EXPECT_FALSE(tab.routines());
        EXPECT_TRUE(tab.findChildren<TextCard*>().isEmpty());
        EXPECT_TRUE(tab.findChildren<MSwitch*>().isEmpty());
    }
};

} // namespace

TEST_F(NolvarTabReload, AReloadWithoutSettingsEmptiesTheTabAndOneWithThemBuildsItAgain) {
    const struct {
        bool canEditBefore;
        bool canEditAfter;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canEditBefore << " then " << c.canEditAfter);
        service.on("GET", "/api/settings", Reply::json(200, assistantSettings(c.canEditBefore, true)));
        QWidget frame;
        auto* tab = new NolvarTab(*model, model->me()->workspace);
        (new QVBoxLayout(&frame))->addWidget(tab);
        frame.resize(900, 700);
        frame.show();
        ASSERT_TRUE(spinUntil([&] { return tab->cards().size() == 3; }, 10000));
        expectBuilt(*tab, c.canEditBefore);
        walk(*tab, frame);

        // A reload that carries no settings: nothing is shown and nothing points at what was.
        reload(*tab, assistantSettings(c.canEditAfter, false));
        expectEmpty(*tab);
        walk(*tab, frame);

        // The settings come back: the tab is built for the new "can_edit".
        reload(*tab, assistantSettings(c.canEditAfter, true));
        expectBuilt(*tab, c.canEditAfter);
        walk(*tab, frame);

        // A change of "can_edit" alone builds it again, with the new pointers.
        reload(*tab, assistantSettings(!c.canEditAfter, true));
        expectBuilt(*tab, !c.canEditAfter);
        walk(*tab, frame);
    }
}
