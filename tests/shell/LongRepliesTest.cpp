#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "shell/SearchPalette.h"

#include "design/DialogHost.h"

#include "ShellFixture.h"
#include "support/StallMeter.h"

#include <QCoreApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <iostream>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// An empty title gives each row its own "Chat 0", "Chat 1" and so on; any other title is repeated
// in every row. The title goes into the JSON unescaped, so it must hold no quote, backslash or
// control character.
std::string chatsReply(int count, const std::string& title) {
    std::string body = R"({"chats":[)";
    // The 80 covers the fixed text, the digits and a numbered title, about 73 bytes for row 99999,
    // so the body is allocated once.
    body.reserve(std::size_t(count) * (title.size() + 80));
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        body += R"({"id":"c)";
        body += std::to_string(i);
        body += R"(","title":")";
        body += title.empty() ? "Chat " + std::to_string(i) : title;
        body += R"(","updated_at":"2026-0)";
        // The month runs from 1 to 9 and starts again: row 8 is 2026-09, row 9 is 2026-01. One
        // digit keeps the "0" before it valid.
        body += std::to_string(1 + i % 9);
        body += R"(-01T09:00:00Z"})";
    }
    body += "]}";
    return body;
}

// Generous on purpose: a loaded two-core machine under a sanitizer must meet them. Before the mends the
// hundred thousand chats froze the window for about 40 s, and the long titles for over a second.
constexpr qint64 stallBoundMs = 2000;
constexpr qint64 longTitleBoundMs = 1000;

class LongReplies : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        host.resize(900, 700);
        new DialogHost(&host);
        // The rail is a child of host, which deletes it.
        rail = new Rail(*model, nullptr, &host);
        rail->resize(264, 700);
        host.show();
        QCoreApplication::processEvents();
    }

    QWidget host;
    Rail* rail = nullptr;
};

TEST_F(LongReplies, AHundredThousandChatsKeepTheWindowResponsive) {
    constexpr int count = 100000;
    service.on("GET", "/api/chats", standin::Reply::json(200, chatsReply(count, {})));
    StallMeter meter;
    auto load = model->loadRecents();
    RecentList* list = rail->recentList();
    // The two minutes only limit the wait for the rows; responsiveness is judged by the longest
    // stall.
    ASSERT_TRUE(meter.spinUntil([&] { return list->chats().size() == count; }, 120000));
    meter.measure([&] {
        // Halfway down, the painted rows are far from the top; repaint and grab draw at once,
        // inside the measured call.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        list->viewport()->repaint();
        host.grab();
    });
    // The rows are all there, in their age groups.
    EXPECT_EQ(list->lines().size() - list->sectionTitles().size(), count);
    // The palette opens over the long list.
    meter.measure([&] {
        SearchPalette palette(*model);
        palette.resize(672, 480);
        palette.grab();
    });
    std::cout << "longest stall with " << count << " chats: " << meter.longestMs << " ms" << std::endl;
    RecordProperty("longest_stall_ms", int(meter.longestMs));
    EXPECT_LT(meter.longestMs, stallBoundMs);
}

TEST_F(LongReplies, MegabyteTitlesKeepTheSidebarAndThePaletteResponsive) {
    std::string title;
    // The phrase has 23 characters, so the loop stops at 43,479 copies, 1,000,017 bytes.
    while (title.size() < 1000000)
        title += "a very long chat title ";
    service.on("GET", "/api/chats", standin::Reply::json(200, chatsReply(8, title)));
    StallMeter meter;
    auto load = model->loadRecents();
    RecentList* list = rail->recentList();
    ASSERT_TRUE(meter.spinUntil([&] { return list->chats().size() == 8; }, 120000));
    meter.measure([&] { host.grab(); });
    // Read before the palette opens, so each part has its own figure.
    const qint64 sidebarMs = meter.longestMs;
    StallMeter opening;
    opening.measure([&] {
        SearchPalette palette(*model);
        palette.resize(672, 480);
        palette.show();
        palette.grab();
        palette.setQuery(QStringLiteral("very"));
        palette.grab();
    });
    std::cout << "longest stall with 1 MB titles: sidebar " << sidebarMs << " ms, palette "
              << opening.longestMs << " ms" << std::endl;
    RecordProperty("sidebar_stall_ms", int(sidebarMs));
    RecordProperty("palette_stall_ms", int(opening.longestMs));
    EXPECT_LT(sidebarMs, longTitleBoundMs);
    EXPECT_LT(opening.longestMs, longTitleBoundMs);
}

} // namespace
