// Screen keep in the running app under Xvfb: Ctrl+Alt+S sent by xdotool opens the region picker, a region
// dragged over a window showing known text is read back exactly on the keep card, and "Keep" sends the
// entry and its JPEG to the stand-in service. Screenshots of the card's faces, light and dark.

#include "app/AppScreens.h"
#include "ask/model/Conversation.h"
#include "ask/views/FollowUpDock.h"
#include "client/Settings.h"
#include "client/TokenStore.h"
#include "design/Dialog.h"
#include "design/Fonts.h"
#include "design/MButton.h"
#include "keep/KeepDock.h"
#include "keep/PageConsent.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "keep/ScreenKeep.h"
#include "keep/Selection.h"
#include "keep/ShadeWindow.h"
#include "keep/ShownPicture.h"
#include "platform/reading/TextReader.h"
#include "platform/x11/HotKey.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/FakeAtspi.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// The page reader holds the keep in its reading face until the test lets go.
bool readingHeld = false;

// Saves a light and a dark picture: "keep-card" gives keep-card-light.png and keep-card-dark.png.
// The theme is put back to light, because the dark pass comes last and would otherwise carry over
// into the next steps.
void both(QWidget* panel, const QString& name) {
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        saveShotOnDesktop(panel, "quick-ask", name + (dark ? "-dark.png" : "-light.png"), dark);
    }
    storeTheme("light");
}

} // namespace

class KeepDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        // Checked before the base fixture starts anything, so a machine without the tool skips
        // without launching the app.
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool sends the hot key";
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/me", standin::Reply::json(200, shellProfile("member", R"(["context"])")));
        // The id in this reply decides where the picture goes: k1 leads to the picture route on
        // the next line.
        service.on("POST", "/api/brain", standin::Reply::json(200, R"({"memory":{"id":"k1"}})"));
        service.on("PUT", "/api/brain/k1/picture", standin::Reply::json(200, "{}"));
        Start start;
        start.activate = false;
        startApp(start);
    }
};

TEST_F(KeepDisplay, KeepHotKeyPicksReadsAndKeepsARegion) {
    QuickAsk& quick = engines->quickAsk();
    quick.start(app->model(), [this] { app->openMain(); });
    // The last answer offers quick replies: the keep card will stand in their place while it shows.
    service.on(
        "POST", "/api/ask",
        standin::Reply::events({R"({"done":true,"text":"Which one?","chat":{"id":"c1","title":"Desks"},)"
                                R"("choices":["The studio","The office"]})"}));
    // Sets up an answer with choices, so that there is something for the keep card to hide and
    // later give back.
    quick.conversation().send(QStringLiteral("Which desks?"));
    ASSERT_TRUE(spinUntil([&] { return quick.conversation().followUp().has_value(); }, 10000));
    ScreenKeep& keep = engines->screenKeep();
    keep.follow();
    // The key press comes from another process and is lost if it is sent before the hot key is
    // registered.
    ASSERT_TRUE(spinUntil([&] { return keep.hotKey() && keep.hotKey()->registered(); }));

    QLabel page(QStringLiteral("Renew the studio lease by June\nAsk Dana about the new desks"));
    // Without a frame, the geometry below is exactly the page's own area: 520 by 160 from (100,
    // 80), so it ends at (620, 240).
    page.setWindowFlag(Qt::FramelessWindowHint);
    // A fixed font and pixel size keep the drawn text the same whatever the desktop's settings,
    // since it must be read back letter for letter.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    page.setFont(font);
    page.setMargin(30);
    page.setStyleSheet(QStringLiteral("background: white; color: black;"));
    page.setGeometry(100, 80, 520, 160);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, patientMs));
    // The picture of the screen is taken from what the screen shows: the page, drawn.
    ASSERT_TRUE(spinUntil([&] { return drawnOnScreen(&page); }));

    ASSERT_TRUE(runXTool("xdotool", {"key", "ctrl+alt+s"}));
    ShadeWindow* shade = nullptr;
    // The app does not hand out the shade, so it is looked for among the visible top-level windows
    // once the hot key has done its work.
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<ShadeWindow*>(w); s && s->isVisible())
                shade = s;
        return shade != nullptr;
    }));
    EXPECT_TRUE(keep.picking());
    // The drag stays 5 pixels inside each edge of the page. From (105, 85) to (615, 235) it covers
    // 510 by 150, the size the JPEG must have further down.
    QTest::mousePress(shade, Qt::LeftButton, {}, QPoint(105, 85));
    QTest::mouseMove(shade, QPoint(400, 180));
    QTest::mouseMove(shade, QPoint(615, 235));
    QTest::mouseRelease(shade, Qt::LeftButton, {}, QPoint(615, 235));

    // The panel is reached through its general interface; the test needs the real controller to
    // look at the view.
    auto* panel = dynamic_cast<PanelController*>(&quick.panel());
    ASSERT_TRUE(panel);
    // Accepts whichever step comes first after the pick, since the reading may be over before the
    // test looks.
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible() && keep.step() != ScreenKeep::Step::none; }));
    EXPECT_EQ(panel->view()->placeholder(), "Add a note");
    // Reading text from a picture can be slow, hence the long limit.
    ASSERT_TRUE(spinUntil([&] { return keep.step() == ScreenKeep::Step::card; }, 30000));
    ASSERT_TRUE(keep.capture());
    // Without a text reader the words cannot be checked, but the card, the sending and the picture
    // still are.
    if (TextReader::isAvailable()) {
        EXPECT_EQ(keep.capture()->text, "Renew the studio lease by June\nAsk Dana about the new desks");
        EXPECT_EQ(panel->view()->keepDock()->titleText(), "Renew the studio lease by June");
    }
    both(panel->panel(), QStringLiteral("keep-card"));
    // The choices must still exist while their dock is hidden: the card covers them and does not
    // throw them away.
    ASSERT_TRUE(panel->view()->followUp() && panel->view()->followUp()->choices());
    EXPECT_FALSE(panel->view()->followUp()->isVisible());

    QTest::mouseClick(panel->view()->keepDock()->keepButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return keep.step() == ScreenKeep::Step::kept; }));
    const auto posted = service.last("POST", "/api/brain");
    ASSERT_TRUE(posted);
    const JSON body = JSON::parse(QByteArray::fromStdString(posted->body));
    if (TextReader::isAvailable()) {
        EXPECT_EQ(body["picture_text"].text(),
                  "Renew the studio lease by June\nAsk Dana about the new desks");
    }
    // No extra wait is needed: the kept step is reached only after the picture has been sent as
    // well as the entry.
    const auto put = service.last("PUT", "/api/brain/k1/picture");
    ASSERT_TRUE(put);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(put->body), "JPEG").size(), QSize(510, 150));
    both(panel->panel(), QStringLiteral("keep-kept"));
    EXPECT_FALSE(panel->view()->followUp()->isVisible());
    // Once the keep is done with, the quick replies are back.
    keep.reset();
    // Read straight after the reset, so the quick replies have to return within that call.
    EXPECT_TRUE(panel->view()->followUp()->isVisible());
    EXPECT_EQ(panel->view()->followUp()->choices()->choices(), (QStringList{"The studio", "The office"}));
    keep.setEnabled(false);
}

TEST_F(KeepDisplay, TheCardReadsWithItsPictureAndNamesTheAppWithItsIcon) {
    QuickAsk& quick = engines->quickAsk();
    quick.start(app->model(), [this] { app->openMain(); });
    ScreenKeep& keep = engines->screenKeep();
    // The window the region is picked in carries its application's icon.
    QWidget source;
    // One flat colour means a single pixel from the middle is enough to recognise the icon, even
    // after scaling.
    QPixmap mark(48, 48);
    mark.fill(QColor(220, 40, 60));
    source.setWindowIcon(QIcon(mark));
    source.setGeometry(100, 80, 480, 140);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    // Static, so the grabber below can read it without a capture. A lambda's captures live in the
    // lambda and not in the coroutine it starts, so they could be gone when the coroutine resumes.
    static quint32 window = 0;
    window = quint32(source.winId());
    // Takes the place of the hot key and the drag: it returns a drawn picture together with the
    // place, the app name and the window it is said to come from.
    keep.setGrabber([]() -> QCoro::Task<std::optional<ScreenKeep::Grab>> {
        QImage picture(480, 140, QImage::Format_RGB32);
        picture.fill(QColor(250, 247, 240));
        QPainter painter(&picture);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(20, 50, QStringLiteral("Draft the launch notes for Friday"));
        painter.end();
        co_return ScreenKeep::Grab{Picked{QRectF(100, 80, 480, 140), QStringLiteral("Jotter"), 4242, window},
                                   picture};
    });
    // Set before the keep begins, or the reading step could pass before it is seen. The reader
    // then sleeps in 20 ms turns, which leaves the event loop free to paint the dock.
    readingHeld = true;
    keep.setPageReader([](Picked) -> QCoro::Task<BrowserPage::Result> {
        while (readingHeld)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return BrowserPage::Result();
    });
    keep.keep();
    auto* panel = dynamic_cast<PanelController*>(&quick.panel());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible() && keep.step() == ScreenKeep::Step::reading; }));
    KeepDock* dock = panel->view()->keepDock();
    // The picture is 64 by 48 while reading and must grow to 96 by 72 on the card, half as large
    // again each way.
    ASSERT_TRUE(spinUntil([&] { return dock->isVisible() && shownPicture(*dock) == QSize(64, 48); }));
    both(panel->panel(), QStringLiteral("keep-reading"));
    // The reader now returns an empty result, and the keep must reach its card all the same.
    readingHeld = false;
    ASSERT_TRUE(spinUntil([&] { return keep.step() == ScreenKeep::Step::card; }, 30000));
    ASSERT_TRUE(keep.capture());
    // Has to hold before the next line, which reads a pixel from the icon.
    ASSERT_FALSE(keep.capture()->appIcon.isNull());
    EXPECT_EQ(keep.capture()->appIcon.pixelColor(keep.capture()->appIcon.rect().center()),
              QColor(220, 40, 60));
    EXPECT_TRUE(dock->showsAppIcon());
    EXPECT_EQ(dock->sourceText(), "Jotter");
    ASSERT_TRUE(spinUntil([&] { return shownPicture(*dock) == QSize(96, 72); }));
    both(panel->panel(), QStringLiteral("keep-card-icon"));
    keep.discard();
}

TEST_F(KeepDisplay, TheQuestionBeforeReadingPagesShowsInTheMainWindow) {
    if (!PrivateBus::installed())
        GTEST_SKIP() << "dbus-daemon is not installed";
    FakeAtspi fake;
    const QString failed = fake.start();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    // Clears any stored answer, so that the question counts as not yet asked.
    settings::pageConsentAsked.remove();
    settings::pageConsentAllowed.remove();
    PageConsent consent(fake.session);
    // The window is opened only when the question needs a place to appear.
    consent.setWindow([this]() -> QWidget* {
        app->openMain();
        return app->window().root();
    });
    // The first call does not wait for the user: it answers no and leaves the question on screen.
    EXPECT_FALSE(await(consent.trusted()).value_or(true));
    ASSERT_TRUE(consent.dialog() && consent.dialog()->isPresented());
    both(&app->window(), QStringLiteral("page-question"));
    // Asking alone must not touch the accessibility switch; the click on Allow sets it, and
    // exactly once.
    EXPECT_EQ(fake.switchSets, 0);
    QTest::mouseClick(consent.allowButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return fake.enabled; }));
    EXPECT_EQ(fake.switchSets, 1);
    // After the click, the same call answers yes.
    EXPECT_TRUE(await(consent.trusted()).value_or(false));
}
