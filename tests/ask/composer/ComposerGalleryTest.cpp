// Pictures of the composer's views with realistic content, light and dark, for people to look at:
// <build>/gallery/composer/*.png. The run checks only that each could be drawn and saved.

#include "ask/composer/AboutPicker.h"
#include "ask/composer/Blank.h"
#include "ask/composer/Composer.h"
#include "ask/composer/ComposerMenu.h"
#include "ask/composer/EntryComposer.h"
#include "ask/composer/LimitsRing.h"
#include "ask/composer/MenuPanel.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Palette.h"
#include "platform/sound/WavFileBackend.h"
#include "session/AppModel.h"
#include "support/ServiceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// A canvas-coloured page that holds one view.
class Page : public QWidget {
public:
    explicit Page(QSize size) { resize(size); }

protected:
    // The colour is resolved at each paint for this very widget, so a page whose appearance has
    // just been forced is drawn in the new scheme.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::canvas.on(this)); }
};

// Takes the same page twice, light first, and leaves it dark. A failed save is reported without
// stopping, so the remaining pictures are still made.
void save(QWidget* page, const QString& name) {
    const QString folder = QStringLiteral(NOLVAR_GALLERY_DIR);
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        // The scheme is forced before the wait, so that the repaint and any entrance it starts are
        // over when the picture is taken.
        Appearance::force(page, dark ? ColorScheme::dark : ColorScheme::light);
        QTest::qWait(450); // entrances finish
        const QString file = folder + "/" + name + (dark ? "-dark.png" : "-light.png");
        EXPECT_TRUE(page->grab().save(file)) << file.toStdString();
    }
}

class ComposerGallery : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        registerFonts();
        service.on("GET", "/api/limits",
                   standin::Reply::json(200, R"({"rows":[{"label":"Questions","part":0.42}]})"));
        // The titles include a long one and an empty one, so the picker's picture shows how both
        // are laid out.
        service.on(
            "GET", "/api/brain",
            standin::Reply::json(
                200,
                R"({"memories":[)"
                R"({"id":"m1","title":"Weekly sync","kind":"seance","meeting_date":"2026-03-05"},)"
                R"({"id":"m2","title":"Roadmap review with the design team","kind":"seance","meeting_date":"2026-02-26"},)"
                R"({"id":"m3","title":"Reading list","kind":"note","meeting_date":"2026-02-20"},)"
                R"({"id":"m4","title":"","kind":"note"}]})"));
        service.on("GET", "/api/brain/projects",
                   standin::Reply::json(200, R"({"projects":[{"name":"Launch"}]})"));
    }
    // Dictation without any sound files and with an empty chime, enough to build a composer that
    // neither listens nor sounds.
    Dictation::Dependencies quiet() {
        Dictation::Dependencies d;
        d.audio = std::make_shared<WavFileBackend>(WavFileBackend::Options{});
        d.chime = [] {};
        return d;
    }
    // The clock comes from the base fixture, which is constructed before this member and destroyed
    // after it.
    AppModel app{clock};
};

// Each block makes its own page and lets it go at the closing brace, so no view carries over into
// the next picture. A failed ASSERT ends the whole run, and the blocks after it make no pictures.
TEST_F(ComposerGallery, views) {
    {
        Page page({640, 220});
        auto* column = new QVBoxLayout(&page);
        Conversation conversation;
        auto* composer = new Composer(
            app, conversation, true, "Ask anything", true, [] {}, {}, nullptr, quiet());
        column->addStretch(1);
        column->addWidget(composer);
        page.show();
        // The ring has no width until the limits have come from the service. A picture taken
        // earlier would lack it.
        ASSERT_TRUE(spinUntil([&] { return composer->ring()->width() > 0; }));
        save(&page, "composer-home");
        composer->control().setText("What did we decide about the launch date in ");
        composer->control().insertAbout("m1", "Weekly sync", 0, true);
        save(&page, "composer-chip");
    }
    {
        Page page({640, 320});
        FieldControl control;
        ComposerMenu menu(control);
        // The scopes offered after "/" are built from this profile, and without one the menu has
        // no rows to draw.
        menu.setMe(Me::from(JSON::parse(QByteArray(
            R"({"account":{"id":"u"},"workspaces":[{"id":"1","name":"Studio Team","handle":"studio"},)"
            R"({"id":"2","name":"Personal","handle":"me","kind":"personal"}]})"))));
        menu.setBefore("/");
        auto* panel = new MenuPanel(menu, &page);
        panel->place(20, 620, 300);
        page.show();
        panel->show();
        save(&page, "menu-scopes");
    }
    {
        Page page({380, 420});
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        auto* picker = new AboutPicker([](const QString&, const QString&) {});
        column->addWidget(picker);
        page.show();
        // The wait makes sure that the picture holds the loaded entries and not the state before
        // them.
        ASSERT_TRUE(spinUntil([&] { return picker->isLoaded(); }));
        save(&page, "about-picker");
    }
    {
        Page page({400, 120});
        auto* ring = new LimitsRing(&page);
        ring->move(20, 20);
        // The limits are given directly, without the service. One reset time lies far ahead, so it
        // stays in the future, and the last part of 1.2 shows how a value above the whole is
        // drawn.
        ring->setLimits(JSON::parse(QByteArray(
            R"({"label":"Pro","rows":[{"label":"Questions this week","part":0.42,"resets_at":"2099-01-01T09:00:00Z"},)"
            R"({"label":"Deep thinking today","part":0.86},{"label":"Files","part":1.2}]})")));
        page.show();
        QTest::mouseClick(ring, Qt::LeftButton);
        // The popover is used right below, so the run must not go on unless the click has opened
        // it.
        ASSERT_TRUE(ring->isOpen());
        // The scheme is forced on the popover itself, because it is the popover and not the page
        // that is grabbed. For the same reason save() is not used here.
        Appearance::force(ring->popover(), ColorScheme::light);
        const QString folder = QStringLiteral(NOLVAR_GALLERY_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(ring->popover()->grab().save(folder + "/limits-popover-light.png"));
        Appearance::force(ring->popover(), ColorScheme::dark);
        // Lets the pending events caused by the change of scheme be handled before the second
        // picture.
        QCoreApplication::processEvents();
        EXPECT_TRUE(ring->popover()->grab().save(folder + "/limits-popover-dark.png"));
        ring->popover()->withdraw();
    }
    {
        // Declared ahead of the page, so it is destroyed after it. The dropped files therefore
        // exist for as long as the entry composer does.
        QTemporaryDir dir;
        // Writes one file and returns its local URL. The file object closes when the function
        // returns, so the bytes are on disk before dropFiles sees the URL.
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            return QUrl::fromLocalFile(dir.filePath(name));
        };
        Page page({640, 300});
        auto* column = new QVBoxLayout(&page);
        auto* entry = new EntryComposer(app, "seance", false, "Back to the chat", {}, {});
        column->addWidget(entry);
        page.show();
        // The seven characters repeated 300 times make a transcript of 2100 bytes, next to a short
        // summary.
        entry->dropFiles({write("Weekly-sync__2026-03-05.vtt", QByteArray("WEBVTT ").repeated(300)),
                          write("summary.md", "The launch moves to May.")});
        // The fields are filled after the drop, so these texts are the last ones set before the
        // picture.
        entry->whoField()->setText("Ann, Bob and Carl");
        entry->projectField()->setText("Launch");
        save(&page, "entry-seance");
    }
}

} // namespace
