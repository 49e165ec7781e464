/*
 * Pins the palette's tokens to exact colours for the dark and the light side, and checks how
 * Appearance picks the side. The side comes from the desktop's scheme unless the theme forces one,
 * and a widget can be forced on its own together with its children. The Palette tests are plain
 * lookups. The Appearance tests work on one object shared by the whole process and on stored
 * settings, so their fixture resets both around each test. Desktop settings are handed straight to
 * applyPortalSetting, so the outcome does not hang on the machine's own desktop.
 */
#include "design/Palette.h"
#include "design/Appearance.h"

#include <QApplication>
#include <QDBusVariant>
#include <QSettings>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// One token with the colour expected on each side. The pointer leads to the palette's own object,
// so a row can be told apart by address, as the loop does for the scrim. Dark comes before light,
// and swapping the two texts would still compile.
struct TokenCase {
    const char* name;
    const Token* token;
    const char* dark;
    const char* light;
};

TEST(Palette, tokensResolveToTheirSides) {
    const TokenCase cases[] = {
        {"canvas", &Palette::canvas, "#070a0f", "#f7faff"},
        {"surface", &Palette::surface, "#121720", "#ffffff"},
        {"fill", &Palette::fill, "#212630", "#eef5ff"},
        {"line", &Palette::line, "#3a404b", "#cdd5e2"},
        {"lineStrong", &Palette::lineStrong, "#4c535e", "#9aa1ae"},
        {"text", &Palette::text, "#f7faff", "#070a0f"},
        {"textMuted", &Palette::textMuted, "#cdd5e2", "#4c535e"},
        {"textFaint", &Palette::textFaint, "#6d747f", "#9aa1ae"},
        {"brand", &Palette::brand, "#0067ff", "#0067ff"},
        {"brandHover", &Palette::brandHover, "#347dfc", "#0d5ad6"},
        {"onBrand", &Palette::onBrand, "#ffffff", "#ffffff"},
        {"secondaryFill", &Palette::secondaryFill, "#212630", "#eef5ff"},
        {"secondaryText", &Palette::secondaryText, "#f7faff", "#070a0f"},
        {"accent", &Palette::accent, "#0067ff", "#0067ff"},
        {"onAccent", &Palette::onAccent, "#ffffff", "#ffffff"},
        {"brandSoft", &Palette::brandSoft, "#00184e", "#e4edfe"},
        {"brandText", &Palette::brandText, "#9fc2fd", "#0067ff"},
        {"scrim", &Palette::scrim, "#000000", "#070a0f"},
        {"success", &Palette::success, "#50bf6c", "#16a34a"},
        {"successSoft", &Palette::successSoft, "#02260c", "#d8f6dc"},
        {"warning", &Palette::warning, "#e68b3a", "#d97706"},
        {"warningSoft", &Palette::warningSoft, "#321600", "#fee8d9"},
        {"danger", &Palette::danger, "#fc7568", "#dc2626"},
        {"dangerSoft", &Palette::dangerSoft, "#400102", "#fee7e3"},
        {"series0", &Palette::series0, "#0067ff", "#0067ff"},
        {"series1", &Palette::series1, "#c45c9a", "#c45c9a"},
        {"series2", &Palette::series2, "#cd642c", "#cd642c"},
        {"series3", &Palette::series3, "#918a13", "#918a13"},
        {"series4", &Palette::series4, "#0d9e74", "#0d9e74"},
        {"series5", &Palette::series5, "#0894bb", "#0894bb"},
        {"railHover", &Palette::railHover, "#1f293a", "#e2eeff"},
        {"railActive", &Palette::railActive, "#1e2c43", "#d9e8ff"},
    };
    // Ties the table to its length, so a row lost in an edit fails here instead of silently going
    // unchecked. Adding a token means adding a row and raising this number.
    EXPECT_EQ(std::size(cases), 32u);
    for (const auto& c : cases) {
        // QColor::name() leaves the alpha out (#rrggbb), so a see-through colour would pass these
        // two lines. The opacity is therefore checked apart.
        EXPECT_EQ(c.token->resolve(true).name(), QString::fromLatin1(c.dark)) << c.name;
        EXPECT_EQ(c.token->resolve(false).name(), QString::fromLatin1(c.light)) << c.name;
        // The scrim lies over other content and is translucent on both sides. It is skipped here
        // and has its own checks after the loop.
        if (c.token != &Palette::scrim) {
            EXPECT_EQ(c.token->resolve(true).alphaF(), 1.0f) << c.name;
            EXPECT_EQ(c.token->resolve(false).alphaF(), 1.0f) << c.name;
        }
    }
    // alphaF() returns a float, and neither 0.6 nor 0.4 has an exact one, so these are compared
    // with a tolerance.
    EXPECT_NEAR(Palette::scrim.resolve(true).alphaF(), 0.6, 0.003);
    EXPECT_NEAR(Palette::scrim.resolve(false).alphaF(), 0.4, 0.003);
}

// The index is taken modulo six with a result from 0 to 5 for negative numbers too: -1 gives 5 and
// -7 gives 5. The % of C++ would leave -1 for both. INT_MIN is -2147483648, which leaves -2 and so
// lands on 4; negating it first would overflow.
TEST(Palette, seriesColorWrapsAnyIndex) {
    const std::pair<int, const Token*> cases[] = {
        {0, &Palette::series0},  {1, &Palette::series1},  {2, &Palette::series2},
        {3, &Palette::series3},  {4, &Palette::series4},  {5, &Palette::series5},
        {6, &Palette::series0},  {7, &Palette::series1},  {-1, &Palette::series5},
        {-6, &Palette::series0}, {-7, &Palette::series5}, {INT_MIN, &Palette::series4},
    };
    // Addresses are compared, not colours, since tokens can share a colour: series0 looks just
    // like brand. This also requires seriesColor to return a reference to the palette's token, not
    // a copy.
    for (const auto& [index, token] : cases)
        EXPECT_EQ(&seriesColor(index), token) << index;
}

// Gives each test a known start: no stored theme and a desktop without a preference, which
// resolves to light.
class AppearanceTest : public ::testing::Test {
protected:
    // The stored theme is removed before reloadTheme, which would otherwise read the old one back.
    // The animation setting is not reset here, so a test that turns animations off has to turn
    // them on again.
    void SetUp() override {
        QSettings().remove("nolvar-theme");
        appearance().reloadTheme();
        appearance().applyPortalSetting("org.freedesktop.appearance", "color-scheme", 0u);
    }
    // The shared object outlives the test, so the same reset runs afterwards for whatever comes
    // next in the process.
    void TearDown() override { SetUp(); }
    static Appearance& appearance() { return Appearance::shared(); }
};

TEST_F(AppearanceTest, followsTheDesktopSchemeWhenTheThemeIsSystem) {
    EXPECT_FALSE(appearance().isDark()); // no preference: light
    // Created after the fixture's reset, so the count of one covers just the switch to dark below.
    QSignalSpy spy(&appearance(), &Appearance::changed);
    appearance().applyPortalSetting("org.freedesktop.appearance", "color-scheme", 1u);
    EXPECT_TRUE(appearance().isDark());
    EXPECT_EQ(spy.count(), 1);
    // The application's own palette has to follow as well: its window colour is the canvas token
    // of the current side.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("#070a0f"));
    // The portal's values are 0 for no preference, 1 for dark and 2 for light.
    appearance().applyPortalSetting("org.freedesktop.appearance", "color-scheme", 2u);
    EXPECT_FALSE(appearance().isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("#f7faff"));
    // Values wrapped in variants, as the portal's Read returns them, are read too.
    appearance().applyPortalSetting("org.freedesktop.appearance", "color-scheme",
                                    QVariant::fromValue(QDBusVariant(QVariant(1u))));
    // The scheme was light just before, so a wrapped value that went unread would leave this
    // false.
    EXPECT_TRUE(appearance().isDark());
}

TEST_F(AppearanceTest, aForcingThemeWinsOverTheDesktop) {
    appearance().applyPortalSetting("org.freedesktop.appearance", "color-scheme", 1u);
    appearance().setTheme("light");
    EXPECT_FALSE(appearance().isDark());
    appearance().setTheme("dark");
    EXPECT_TRUE(appearance().isDark());
    // The desktop changes while a theme is forced. The change does not show yet, but it must be
    // remembered, because the steps below fall back to it.
    appearance().applyPortalSetting("org.freedesktop.appearance", "color-scheme", 2u);
    EXPECT_TRUE(appearance().isDark());
    // A text that is no theme follows the desktop, which now prefers light.
    appearance().setTheme("Dark");
    // Theme names are matched with their case: "Dark" is not "dark", and the result is light
    // although the theme before it forced dark.
    EXPECT_FALSE(appearance().isDark());
    appearance().setTheme("system");
    EXPECT_FALSE(appearance().isDark());
}

TEST_F(AppearanceTest, aForcedWidgetAndItsChildrenResolveTheirOwnSide) {
    QWidget outer;
    auto* inner = new QWidget(&outer);
    auto* leaf = new QWidget(inner);
    // No widget is forced yet, so the leaf takes the desktop's side, which the fixture left light.
    EXPECT_EQ(Palette::canvas.on(leaf).name(), QStringLiteral("#f7faff"));
    Appearance::force(inner, ColorScheme::dark);
    EXPECT_EQ(Palette::canvas.on(leaf).name(), QStringLiteral("#070a0f"));
    // Forcing works downwards only: the parent of the forced widget keeps its side.
    EXPECT_EQ(Palette::canvas.on(&outer).name(), QStringLiteral("#f7faff"));
    // The nearest forced widget decides, so the leaf's own light beats the dark of its parent.
    Appearance::force(leaf, ColorScheme::light);
    EXPECT_FALSE(Appearance::isDark(leaf));
    // An empty scheme lifts the force. Both have to be lifted, since the leaf would stay light
    // through its own and not follow the desktop's switch to dark.
    Appearance::force(inner, std::nullopt);
    Appearance::force(leaf, std::nullopt);
    appearance().applyPortalSetting("org.freedesktop.appearance", "color-scheme", 1u);
    EXPECT_TRUE(Appearance::isDark(leaf));
}

// The setting and the report are opposites: animations off means reduced motion. Each of the two
// turns is reported once, hence the count of two. The test ends with animations on, which leaves
// the shared object as the later tests expect it.
TEST_F(AppearanceTest, reportsReducedMotionFromTheAnimationSetting) {
    QSignalSpy spy(&appearance(), &Appearance::reducedMotionChanged);
    appearance().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", false);
    EXPECT_TRUE(appearance().reducedMotion());
    appearance().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", true);
    EXPECT_FALSE(appearance().reducedMotion());
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(AppearanceTest, startWithoutAPortalKeepsTheFallbacksAndReturnsAtOnce) {
    appearance().start(); // the test bus (if any) has no portal: the call is asynchronous
    // Read without turning the event loop, so what is seen here is the state the fixture left:
    // light, with motion.
    EXPECT_FALSE(appearance().isDark());
    EXPECT_FALSE(appearance().reducedMotion());
}

} // namespace
