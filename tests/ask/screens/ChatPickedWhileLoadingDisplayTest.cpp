// A chat picked while the service is slow to give it, in the app's real main window on a real X server
// against nolvar-service, picked through the window system: its thread shows the loading sign, named for a
// reader, from the press on.

#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "service/Faults.h"
#include "session/Place.h"
#include "shell/Rail.h"
#include "shell/RecentList.h"
#include "support/MainWindowFixture.h"
#include "support/Xdotool.h"

#include <QAccessible>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

const QString welcome = QStringLiteral("welcome-chat");
const QString plans = QStringLiteral("plans-chat");

} // namespace

class ChatPickedWhileLoadingDisplay : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        Start start;
        start.size = QSize(1200, 800);
        startApp(start);
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->isVisible(); }));
    }

    ChatScreen* screen() const { return shownScreen<ChatScreen>(); }
    bool loaded(const QString& id) const {
        return screen() && screen()->conversation().id() == id && !screen()->conversation().opening() &&
               screen()->thread()->isVisible();
    }

    // The service holds the chat's next load until released.
    void holdLoad(const QString& id) {
        service->faults().add(service::Fault{
            "GET", "/api/chats/" + id.toStdString(), service::Fault::Kind::late, 500, {}, -1, 1});
    }
    bool loadHeld() {
        return spinUntil([&] { return service->faults().held() == 1; }, 10000);
    }
    // A click on a recent chat's row, its load not waited for; the place names it.
    void pick(const QString& id) {
        RecentList* recents = rail()->recentList();
        ASSERT_TRUE(spinUntil([&] { return recents->rowRect(id).has_value(); })) << id.toStdString();
        ASSERT_TRUE(settled([&] {
            QStringList ids;
            for (const ChatSummary& chat : recents->chats())
                ids << chat.id;
            return ids;
        }));
        clickThroughServer(recents, [&] { return recents->rowRect(id).value_or(QRectF()).toRect(); });
        ASSERT_TRUE(spinUntil([&] { return model().place() == Place::chat(id); })) << id.toStdString();
    }
    void open(const QString& id) {
        pick(id);
        ASSERT_TRUE(spinUntil([&] { return loaded(id); })) << id.toStdString();
    }
};

// Picked from a chat with a thread, and from the new chat's home: from the press on, and for as long as the
// service holds the load, the thread holds none of what was shown before and shows the loading sign in its
// middle, which a reader hears named; once the chat has loaded, the sign goes.
TEST_F(ChatPickedWhileLoadingDisplay, APickedChatShowsItIsLoadingFromThePressOn) {
    if (!hasXdotool())
        GTEST_SKIP() << "xdotool clicks";
    struct Case {
        const char* from;
        bool home;
    };
    for (const Case& c : {Case{"the new chat's home", true}, Case{"another chat's thread", false}}) {
        SCOPED_TRACE(c.from);
        if (c.home) {
            model().setPlace(Place::chat(), {PlaceRequest::newChat()});
            ASSERT_TRUE(spinUntil([&] { return screen() && screen()->showsHome(); }));
        } else {
            open(welcome);
            ASSERT_FALSE(screen()->thread()->rows().isEmpty());
        }
        holdLoad(plans);
        pick(plans);
        ChatThread* thread = screen()->thread();
        QWidget* sign = thread->openingSign();
        EXPECT_TRUE(thread->isVisible()) << "the home stays for a chat picked";
        EXPECT_TRUE(thread->rows().isEmpty()) << "the last chat's thread stays under the picked one";
        EXPECT_TRUE(sign->isVisible()) << "a blank thread while the chat loads";
        ASSERT_TRUE(loadHeld());
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(sign);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->text(QAccessible::Name).toStdString(), "Loading the chat");
        EXPECT_FALSE(heard->state().invisible);
        const QRect viewport = thread->scroller()->viewport()->rect();
        const QPoint middle = sign->geometry().center();
        EXPECT_LE((middle - viewport.center()).manhattanLength(), 4)
            << "the sign stands at " << middle.x() << "," << middle.y() << " in a thread of "
            << viewport.width() << "x" << viewport.height();
        shoot("chat", QStringLiteral("picked-loading-from-%1.png").arg(c.home ? "home" : "thread"));
        service->faults().release();
        ASSERT_TRUE(spinUntil([&] { return loaded(plans); }, 10000));
        EXPECT_FALSE(sign->isVisible()) << "the sign stays over the loaded chat";
    }
}
