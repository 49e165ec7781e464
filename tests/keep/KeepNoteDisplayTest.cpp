// The keep card against nolvar-service: a note typed in the panel's ask box while the card shows, sent with
// Return, is the kept entry's summary; it is never asked of the assistant. Screenshots of the card with its
// note typed, light and dark.

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "keep/ScreenKeep.h"
#include "shell/NolvarApp.h"
#include "support/MainWindowFixture.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

class KeepNoteDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        ASSERT_TRUE(service->database().exec("INSERT INTO previews (account, name) VALUES (?, 'context')",
                                             {std::string(service::ServiceApp::localAccount)}));
        Start start;
        start.activate = false;
        startApp(start);
    }
};

TEST_F(KeepNoteDisplay, ANoteTypedOnTheCardIsTheKeptEntrysSummary) {
    QuickAsk& quick = engines->quickAsk();
    quick.start(app->model(), [this] { app->openMain(); });
    ASSERT_TRUE(spinUntil([&] { return app->model().me().has_value(); }));
    ScreenKeep& keep = engines->screenKeep();
    QImage picture(480, 140, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(22);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(picture.rect().adjusted(20, 20, -20, -20), QStringLiteral("Quarterly plan review"));
    }
    keep.setGrabber([picture]() -> QCoro::Task<std::optional<ScreenKeep::Grab>> {
        co_return ScreenKeep::Grab{Picked{QRectF(0, 0, 480, 140), QStringLiteral("Notes"), 0}, picture};
    });
    keep.keep();
    ASSERT_TRUE(spinUntil([&] { return keep.step() == ScreenKeep::Step::card; }, 30000));

    auto* panel = dynamic_cast<PanelController*>(&quick.panel());
    ASSERT_TRUE(panel);
    PanelView* view = panel->view();
    ASSERT_TRUE(spinUntil([&] {
        return view->placeholder() == "Add a note" && view->composer() && view->composer()->isVisible();
    }));
    Composer* composer = view->composer();
    composer->control().setText(QStringLiteral("Bring the budget sheet"));
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        saveShotOnDesktop(panel->panel(), "quick-ask", dark ? "keep-note-dark.png" : "keep-note-light.png",
                          dark);
    }
    storeTheme("light");
    QTest::keyClick(composer->messageField(), Qt::Key_Return);

    ASSERT_TRUE(spinUntil([&] { return keep.step() == ScreenKeep::Step::kept; }, 10000));
    const std::string id = keep.keptId().toStdString();
    ASSERT_FALSE(id.empty());
    const auto rows = service->database().query("SELECT text, kind FROM brain WHERE id = ?", {id});
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(service::Database::text(rows->front()[0]), "Bring the budget sheet");
    EXPECT_EQ(service::Database::text(rows->front()[1]), "note");
    // Nothing was asked: the chat stays empty and the field is cleared.
    EXPECT_TRUE(quick.conversation().messages().isEmpty());
    EXPECT_FALSE(quick.conversation().busy());
    // The note's box may have been replaced by the ask box once the keep card went.
    ASSERT_TRUE(view->composer());
    EXPECT_TRUE(view->composer()->field().text.isEmpty());
}
