// The sidebar and the window's furniture as a person meets them on a real X server: a recent chat's Rename
// and Share from its options button and from its right-click menu, a dialog that grows after it opened and
// one taller than the window, folding the sidebar (animated, and still folded after a relaunch), the
// palette's fade, and what assistive technologies read of the rows and the decorations. Screenshots land in
// the build folder.

#include "ask/screens/ChatShareForm.h"
#include "client/Settings.h"
#include "design/Appearance.h"
#include "design/Avatar.h"
#include "design/BrandText.h"
#include "design/Decorative.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Palette.h"
#include "design/RailRow.h"
#include "design/SelectField.h"
#include "design/SpaceMark.h"
#include "design/Spinner.h"
#include "design/TokenLabel.h"
#include "shell/AccountRow.h"
#include "shell/RecentList.h"
#include "shell/RecentRow.h"
#include "shell/RenameForm.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "support/MainWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

void setReducedMotion(bool reduced) {
    Appearance::shared().applyPortalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                            QStringLiteral("enable-animations"), QVariant(!reduced));
}

// How many pixels of a menu row are close to a colour.
int pixelsNear(const QImage& image, const QRect& row, const QColor& colour) {
    int near = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            near += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) <
                    60;
        }
    return near;
}

} // namespace

class SidebarDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        service.on("GET", "/api/chats/:id/share", standin::Reply::json(200, R"({"share":null})"));
        service.on("PATCH", "/api/chats/:id", standin::Reply::json(200, R"({"ok":true})"));
    }
    void TearDown() override {
        setReducedMotion(false);
        StandInWindowFixture::TearDown();
    }

    void startSignedIn() {
        startApp();
        ASSERT_TRUE(spinUntil([&] { return rail()->recentList()->chats().size() == 2; }));
    }

    // Opens a recent chat's options as a person does: hovering the row and clicking its options button, or
    // right-clicking the row.
    QMenu* openOptions(const QString& chatId, bool rightClick) {
        RecentList* list = rail()->recentList();
        const std::optional<QRectF> row = list->rowRect(chatId);
        if (!row)
            return nullptr;
        const QPoint at = row->center().toPoint();
        if (rightClick) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->mapToGlobal(at));
            QApplication::sendEvent(list, &event);
        } else {
            // The pointer comes to the row from elsewhere, so the row hears it arrive. Just after a dialog
            // closed, a busy machine can leave the row unhovered, and a person moves the pointer again.
            bool hovered = false;
            for (int attempt = 0; attempt < 5 && !hovered; ++attempt) {
                QTest::mouseMove(list, QPoint(1, 1));
                QTest::mouseMove(list, at);
                hovered = spinUntil([&] { return list->hoveredId() == chatId; }, 2000);
            }
            if (!hovered)
                return nullptr;
            QTest::mouseClick(list, Qt::LeftButton, {}, RecentRow::optionsRect(*row).center().toPoint());
        }
        return openedMenu();
    }

    // The dialog the sidebar shows, once its card has risen into place.
    Dialog* shownDialog() {
        Dialog* dialog = nullptr;
        spinUntil([&] {
            dialog = rail()->openDialog();
            return dialog && dialog->card() && dialog->card()->isVisible();
        });
        QTest::qWait(350);
        return dialog;
    }

    DialogHost* host() const { return DialogHost::of(window->root()); }

    // Whether a widget of the card lies wholly inside the card's frame.
    bool insideCard(QWidget* widget) const {
        const QRect shown(widget->mapTo(host(), QPoint(0, 0)), widget->size());
        return host()->cardRect().contains(shown);
    }
};

TEST_F(SidebarDisplay, RenameAndShareOpenFromTheOptionsButtonAndFromTheRightClickMenu) {
    startSignedIn();
    struct Case {
        const char* how;
        bool rightClick;
        const char* item;
    };
    const Case cases[] = {{"options button", false, "Rename"},
                          {"options button", false, "Share"},
                          {"right click", true, "Rename"},
                          {"right click", true, "Share"}};
    int renames = 0;
    bool tintChecked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.item);
        QMenu* menu = openOptions("c1", c.rightClick);
        ASSERT_TRUE(menu);
        if (!tintChecked) {
            // "Delete" reads in the danger tint, its title as well as its icon; "Share" does not.
            QTest::qWait(100);
            const QImage picture = menu->grab().toImage();
            const QColor danger = Palette::danger.resolve(false);
            const auto rowOf = [&](const QString& text) {
                for (QAction* action : menu->actions())
                    if (action->text() == text)
                        return menu->actionGeometry(action);
                return QRect();
            };
            const QRect deleteRow = rowOf("Delete");
            const QRect titleOnly = deleteRow.adjusted(40, 0, 0, 0); // past the icon
            EXPECT_GT(pixelsNear(picture, titleOnly, danger), 10);
            EXPECT_EQ(pixelsNear(picture, rowOf("Share"), danger), 0);
            tintChecked = true;
        }
        pick(menu, c.item);
        Dialog* dialog = shownDialog();
        ASSERT_TRUE(dialog);
        if (QString(c.item) == "Rename") {
            EXPECT_EQ(dialog->card()->titleLabel()->text(), "Rename chat");
            RenameForm* form = rail()->renameForm();
            ASSERT_TRUE(form);
            EXPECT_EQ(form->text(), model().recents()[0].title);
            const QString title = QString("Plan %1").arg(++renames);
            typeInto(form->field()->editor(), title);
            click(form->saveButton());
            ASSERT_TRUE(spinUntil([&] { return model().recents()[0].title == title; }));
            EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("PATCH", "/api/chats/:id")->body)),
                      JSON::object({{"title", title}}));
            EXPECT_EQ(service.last("PATCH", "/api/chats/:id")->path, "/api/chats/c1");
        } else {
            EXPECT_EQ(dialog->card()->titleLabel()->text(), "Share");
            auto* form = dialog->card()->findChild<ChatShareForm*>();
            ASSERT_TRUE(form) << "the Share dialog has no form";
            ASSERT_TRUE(spinUntil([&] { return form->isLoaded(); }));
            EXPECT_EQ(service.last("GET", "/api/chats/:id/share")->path, "/api/chats/c1/share");
            EXPECT_TRUE(form->visibilityField()->isVisible());
            EXPECT_TRUE(form->saveButton()->isVisible());
            EXPECT_TRUE(insideCard(form->saveButton()));
            if (!c.rightClick)
                shootBoth("sidebar", "share");
            QTest::keyClick(host(), Qt::Key_Escape);
        }
        ASSERT_TRUE(spinUntil([&] { return !rail()->openDialog(); }));
        waitForNoDialog();
    }
}

// A card grows with its content after it opened (the share form's link row), and one taller than the
// window scrolls with its scroll bar shown.
TEST_F(SidebarDisplay, ADialogGrowsWithItsContentAndScrollsWhenTallerThanTheWindow) {
    service.on(
        "POST", "/api/chats/:id/share",
        standin::Reply::json(200, R"({"share":{"url":"https://nolvar.example/s/abc","visibility":"private",)"
                                  R"("expires_at":null}})"));
    startSignedIn();
    QMenu* menu = openOptions("c2", false);
    ASSERT_TRUE(menu);
    pick(menu, "Share");
    Dialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    auto* form = dialog->card()->findChild<ChatShareForm*>();
    ASSERT_TRUE(form);
    ASSERT_TRUE(spinUntil([&] { return form->isLoaded(); }));
    ASSERT_TRUE(spinUntil([&] { return insideCard(form->saveButton()); }));
    const int before = host()->cardRect().height();

    click(form->saveButton());
    ASSERT_TRUE(spinUntil([&] { return !form->linkText().isEmpty() && form->linkLabel()->isVisible(); }));
    ASSERT_TRUE(spinUntil([&] { return !form->isBusy(); }));
    EXPECT_TRUE(spinUntil([&] {
        return host()->cardRect().height() > before && insideCard(form->saveButton()) &&
               insideCard(form->removeButton()) && insideCard(form->linkLabel());
    })) << "the card stayed "
        << host()->cardRect().height() << " high";
    QTest::qWait(350);
    shootBoth("dialogs", "grown");
    QTest::keyClick(host(), Qt::Key_Escape);
    waitForNoDialog();

    // A card taller than the window: as tall as the window allows, scrolling, its scroll bar shown.
    auto* tall = new QWidget;
    tall->setFixedHeight(1400);
    Dialog declared(mainView(), QStringLiteral("A long form"), std::nullopt, false, tall);
    declared.present();
    ASSERT_TRUE(spinUntil([&] { return declared.card() && declared.card()->isVisible(); }));
    QTest::qWait(350);
    auto* scroll = host()->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(host()->cardRect().height(), host()->height() - 2 * DialogHost::windowMargin);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QPoint middle = scroll->viewport()->rect().center();
    QWheelEvent wheel(middle, scroll->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll->viewport(), &wheel);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    declared.dismiss();
    waitForNoDialog();
}

TEST_F(SidebarDisplay, FoldingTheSidebarAnimatesAndLastsAcrossALaunch) {
    startSignedIn();
    MainView* view = mainView();
    ASSERT_TRUE(view->side()->isVisible());
    click(view->toggle());
    // The column is still there, on its way out.
    EXPECT_TRUE(view->isFolding());
    EXPECT_TRUE(view->side()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return !view->isFolding() && !view->side()->isVisible(); }));
    EXPECT_EQ(view->sideShown(), 0);
    EXPECT_EQ(view->toggle()->label(), "Show the sidebar");
    EXPECT_TRUE(settings::railFolded.read());

    // Quit and launch again: folded from the first frame.
    app.reset();
    QCoreApplication::processEvents();
    startApp();
    view = mainView();
    EXPECT_FALSE(view->side()->isVisible());
    EXPECT_FALSE(view->isFolding());
    click(view->toggle());
    EXPECT_TRUE(view->isFolding());
    ASSERT_TRUE(spinUntil([&] { return !view->isFolding() && view->sideShown() == 1; }));
    EXPECT_TRUE(view->side()->isVisible());
    EXPECT_EQ(view->side()->width(), MainView::railWidth + 1);
    EXPECT_EQ(rail()->width(), MainView::railWidth);
    EXPECT_FALSE(settings::railFolded.read());

    // With reduced motion the sidebar goes and comes at once.
    setReducedMotion(true);
    click(view->toggle());
    EXPECT_FALSE(view->isFolding());
    EXPECT_FALSE(view->side()->isVisible());
    click(view->toggle());
    EXPECT_FALSE(view->isFolding());
    EXPECT_TRUE(view->side()->isVisible());
}

TEST_F(SidebarDisplay, ThePaletteFadesInAndOutAndAtOnceWithReducedMotion) {
    startSignedIn();
    SearchPaletteLayer* layer = window->root()->paletteLayer();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        setReducedMotion(reduced);
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(window->root()->searching());
        EXPECT_TRUE(layer->isVisible());
        if (reduced)
            EXPECT_EQ(layer->level(), 1);
        else
            EXPECT_LT(layer->level(), 1);
        ASSERT_TRUE(spinUntil([&] { return layer->level() == 1; }, 2000));
        SearchPalette* palette = layer->palette();
        ASSERT_TRUE(palette);
        ASSERT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
        QTest::keyClick(palette->field(), Qt::Key_Escape);
        ASSERT_FALSE(window->root()->searching());
        if (reduced) {
            EXPECT_FALSE(layer->isVisible());
        } else {
            // It fades out as a picture that lets clicks through to the window.
            EXPECT_TRUE(layer->isVisible());
            EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
            ASSERT_TRUE(spinUntil([&] { return !layer->isVisible(); }, 2000));
        }
        EXPECT_EQ(layer->level(), 0);
    }
}

TEST_F(SidebarDisplay, AssistiveTechnologiesReadTheCurrentRowAndPassDecorationsBy) {
    startSignedIn();
    openFromSidebar("Tasks");
    ASSERT_TRUE(spinUntil([&] { return model().place() == Place::tasks(); }));
    for (RailRow* row : rail()->navigationRows()) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(read);
        SCOPED_TRACE(row->label().toStdString());
        EXPECT_EQ(read->role(), QAccessible::Button);
        EXPECT_EQ(read->text(QAccessible::Name), row->label());
        EXPECT_TRUE(read->state().selectable);
        EXPECT_EQ(read->state().selected, row->label() == "Tasks");
    }
    openFromSidebar("People");
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(sidebarRow("Tasks"))->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(sidebarRow("People"))->state().selected);

    // Icons, spinners, avatars and space marks only decorate: they read as nothing. Controls that show
    // only an icon keep their names.
    openFromSidebar("Brain");
    click(rail()->newChatRow());
    QTest::qWait(300);
    int decorations = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool decorative = qobject_cast<Icon*>(widget) || qobject_cast<Spinner*>(widget) ||
                                qobject_cast<Avatar*>(widget) || qobject_cast<SpaceMark*>(widget);
        if (!decorative)
            continue;
        ++decorations;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(read);
        EXPECT_TRUE(isDecorative(widget)) << widget->metaObject()->className();
        EXPECT_TRUE(read->state().invisible) << widget->metaObject()->className();
        EXPECT_TRUE(read->text(QAccessible::Name).isEmpty()) << widget->metaObject()->className();
        EXPECT_EQ(read->childCount(), 0) << widget->metaObject()->className();
    }
    EXPECT_GT(decorations, 2);
    EXPECT_TRUE(rail()->accountRow()->findChild<Avatar*>());
    for (IconButton* button : window->findChildren<IconButton*>()) {
        if (!button->isVisible())
            continue;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
        EXPECT_FALSE(read->text(QAccessible::Name).isEmpty());
        EXPECT_FALSE(read->state().invisible);
    }
}
