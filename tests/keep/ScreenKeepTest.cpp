// Screen keep against the stand-in service, with pictures handed in place of the region picker: the card,
// the twelve-key keep and its picture, a reply without an entry id, a failed picture upload, a note typed
// while the picture is still read, small and unfittable pictures.

#include "keep/ScreenKeep.h"
#include "ask/model/Conversation.h"
#include "client/Settings.h"
#include "design/Appearance.h"
#include "design/MarkdownView.h"
#include "design/Rise.h"
#include "design/Settled.h"
#include "keep/KeepDock.h"
#include "keep/PageConsent.h"
#include "keep/PanelPort.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "keep/ShownPicture.h"
#include "platform/reading/TextReader.h"
#include "shell/ShellFixture.h"

#include <QAccessible>
#include <QBuffer>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

// Stands in for the real panel with a plain flag, so a test can read whether the keep showed it
// without opening a window.
class FakeKeepPanel : public PanelPort {
public:
    bool isVisible() const override { return visible; }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    bool visible = false;
};

// Draws black text at 18 px on white, with baselines 36 apart starting at 40. Three lines fit the
// height of 140; a fourth would have its baseline at 148, outside the image.
QImage note(const QStringList& lines) {
    QImage image(480, 140, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(20, 40 + i * 36, lines.at(i));
    return image;
}

// Random pixels hardly compress as JPEG, which makes this a picture that no small byte limit can
// hold.
QImage noise(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < side; ++y) {
        // The row pointer is fetched anew for each y, because QImage may pad its rows. The OR in
        // the inner loop sets the alpha byte to 0xff, as Format_RGB32 expects.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            row[x] = random->generate() | 0xff000000u;
    }
    return image;
}

// The profile of a second account on this computer, which may keep screens too.
std::string anotherAccount() {
    std::string profile = shellProfile("member", R"(["context"])", false, "Bea Moreau");
    // The lengths 5 and 15 are those of the replaced id and address. If the fixture's profile
    // stops containing either, find gives npos and replace throws, so a changed fixture cannot
    // quietly yield the first account again.
    profile.replace(profile.find("acc-1"), 5, "acc-2");
    profile.replace(profile.find("ada@example.com"), 15, "bea@example.com");
    return profile;
}

JSON bodyOf(const standin::Recorded& request) {
    return JSON::parse(QByteArray::fromStdString(request.body));
}

class ScreenKeepTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs(shellProfile("member", R"(["context"])"));
        quick = std::make_unique<QuickAsk>();
        quick->setPanel(&panel);
        quick->start(*model, [] {});
        keep = std::make_unique<ScreenKeep>(*quick);
        // The picture is read through this when a grab runs, not copied when the grabber is set.
        // The region has the picture's size, and the app name "Notes" is what titles and sources
        // fall back to.
        keep->setGrabber([this]() -> QCoro::Task<std::optional<ScreenKeep::Grab>> {
            co_return ScreenKeep::Grab{Picked{QRectF(0, 0, 480, 140), QStringLiteral("Notes"), 0}, picture};
        });
    }
    void TearDown() override {
        // Reverse order of building: the keep refers to the quick ask, and the quick ask was
        // started on the fixture's model, so each goes before what it uses.
        keep.reset();
        quick.reset();
        ShellFixture::TearDown();
    }
    // Runs a keep up to the card, with a long wait because the text is read on the way. A failed
    // ASSERT returns from this helper only; the calling test goes on.
    void keepToCard() {
        keep->keep();
        ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::card; }, 30000));
    }
    // Matches the whole text of a toast, so a changed wording fails the tests that use it.
    bool hasToast(const QString& text) {
        for (const auto& t : model->toasts().items())
            if (t.text == text)
                return true;
        return false;
    }

    // Declared before the quick ask, which is given its address: members are destroyed in reverse
    // order, so the panel outlives it.
    FakeKeepPanel panel;
    std::unique_ptr<QuickAsk> quick;
    std::unique_ptr<ScreenKeep> keep;
    // The first line becomes the title wherever text can be read, so tests that expect a title
    // depend on the order here.
    QImage picture = note({"Plan the studio launch", "Call the printer on Monday"});
};

} // namespace

TEST_F(ScreenKeepTest, KeepsThePictureWithItsTextAndNote) {
    service.on("POST", "/api/brain", Reply::json(200, R"({"memory":{"id":"m1"}})"));
    service.on("PUT", "/api/brain/m1/picture", Reply::json(200, "{}"));
    keepToCard();
    EXPECT_TRUE(panel.visible);
    EXPECT_FALSE(keep->picking());
    // Asserted before the capture is dereferenced below, as the keep holds one only for part of
    // its life.
    ASSERT_TRUE(keep->capture());
    if (TextReader::isAvailable()) {
        EXPECT_EQ(keep->capture()->text, "Plan the studio launch\nCall the printer on Monday");
    }
    // The first line read is the title; with no reader installed there is no text, and the app's
    // name takes its place.
    EXPECT_EQ(ScreenKeep::pickTitle(*keep->capture()),
              TextReader::isAvailable() ? QStringLiteral("Plan the studio launch") : QStringLiteral("Notes"));

    // The spaces and the newline around the note are there to be trimmed: the summary posted below
    // is "for the launch".
    keep->save(QStringLiteral("  for the launch \n"));
    ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::kept; }));
    EXPECT_EQ(keep->keptId(), "m1");
    EXPECT_EQ(keep->keptWhere(), "Personal");
    const JSON body = bodyOf(*service.last("POST", "/api/brain"));
    // Pins the exact number of keys, so a field added to or dropped from the request fails here
    // even if the values checked below stay right.
    EXPECT_EQ(body.objectValue().size(), 12);
    EXPECT_TRUE(body["capture"].boolValue());
    EXPECT_EQ(body["kind"].text(), "note");
    EXPECT_EQ(body["summary"].text(), "for the launch");
    EXPECT_EQ(body["app"].text(), "Notes");
    EXPECT_EQ(body["space"].text(), "personal");
    EXPECT_EQ(body["title_by"].text(), "");
    // Not a browser's window: no page, and nobody was asked about reading one.
    EXPECT_EQ(body["page_url"].text(), "");
    EXPECT_EQ(body["page_title"].text(), "");
    EXPECT_FALSE(settings::pageConsentAsked.isStored());
    // The picture goes up in a second request, whose path holds the id from the reply to the
    // first.
    const auto put = service.last("PUT", "/api/brain/m1/picture");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->header("content-type").value_or(""), "image/jpeg");
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(put->body), "JPEG").size(), QSize(480, 140))
        << "a small picture is kept at its own size";

    // Undo takes the entry back and offers the same card again.
    service.on("DELETE", "/api/brain/m1", Reply::json(200, "{}"));
    // Undo works on the id the service gave, and the step moves from kept back to card rather than
    // to none.
    keep->undo(keep->keptId());
    ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::card; }));
    EXPECT_EQ(service.count("DELETE", "/api/brain/m1"), 1);
}

TEST_F(ScreenKeepTest, ThePageBehindTheRegionGoesWithTheKeep) {
    service.on("POST", "/api/brain", Reply::json(200, R"({"memory":{"id":"m4"}})"));
    service.on("PUT", "/api/brain/m4/picture", Reply::json(200, "{}"));
    // 130 user-perceived characters of two code points each.
    const QString title = QStringLiteral("e\u0301").repeated(130);
    // Static, so the reader below can use it without capturing it. It outlives a single run of the
    // test, hence the clear.
    static QList<Picked> read;
    read.clear();
    // Replaces the fixture's grabber with a pick that carries a browser's name and a nonzero third
    // value, to be recognised when it reaches the page reader.
    keep->setGrabber([this]() -> QCoro::Task<std::optional<ScreenKeep::Grab>> {
        co_return ScreenKeep::Grab{Picked{QRectF(10, 20, 480, 140), QStringLiteral("Firefox"), 4242},
                                   picture};
    });
    keep->setPageReader([title](Picked picked) -> QCoro::Task<BrowserPage::Result> {
        read.append(picked);
        co_return BrowserPage::Result{QStringLiteral("https://www.example.com/plan?q=1"), title,
                                      QStringLiteral("The whole page")};
    });
    keepToCard();
    // The page is read once for a keep, and the reader gets the pick whole: region, app name and
    // number.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first(), (Picked{QRectF(10, 20, 480, 140), QStringLiteral("Firefox"), 4242}));
    EXPECT_EQ(keep->capture()->page.text, "The whole page");
    // The page's title wins over the first line read in the picture. It is cut to 120 of its 130
    // characters, which is 240 QChars, and no accent is parted from its letter.
    EXPECT_EQ(ScreenKeep::pickTitle(*keep->capture()), QStringLiteral("e\u0301").repeated(120));
    EXPECT_EQ(ScreenKeep::sourceText(*keep->capture()), "example.com");
    keep->save(QString());
    ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::kept; }));
    const JSON body = bodyOf(*service.last("POST", "/api/brain"));
    EXPECT_EQ(body.objectValue().size(), 12);
    EXPECT_EQ(body["page_url"].text(), "https://www.example.com/plan?q=1");
    // The page's title is sent uncut with all 130 characters, while the entry's own title below is
    // the one cut to 120.
    EXPECT_EQ(body["page_title"].text(), title);
    EXPECT_EQ(body["title"].text(), QStringLiteral("e\u0301").repeated(120));
}

TEST(ScreenKeepSource, NamesThePageHostTheAppOrTheScreen) {
    const struct {
        const char* url;
        const char* app;
        const char* source;
    } cases[] = {
        {"https://www.example.com/a", "Firefox", "example.com"},
        {"https://docs.www.example.org/", "Firefox", "docs.example.org"},
        {"", "Notes", "Notes"},
        {"", "", "Your screen"},
    };
    for (const auto& c : cases) {
        ScreenKeep::Capture capture;
        capture.app = QString::fromUtf8(c.app);
        capture.page.url = QString::fromUtf8(c.url);
        EXPECT_EQ(ScreenKeep::sourceText(capture), QString::fromUtf8(c.source)) << c.url << c.app;
    }
}

TEST(ScreenKeepDetail, TheWordsReadOrTheLabels) {
    const QString forty(40, u'x');
    // Each row gives the text read, the labels and the detail expected. No app or page is set, so
    // the title comes from the first line. The first row leaves 23 characters, which stay although
    // short because there are no labels to give way to; the third leaves 47 and so beats its
    // label.
    const struct {
        const char* text;
        QStringList labels;
        ScreenKeep::Detail detail;
    } cases[] = {
        // Lines equal to the title are left out; the rest are joined with spaces.
        {"Plan the studio launch\nCall the printer\n\nMonday", {}, {"Call the printer Monday", {}}},
        // A reading text of 40 characters or fewer gives way to the labels; 41 or more does not.
        {"Plan the studio launch\nCall the printer", {"Desk", "Paper"}, {{}, {"Desk", "Paper"}}},
        {"Plan the studio launch\nCall the printer on Monday about the 300 flyers",
         {"Desk"},
         {"Call the printer on Monday about the 300 flyers", {}}},
        // Only the title read: the labels, or nothing.
        {"Plan the studio launch", {"Desk"}, {{}, {"Desk"}}},
        {"Plan the studio launch", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        ScreenKeep::Capture capture;
        capture.text = QString::fromUtf8(c.text);
        capture.labels = c.labels;
        EXPECT_EQ(ScreenKeep::detailOf(capture), c.detail) << c.text;
    }
    // The boundary itself: 40 characters give way to the label, and one more keeps the text. The
    // label stays set for both checks, so only the length changes the outcome.
    ScreenKeep::Capture exact;
    exact.app = "Notes";
    exact.text = forty;
    exact.labels = {"Desk"};
    EXPECT_EQ(ScreenKeep::detailOf(exact).labels, QStringList{"Desk"});
    exact.text = forty + "y";
    EXPECT_EQ(ScreenKeep::detailOf(exact).text, forty + "y");
}

TEST_F(ScreenKeepTest, TheCardShowsItsFacesAndAFinishedKeepLetsGoOfItsPicture) {
    service.on("POST", "/api/brain", Reply::json(200, R"({"memory":{"id":"m1"}})"));
    service.on("PUT", "/api/brain/m1/picture", Reply::json(200, "{}"));
    // Built before the keep starts, so it follows each step as it happens. As a local it is also
    // gone before TearDown destroys the keep it refers to.
    KeepDock dock(*keep);
    keepToCard();
    EXPECT_FALSE(dock.isHidden());
    EXPECT_EQ(dock.titleText(), ScreenKeep::pickTitle(*keep->capture()));
    EXPECT_EQ(dock.sourceText(), "Notes");
    // A pick that names no window has no app icon: the generic window icon stands in.
    EXPECT_TRUE(keep->capture()->appIcon.isNull());
    EXPECT_FALSE(dock.showsAppIcon());
    // The dock reads the profile of its own keep's quick ask: its team space makes the picker a choice.
    EXPECT_EQ(dock.spaceText(), "Personal");
    EXPECT_EQ(dock.spacePicker()->accessibleName(), "Keep in Personal");
    EXPECT_TRUE(dock.spacePicker()->isEnabled());
    keep->save(QString());
    ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::kept; }));
    ASSERT_TRUE(dock.keptLine());
    EXPECT_EQ(dock.keptLine()->text(), "Kept in Personal");
    // A reset from the kept step drops the capture with its picture, and the dock hides itself in
    // answer.
    keep->reset();
    EXPECT_EQ(keep->step(), ScreenKeep::Step::none);
    EXPECT_FALSE(keep->capture());
    EXPECT_TRUE(dock.isHidden());
}

// The card face rises in each time it comes on screen, from its first frame; with reduced motion it only
// fades, without moving.
TEST_F(ScreenKeepTest, TheCardFaceRisesInEachTimeItComesOnScreen) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // Goes through the same setting the desktop portal reports. The appearance is shared by
        // the whole process, so it is put back to true after the loop, or later tests would run
        // with reduced motion.
        Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", !reduced);
        KeepDock dock(*keep);
        dock.resize(600, 240);
        dock.show();
        Rise* rise = Rise::apply(dock.cardFace());
        QList<std::pair<double, double>> starts;
        // Samples opacity and offset at the moment the step becomes card, before time has passed
        // for the animation to move on. The dock is the context object, so the connection ends
        // with it and does not carry into the next round.
        QObject::connect(keep.get(), &ScreenKeep::stepChanged, &dock, [&] {
            if (keep->step() == ScreenKeep::Step::card && rise->isRunning())
                starts.append({rise->effect()->opacity(), rise->effect()->offset()});
        });
        // Twice, as a rise that played only the first time would leave one entry in the list. Each
        // round waits for the animation to end before the reset, so the second start is a fresh
        // one.
        for (int time = 0; time < 2; ++time) {
            keepToCard();
            ASSERT_TRUE(spinUntil([&] { return !rise->isRunning(); }));
            keep->reset();
        }
        // Both modes start fully transparent. The offset starts at the full distance with normal
        // motion and at 0 with reduced motion.
        const std::pair<double, double> start{0.0, reduced ? 0.0 : Rise::distance};
        EXPECT_EQ(starts, QList({start, start}));
    }
    Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", true);
}

TEST_F(ScreenKeepTest, ReadingShowsASmallPictureAndTheCardALargerOne) {
    KeepDock dock(*keep);
    dock.resize(600, 200);
    dock.show();
    keep->keep();
    // The step is already reading when keep() returns, before any event loop has run, so the small
    // picture can be checked at once.
    ASSERT_EQ(keep->step(), ScreenKeep::Step::reading);
    // This size and the card's 96 by 72 have the same 4:3 shape; the card's is half as large again
    // on each side.
    EXPECT_EQ(shownPicture(dock), QSize(64, 48));
    ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::card; }, 30000));
    EXPECT_EQ(shownPicture(dock), QSize(96, 72));
}

// The panel's canvas card stands on the brand's large shadow; its rows follow one another with no gap of
// the panel's own, and no room is kept for a keep card that does not show.
TEST_F(ScreenKeepTest, ThePanelCastsItsShadowAndStacksItsRowsWithoutGaps) {
    service.on("POST", "/api/ask",
               Reply::events({R"({"done":true,"text":"Fine.","chat":{"id":"c1","title":"Hello"}})"}));
    PanelView view(*quick, 460);
    view.show();
    quick->conversation().send(QStringLiteral("How are you?"));
    // Two rows are the question and its answer. Waiting for the conversation to be idle as well
    // makes sure the answer has ended.
    ASSERT_TRUE(spinUntil([&] { return view.rows().size() == 2 && !quick->conversation().busy(); }));
    ASSERT_TRUE(spinUntil([&] {
        // Layout changes are posted, not carried out at once. Delivering them on each pass settles
        // the geometry before it is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return view.rows()[1]->isVisible() && view.composer() && view.composer()->isVisible();
    }));
    // QRect::bottom() is the last row inside the rectangle, so the row right below starts at
    // bottom + 1. A gap of 4, for example, would show as + 5.
    EXPECT_EQ(view.rows()[1]->geometry().top(), view.rows()[0]->geometry().bottom() + 1);
    EXPECT_FALSE(view.keepDock()->isVisible());
    // Both edges are mapped to the view, as the two widgets' own coordinates cannot be compared.
    // The height is one past the last pixel, so here, unlike above, touching means equal. Any room
    // held for the hidden keep card would push the composer down.
    const int transcriptEnd = view.transcript()->mapTo(&view, QPoint(0, view.transcript()->height())).y();
    EXPECT_EQ(view.composer()->mapTo(&view, QPoint()).y(), transcriptEnd);

    // The card fades in with the first answer: drawn again until it has.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // Ten pixels into the bottom margin, below the card's lower edge, where only its shadow can
    // leave colour.
    const int under = view.height() - PanelView::margin + 10;
    EXPECT_TRUE(spinUntil([&] {
        // Cleared on every pass, since render paints over what is there and an earlier frame would
        // otherwise remain.
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window's background, which could make every pixel
        // opaque and hide whether there is a shadow.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return qAlpha(image.pixel(view.width() / 2, under)) > 0;
    })) << "the shadow under the card";
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "nothing in the far corner";
}

TEST_F(ScreenKeepTest, AReplyWithoutAnIdSendsNoPictureAndRemovesNothing) {
    service.on("POST", "/api/brain", Reply::json(200, R"({"memory":{"title":"x"}})"));
    keepToCard();
    keep->save(QString());
    // The step is card already before the save, so it cannot show by itself that the reply was
    // handled. The toast marks that moment.
    ASSERT_TRUE(spinUntil(
        [&] { return keep->step() == ScreenKeep::Step::card && model->toasts().items().size() > 0; }));
    EXPECT_TRUE(hasToast("Nolvar couldn't keep that. Try again."));
    // The paths an empty id would produce. Their counts must stay 0, for the picture upload and
    // for the removal alike.
    EXPECT_EQ(service.count("PUT", "/api/brain//picture"), 0);
    EXPECT_EQ(service.count("DELETE", "/api/brain/"), 0);
    EXPECT_EQ(service.count("DELETE", "/api/brain"), 0);
    EXPECT_TRUE(keep->capture()) << "the card can be kept again";
}

TEST_F(ScreenKeepTest, AFailedPictureRemovesTheEntry) {
    service.on("POST", "/api/brain", Reply::json(200, R"({"memory":{"id":"m2"}})"));
    // The entry exists by the time its picture is refused, so it has to be taken out again or it
    // would stay without a picture.
    service.on("PUT", "/api/brain/m2/picture", Reply::json(500, R"({"error":"Disk full."})"));
    service.on("DELETE", "/api/brain/m2", Reply::json(200, "{}"));
    keepToCard();
    keep->save(QString());
    // The removal is awaited first and the card after it, so the test ends only when the failed
    // keep has been undone on both sides.
    ASSERT_TRUE(spinUntil([&] { return service.count("DELETE", "/api/brain/m2") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::card; }));
}

TEST_F(ScreenKeepTest, ANoteTypedWhileReadingWaitsForTheCard) {
    service.on("POST", "/api/brain", Reply::json(200, R"({"memory":{"id":"m3"}})"));
    service.on("PUT", "/api/brain/m3/picture", Reply::json(200, "{}"));
    keep->keep();
    ASSERT_EQ(keep->step(), ScreenKeep::Step::reading);
    EXPECT_TRUE(quick->noteMode());
    keep->keep(); // a second press while picking is ignored
    // Saving during the reading posts nothing yet: the note is held and the save goes ahead once
    // the card is reached, with no second call from here.
    keep->save(QStringLiteral("typed early"));
    ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::kept; }, 30000));
    // A single entry shows both that the second press started no keep of its own and that the held
    // note was sent once.
    EXPECT_EQ(service.count("POST", "/api/brain"), 1);
    EXPECT_EQ(bodyOf(*service.last("POST", "/api/brain"))["summary"].text(), "typed early");
}

// Sign-out ends a keep at whatever step it stands and lets go of all of it: once another account has
// signed in, nothing of it shows, comes back or is posted, not even a note typed while it was read.
TEST_F(ScreenKeepTest, SignOutEndsAKeepAtEveryStepAndTheNextAccountPostsNothingOfIt) {
    // Names the step at which the sign-out strikes. For reading and keeping, a delay below holds
    // the keep there; card and kept are steps where it rests by itself.
    enum class At { reading, card, keeping, kept };
    struct Case {
        const char* name;
        At at;
    };
    const Case cases[] = {
        {"being read", At::reading}, {"shown", At::card}, {"being saved", At::keeping}, {"kept", At::kept}};
    const std::string other = anotherAccount();
    const BrowserPage::Result page{"https://docs.example.com/plan", "Launch plan",
                                   "The first account's page"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply posted = Reply::json(200, R"({"memory":{"id":"m1"}})");
        // Holds the reply for 800 ms, so the keep is still being saved when the account signs out
        // and the reply arrives under the next one.
        posted.delayMs = c.at == At::keeping ? 800 : 0;
        service.on("POST", "/api/brain", posted);
        service.on("PUT", "/api/brain/m1/picture", Reply::json(200, "{}"));
        // Likewise holds the page read for 800 ms, so the reading ends only after the other
        // account has signed in.
        const int pageMs = c.at == At::reading ? 800 : 0;
        keep->setPageReader([page, pageMs](Picked) -> QCoro::Task<BrowserPage::Result> {
            if (pageMs > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(pageMs));
            co_return page;
        });
        keep->keep();
        if (c.at == At::reading) {
            ASSERT_EQ(keep->step(), ScreenKeep::Step::reading);
            // This note waits for the card, so a keep that outlived the sign-out would post it as
            // the second account.
            keep->save(QStringLiteral("typed while read"));
        } else {
            ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::card; }, 30000));
            ASSERT_EQ(keep->capture()->page, page);
            if (c.at != At::card)
                keep->save(QStringLiteral("the first account's note"));
            if (c.at == At::keeping) {
                // Signing out only after the request has arrived makes sure a reply is on its way.
                // The count starts from 0 in each case because the log was cleared in the one
                // before.
                ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/brain") == 1; }));
            }
            if (c.at == At::kept) {
                ASSERT_TRUE(spinUntil([&] { return keep->step() == ScreenKeep::Step::kept; }));
            }
        }
        store->items.remove(TokenStore::deviceTokenKey);
        model->signOutLocally();
        // Cleared after the sign-out, so the counts below hold only what was sent from then on,
        // not the first account's own requests.
        service.clearLog();
        signInAs(other);
        // Past the held page read and the held reply.
        QTest::qWait(1200);
        settle();
        EXPECT_EQ(keep->step(), ScreenKeep::Step::none);
        EXPECT_FALSE(keep->capture());
        EXPECT_TRUE(keep->readingImage().isNull());
        EXPECT_FALSE(keep->picking());
        EXPECT_TRUE(keep->keptId().isEmpty());
        EXPECT_TRUE(keep->keptWhere().isEmpty());
        EXPECT_TRUE(keep->takeReturnedNote().isEmpty());
        // With no card to save, this must post nothing. It would also bring out a capture left
        // behind, which would then go up with the new note.
        keep->save(QStringLiteral("the second account's note"));
        settle();
        EXPECT_EQ(service.count("POST", "/api/brain"), 0);
        EXPECT_EQ(service.count("PUT", "/api/brain/m1/picture"), 0);
        // The next case starts with the first account again, as the fixture's SetUp left it.
        signInAs(shellProfile("member", R"(["context"])"));
    }
}

// Everything a widget under `root` holds as text or offers a screen reader, shown or hidden; and how many
// of its labels still hold a picture.
struct Held {
    QStringList texts;
    int pictures = 0;
};
// Walks the whole tree below the root and collects texts from labels, markdown views and the
// accessibility interfaces. The same text may turn up several times, which does no harm to a
// search for leftovers.
Held heldUnder(QWidget* root) {
    Held held;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren leaves out the widget it is called on, so the root is added by hand.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            held.texts << label->text();
            if (!label->pixmap().isNull())
                ++held.pictures;
        }
        if (auto* markdown = qobject_cast<MarkdownView*>(widget))
            held.texts << markdown->text();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face)
            continue;
        for (const auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
            held.texts << face->text(kind);
        // Null for widgets that offer no text interface; for the others this takes in the full
        // content, such as what stands in an input field.
        if (QAccessibleTextInterface* text = face->textInterface())
            held.texts << text->text(0, text->characterCount());
    }
    return held;
}

// The panel hides at sign-out; what it held of that account goes with it, so the next account finds nothing
// of the last answer or of the keep card in it, shown, hidden or offered to a screen reader.
TEST_F(ScreenKeepTest, ThePanelHoldsNothingOfTheLastAccountAfterSignOut) {
    // The answer arrives in two pieces and then whole with the chat's title. Each text, once
    // joined, contains "first account", the words looked for later.
    service.on("POST", "/api/ask",
               Reply::events({R"({"d":"The first account's "})", R"({"d":"answer"})",
                              R"({"done":true,"text":"The first account's answer","chat":{"id":"c1",)"
                              R"("title":"The first account's chat"}})"}));
    keep->setPageReader([](Picked) -> QCoro::Task<BrowserPage::Result> {
        co_return BrowserPage::Result{"https://docs.example.com/plan", "The first account's page",
                                      "Read on the first account's page"};
    });
    PanelView view(*quick, 460);
    view.show();
    quick->conversation().send(QStringLiteral("The first account's question"));
    ASSERT_TRUE(spinUntil([&] { return view.rows().size() == 2 && !quick->conversation().busy(); }));
    keepToCard();
    settle();
    // Picks out the texts that belong to the first account by their wording or by the page's host,
    // so anything added to this test needs one of these marks to be found.
    const auto first = [](const Held& held) {
        QStringList found;
        for (const QString& text : held.texts)
            if (text.contains(QStringLiteral("first account")) ||
                text.contains(QStringLiteral("docs.example")))
                found << text;
        return found;
    };
    // Without this check the one after the sign-out could pass simply because the search finds
    // nothing at all.
    ASSERT_FALSE(first(heldUnder(&view)).isEmpty()) << "the panel shows the first account's work";

    store->items.remove(TokenStore::deviceTokenKey);
    model->signOutLocally();
    signInAs(anotherAccount());
    settle();
    const Held held = heldUnder(&view);
    // The leftovers are joined into one string, so a failure prints what was still held and not
    // just how many.
    EXPECT_EQ(first(held).join(QStringLiteral(" | ")).toStdString(), "") << "held after the sign-out";
    // Counts every label under the view, hidden ones too, so any pixmap that remains in a label
    // fails here, whatever it shows.
    EXPECT_EQ(held.pictures, 0) << "a picture of the first account's screen";
}

TEST_F(ScreenKeepTest, PicturesAreEncodedAtTheirOwnSizeOrSmaller) {
    EXPECT_TRUE(ScreenKeep::encodeJPEG(note({"small"})));
    // Stretched to 3000 wide, beyond the 2000 allowed, so the encoder has to shrink it. The width
    // is taken from the decoded JPEG, not from what the encoder was given.
    const auto large = ScreenKeep::encodeJPEG(note({"x"}).scaled(3000, 900));
    ASSERT_TRUE(large);
    EXPECT_LE(QImage::fromData(*large, "JPEG").width(), 2000);
    // Nothing fits: none, at every size tried.
    EXPECT_FALSE(ScreenKeep::encodeJPEG(noise(900), 20000));
    // From 480 by 140 down to 240 wide: both sides are halved, so the shape is kept.
    EXPECT_EQ(ScreenKeep::downscale(note({"a"}), 240).size(), QSize(240, 70));
}
