/*
 * Checks the small marks of the design (badge, avatar initials, space and own marks, product logo)
 * and the way a picture gets its image. Most tests are tables of inputs run through static
 * helpers, and the widgets are then asked whether they hid themselves. The picture tests replace
 * the network with a fake source: a Picture asks it for an address, loads the bytes from it and
 * keeps the image in a PictureCache. That load is a coroutine, so a test that waits for an image
 * turns the event loop first. Each test builds its own source and cache, and no state passes
 * between them.
 */
#include "client/PictureSource.h"
#include "design/Avatar.h"
#include "design/Badge.h"
#include "design/IconButton.h"
#include "design/OwnMark.h"
#include "design/OwnToggle.h"
#include "design/Picture.h"
#include "design/PictureCache.h"
#include "design/ProductLogo.h"
#include "design/SpaceMark.h"

#include "support/Await.h"

#include <QBuffer>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

TEST(Badge, tonesTakeTheirTokens) {
    EXPECT_EQ(Badge::foreground(Badge::Tone::neutral), Palette::textMuted);
    EXPECT_EQ(Badge::background(Badge::Tone::neutral), Palette::fill);
    EXPECT_EQ(Badge::foreground(Badge::Tone::brand), Palette::brandText);
    EXPECT_EQ(Badge::background(Badge::Tone::brand), Palette::brandSoft);
    EXPECT_EQ(Badge::foreground(Badge::Tone::success), Palette::success);
    EXPECT_EQ(Badge::background(Badge::Tone::warning), Palette::warningSoft);
    EXPECT_EQ(Badge::foreground(Badge::Tone::danger), Palette::danger);
    // A label that wrapped would ask for more height, so the fixed 20 shows that the text stays on
    // one line.
    Badge badge(Badge::Tone::brand, QStringLiteral("A rather long label that stays on one line"));
    EXPECT_EQ(badge.sizeHint().height(), 20);
}

TEST(Avatar, initials) {
    struct Case {
        QString name;
        QString initials;
    };
    // The rows fix how a name is cut. Outer blanks go, a hyphen does not split, and a third word
    // is ignored (OT, not OTT or OH). An email is split at the dot and its domain adds nothing. A
    // tab does not separate words, so the row with it yields one letter. The emoji takes two
    // QChars in a QString and must come out whole, not as half a pair.
    const Case cases[] = {
        {"Ada Lovelace", "AL"},
        {"  ada  ", "A"},
        {"ada.lovelace@example.com", "AL"},
        {"", ""},
        {"jean-paul sartre", "JS"},
        {"one two three", "OT"},
        {"élise\tmartin", "É"},
        {"🙂 smile", "🙂S"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Avatar::initials(c.name), c.initials) << c.name.toStdString();
    // The text does not grow in proportion to the avatar: 11 of 28 is about 0.39, while 13 of 40
    // is 0.325.
    EXPECT_EQ(Avatar::initialsSize(28), 11);
    EXPECT_EQ(Avatar::initialsSize(40), 13);
}

// Builds the account the space tests start from. `kind` tells a team workspace from a personal
// one, and `personal` is the id that is compared with an item's space id. The workspace is named
// Acme in each profile, which the toggle's label relies on.
Me profile(const QString& kind, const QString& personal, const QString& name = QStringLiteral("Ada"),
           const QString& email = QStringLiteral("ada.l@example.com")) {
    Me me;
    me.account.name = name;
    me.account.email = email;
    me.workspace.kind = kind;
    me.workspace.name = QStringLiteral("Acme");
    me.personal = personal;
    return me;
}

TEST(SpaceMark, letterAndPersonalAvatar) {
    EXPECT_EQ(SpaceMark::letter(QStringLiteral(" \tacme team")), QStringLiteral("A"));
    // A name of blanks alone has no letter, and the result is an empty text rather than a blank.
    EXPECT_EQ(SpaceMark::letter(QStringLiteral("  ")), QString());
    EXPECT_EQ(SpaceMark::personalAvatar(std::nullopt), (std::pair<QString, QString>{}));
    const Me nameless = profile(QStringLiteral("personal"), QStringLiteral("p1"), QString());
    EXPECT_EQ(SpaceMark::personalAvatar(nameless).second, QStringLiteral("ada.l@example.com"));
    EXPECT_EQ(Avatar::initials(SpaceMark::personalAvatar(nameless).second), QStringLiteral("AL"));
}

TEST(OwnMark, drawnOnlyForPersonalItemsInATeamWorkspace) {
    struct Case {
        std::optional<Me> me;
        QString spaceId;
        bool drawn;
    };
    // The mark needs a team workspace and an item whose space id equals the personal id. The last
    // row has both ids empty: they are equal, yet nothing is drawn, so an empty id must not count
    // as a match.
    const Case cases[] = {
        {profile(QStringLiteral("team"), QStringLiteral("p1")), QStringLiteral("p1"), true},
        {profile(QStringLiteral("team"), QStringLiteral("p1")), QStringLiteral("t9"), false},
        {profile(QStringLiteral("personal"), QStringLiteral("p1")), QStringLiteral("p1"), false},
        {std::nullopt, QStringLiteral("p1"), false},
        {profile(QStringLiteral("team"), QString()), QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OwnMark::applies(c.me, c.spaceId), c.drawn);
        QWidget host;
        auto* mark = new OwnMark(c.me, c.spaceId, &host);
        // The host is not shown, so isVisible would be false in each row. isHidden reports the
        // mark's own decision, whatever its parent does.
        EXPECT_EQ(mark->isHidden(), !c.drawn);
    }
}

TEST(OwnToggle, flipsAndNamesTheWorkspace) {
    QWidget host;
    auto* toggle = new OwnToggle(profile(QStringLiteral("team"), QStringLiteral("p1")), false, &host);
    EXPECT_FALSE(toggle->isHidden());
    EXPECT_EQ(toggle->label(), QStringLiteral("In Acme"));
    bool reported = false;
    // The signal is delivered directly during click(), so `reported` can be read on the next line
    // without turning the event loop.
    QObject::connect(toggle, &OwnToggle::onChanged, [&](bool on) { reported = on; });
    toggle->button()->click();
    EXPECT_TRUE(reported);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(toggle->button()->isActive());
    EXPECT_EQ(toggle->button()->label(), QStringLiteral("In your personal space"));
    // A new profile is weighed again on the living widget: the same toggle hides once the
    // workspace is personal.
    toggle->setMe(profile(QStringLiteral("personal"), QStringLiteral("p1")));
    EXPECT_TRUE(toggle->isHidden());
    auto* absent = new OwnToggle(std::nullopt, false, &host);
    EXPECT_TRUE(absent->isHidden());
}

TEST(PictureCache, dropsTheLeastRecentlyUsed) {
    // Room for two entries, so the third insert below has to push one out.
    PictureCache cache(2);
    QImage a(1, 1, QImage::Format_RGB32), b(2, 2, QImage::Format_RGB32), c(3, 3, QImage::Format_RGB32);
    cache.insert(QStringLiteral("a"), a);
    cache.insert(QStringLiteral("b"), b);
    ASSERT_TRUE(cache.find(QStringLiteral("a"))); // a is now the most recent
    // Without the lookup above, "a" would be the oldest entry and would go. The lookup renewed it,
    // so "b" is dropped instead.
    cache.insert(QStringLiteral("c"), c);
    EXPECT_TRUE(cache.find(QStringLiteral("a")));
    EXPECT_FALSE(cache.find(QStringLiteral("b")));
    EXPECT_TRUE(cache.find(QStringLiteral("c")));
}

// Pictures by address, counting the loads; an address it does not hold fails.
class FakePictures : public PictureSource {
public:
    // Turns down an empty path and nothing else. A file: path passes here, so when a Picture
    // reports no address for one, the refusal is the Picture's own.
    std::optional<QUrl> address(const QString& path) const override {
        return path.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(path));
    }
    // Notes the request before looking it up, so a load that fails is counted as well. The address
    // is taken by value, which keeps it alive in the coroutine's frame.
    QCoro::Task<std::optional<QByteArray>> load(QObject*, QUrl address) override {
        loads.append(address.toString());
        const auto it = pictures.constFind(address.toString());
        co_return it == pictures.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
    }
    QHash<QString, QByteArray> pictures;
    QStringList loads;
};

// Encodes a plain red image of the given size, so a test can recognise the decoded picture by its
// dimensions.
QByteArray png(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before it is saved.
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take the format from, so the format is named.
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(Picture, emptyPathShowsThePlaceholderWithoutARequest) {
    auto source = std::make_shared<FakePictures>();
    auto* placeholder = new QWidget;
    Picture picture(QString(), placeholder);
    picture.setSource(source);
    EXPECT_FALSE(picture.address());
    EXPECT_FALSE(picture.hasImage());
    EXPECT_EQ(picture.placeholder(), placeholder);
    Picture file(QStringLiteral("file:///etc/passwd"), nullptr);
    file.setSource(source);
    EXPECT_FALSE(file.address());
    EXPECT_TRUE(source->loads.isEmpty());
    // Without a source nothing loads.
    Picture sourceless(QStringLiteral("https://example.com/a.png"), new QWidget);
    sourceless.setSource(nullptr);
    EXPECT_FALSE(sourceless.address());
}

TEST(Picture, loadsFromItsSourceAndCaches) {
    auto source = std::make_shared<FakePictures>();
    source->pictures.insert(QStringLiteral("https://example.com/ok.png"), png(QSize(4, 2)));
    // Declared before the pictures that hold its address, so it is destroyed after them.
    PictureCache cache;
    Picture picture(QString(), new QWidget);
    picture.setCache(&cache);
    picture.setSource(source);
    picture.setPath(QStringLiteral("https://example.com/ok.png"));
    ASSERT_TRUE(test::spinUntil([&] { return picture.hasImage(); }));
    EXPECT_EQ(picture.image().size(), QSize(4, 2));
    EXPECT_EQ(source->loads.size(), 1);

    // Shown again from the cache, without a load.
    Picture again(QString(), nullptr);
    again.setCache(&cache);
    again.setSource(source);
    again.setPath(QStringLiteral("https://example.com/ok.png"));
    // Checked without turning the event loop: a cached image has to be there as soon as setPath
    // returns.
    EXPECT_TRUE(again.hasImage());
    EXPECT_EQ(source->loads.size(), 1);

    // A missing picture keeps the placeholder.
    Picture missing(QString(), new QWidget);
    missing.setCache(&cache);
    missing.setSource(source);
    missing.setPath(QStringLiteral("https://example.com/gone.png"));
    // The count includes the load of ok.png, so two means that the missing address has been asked
    // for.
    ASSERT_TRUE(test::spinUntil([&] { return source->loads.size() >= 2; }));
    // The condition cannot come true, so this turns the event loop until the limit runs out. A
    // wrong image would have time to appear before the check below.
    test::spinUntil([] { return false; }, 100);
    EXPECT_FALSE(missing.hasImage());
}

// The result is the part of the source to draw, in source coordinates. A 200 by 100 picture in a
// square keeps its full height and a width of 100, and the spare 100 is cut evenly, so the part
// starts at x 50. A 100 by 300 one loses 200 of its height and starts at y 100.
TEST(Picture, coverCutsTheLongSide) {
    EXPECT_EQ(Picture::coverSource(QSizeF(200, 100), QSizeF(40, 40)), QRectF(50, 0, 100, 100));
    EXPECT_EQ(Picture::coverSource(QSizeF(100, 300), QSizeF(50, 50)), QRectF(0, 100, 100, 100));
}

} // namespace

TEST(ProductLogo, imageNamesAndCorners) {
    EXPECT_EQ(ProductLogo::imageName("google"), "logo-google-calendar");
    EXPECT_EQ(ProductLogo::imageName("caldav"), "logo-apple-calendar");
    EXPECT_EQ(ProductLogo::imageName("slack"), "logo-slack");
    // The radius is 0.18 of the size, as 40 gives 7.2, but not below 2: a size of 10 would give
    // 1.8. The extra parentheses keep the macro from splitting its arguments at the comma inside
    // the braces.
    EXPECT_DOUBLE_EQ((ProductLogo{"x", 10}.radius()), 2.0);
    EXPECT_NEAR((ProductLogo{"x", 40}.radius()), 7.2, 1e-9);
}
