#include "design/Appearance.h"
#include "design/BrandText.h"
#include "design/Compact.h"
#include "design/Empty.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MCard.h"
#include "design/Page.h"
#include "design/Part.h"
#include "design/Parts.h"
#include "design/Rise.h"
#include "design/Row.h"
#include "design/TokenLabel.h"

#include "support/Await.h"

#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

void setReducedMotion(bool reduced) {
    Appearance::shared().applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                            QStringLiteral("enable-animations"), QVariant(!reduced));
}

TEST(Part, headerOnlyWithTitleOrAction) {
    struct Case {
        std::optional<QString> title;
        std::optional<int> count;
        bool action;
        bool header;
        QString countText;
    };
    const Case cases[] = {
        {QStringLiteral("People"), 3, false, true, QStringLiteral("3")},
        {QStringLiteral("People"), 0, false, true, QString()},
        {QStringLiteral("People"), -2, false, true, QString()},
        {QStringLiteral("People"), std::nullopt, true, true, QString()},
        {std::nullopt, 5, true, true, QStringLiteral("5")},
        {std::nullopt, std::nullopt, false, false, QString()},
    };
    for (const Case& c : cases) {
        Part part(c.title, c.count, c.action ? new QWidget : nullptr, new QWidget);
        EXPECT_EQ(part.header() != nullptr, c.header);
        EXPECT_EQ(Part::countText(c.count), c.countText);
        EXPECT_EQ(part.countLabel() != nullptr, c.title && !c.countText.isEmpty());
        if (part.header()) {
            EXPECT_GE(part.header()->minimumHeight(), 30);
        }
    }
}

TEST(Row, emptySubShowsOneLine) {
    Row none(QStringLiteral("Title"));
    Row empty(QStringLiteral("Title"), QString());
    Row sub(QStringLiteral("Title"), QStringLiteral("Sub"));
    EXPECT_EQ(none.subLabel(), nullptr);
    EXPECT_EQ(empty.subLabel(), nullptr);
    ASSERT_NE(sub.subLabel(), nullptr);
    EXPECT_EQ(sub.subLabel()->text(), QStringLiteral("Sub"));
}

TEST(Empty, showsOnlyWhatIsGiven) {
    Empty bare(nullptr, QStringLiteral("Nothing here"));
    EXPECT_EQ(bare.iconDisc(), nullptr);
    EXPECT_EQ(bare.textLabel(), nullptr);
    Empty full(&Lucide::named(u"users"), QStringLiteral("No people yet"), QStringLiteral("Add someone."),
               new MButton(QStringLiteral("Add")));
    ASSERT_NE(full.iconDisc(), nullptr);
    EXPECT_EQ(full.iconDisc()->size(), QSize(48, 48));
    EXPECT_EQ(full.textLabel()->maximumWidth(), 448);
}

TEST(Page, headerWrapsAndTitleStopsAtTwoLines) {
    auto* action = new MButton(QStringLiteral("New entry"));
    Page page(QStringLiteral("Brain"), {action}, new QWidget);
    page.resize(900, 600);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.headerIsOneRow());
    // Actions at the trailing edge of the column, 24 in from the side.
    EXPECT_EQ(action->mapTo(page.column(), QPoint(action->width(), 0)).x(), page.column()->width() - 24);

    page.resize(200, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.headerIsOneRow());
    EXPECT_EQ(action->mapTo(page.header(), QPoint(0, 0)).x(), 0);

    page.setTitle(QStringLiteral("A title long enough to need three lines of its own at this width"));
    QCoreApplication::processEvents();
    const QStringList lines = page.titleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

TEST(Page, columnIsCappedAndCentred) {
    Page page(QStringLiteral("Calendar"), {}, new QWidget);
    page.resize(1600, 600);
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.column()->width(), 1248);
    EXPECT_EQ(page.column()->x(), (page.viewport()->width() - 1248) / 2);
    page.resize(700, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.column()->width(), page.viewport()->width());
    EXPECT_EQ(page.column()->layout()->contentsMargins().top(), 48);

    QWidget host;
    setCompact(&host, true);
    auto* compact = new Page(QStringLiteral("Tight"), {}, nullptr, &host);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(isCompact(compact));
    EXPECT_EQ(compact->column()->layout()->contentsMargins().top(), 16);
}

TEST(Rise, playsOnceAndOnlyFadesWithReducedMotion) {
    for (bool reduced : {false, true}) {
        setReducedMotion(reduced);
        QWidget widget;
        Rise* rise = Rise::apply(&widget);
        EXPECT_EQ(Rise::apply(&widget), rise);
        ASSERT_NE(rise->effect(), nullptr);
        EXPECT_EQ(rise->effect()->opacity(), 0);
        widget.show();
        EXPECT_TRUE(rise->shown());
        EXPECT_EQ(rise->effect()->offset(), reduced ? 0.0 : 8.0);
        ASSERT_TRUE(test::spinUntil([&] { return !rise->isRunning(); }, 2000));
        EXPECT_EQ(widget.graphicsEffect(), nullptr);
        // Shown again: already in place.
        widget.hide();
        widget.show();
        EXPECT_FALSE(rise->isRunning());
    }
    setReducedMotion(false);
}

TEST(Rise, eachShowPlaysAgainWhenShownAnew) {
    QWidget widget;
    Rise* rise = Rise::applyEachShow(&widget);
    widget.show();
    ASSERT_TRUE(rise->isRunning());
    ASSERT_TRUE(test::spinUntil([&] { return !rise->isRunning(); }, 2000));
    EXPECT_EQ(widget.graphicsEffect(), nullptr);
    widget.hide();
    widget.show();
    EXPECT_TRUE(rise->isRunning());
    ASSERT_NE(rise->effect(), nullptr);
    EXPECT_EQ(widget.graphicsEffect(), rise->effect());
    EXPECT_EQ(rise->effect()->opacity(), 0);
}

TEST(MCard, keepsItsPadding) {
    MCard card(20, new QWidget);
    const QMargins m = card.layout()->contentsMargins();
    EXPECT_EQ(m.left(), 20);
    EXPECT_EQ(m.top(), 20);
    EXPECT_EQ(m.bottom(), 20 + MCard::shadowRoom);
}

} // namespace
