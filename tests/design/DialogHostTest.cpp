#include "design/DialogHost.h"
#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"

#include "support/Await.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

class DialogHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 700);
        host = new DialogHost(&window);
        screen = new QWidget(&window);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    Dialog* declare(const QString& title, bool wide = false, QList<QWidget*> footer = {}) {
        return new Dialog(screen, title, std::nullopt, wide, new QWidget, footer);
    }

    void clickAt(QPoint at) { QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, at); }

    QWidget window;
    DialogHost* host = nullptr;
    QWidget* screen = nullptr;
};

TEST_F(DialogHostTest, foundThroughTheWindowAndHiddenWhileEmpty) {
    EXPECT_EQ(DialogHost::of(screen), host);
    EXPECT_EQ(DialogHost::of(&window), host);
    QWidget other;
    EXPECT_EQ(DialogHost::of(&other), nullptr);
    EXPECT_FALSE(host->isVisible());
    Dialog orphan(&other, QStringLiteral("Nowhere"), std::nullopt, false, new QWidget);
    orphan.present();
    EXPECT_FALSE(orphan.isPresented());
}

TEST_F(DialogHostTest, lastPresentedIsDrawnAndDismissingRevealsTheEarlier) {
    Dialog* share = declare(QStringLiteral("Share"));
    Dialog* rename = declare(QStringLiteral("Rename chat"));
    EXPECT_NE(share->id(), rename->id());
    EXPECT_EQ(share->id(), share->id().toUpper());
    EXPECT_FALSE(share->id().contains(QLatin1Char('{')));

    share->present();
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->topId(), share->id());
    rename->present();
    EXPECT_EQ(host->topId(), rename->id());
    EXPECT_TRUE(share->card()->isHidden()); // waits off screen

    rename->dismiss();
    EXPECT_EQ(host->topId(), share->id());
    EXPECT_TRUE(share->card()->isVisible());
    EXPECT_EQ(rename->card()->parent(), nullptr);

    // The same declaration again keeps its identity.
    const QString id = rename->id();
    rename->present();
    EXPECT_EQ(host->topId(), id);

    rename->dismiss();
    share->dismiss();
    EXPECT_TRUE(host->topId().isEmpty());
    EXPECT_TRUE(test::spinUntil([&] { return !host->isVisible(); }, 2000));
}

TEST_F(DialogHostTest, escapeScrimAndCloseDismissTheTopOnly) {
    Dialog* first = declare(QStringLiteral("First"));
    Dialog* second = declare(QStringLiteral("Second"));
    bool secondOpen = false;
    QObject::connect(second, &Dialog::presentedChanged, [&](bool open) { secondOpen = open; });
    first->present();
    second->present();
    EXPECT_TRUE(secondOpen);

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host, Qt::Key_Escape);
    EXPECT_FALSE(secondOpen);
    EXPECT_FALSE(second->isPresented());
    EXPECT_TRUE(first->isPresented());

    // A click on the card does nothing; one on the scrim closes.
    const QRect card = host->cardRect();
    ASSERT_FALSE(card.isEmpty());
    clickAt(card.center());
    EXPECT_TRUE(first->isPresented());
    clickAt(QPoint(5, 5));
    EXPECT_FALSE(first->isPresented());

    second->present();
    second->card()->closeButton()->click();
    EXPECT_FALSE(second->isPresented());
}

TEST_F(DialogHostTest, widthsAndFooter) {
    Dialog* narrow = declare(QStringLiteral("Narrow"));
    narrow->present();
    EXPECT_EQ(host->cardRect().width(), 448);
    narrow->dismiss();
    Dialog* wide = declare(QStringLiteral("Wide"), true, {new MButton(QStringLiteral("Save"))});
    wide->present();
    EXPECT_EQ(host->cardRect().width(), 672);
    EXPECT_EQ(host->cardRect().left(), (window.width() - 672) / 2);
    window.resize(500, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->cardRect().width(), 500 - 32);
    EXPECT_NE(wide->card()->footer(), nullptr);
    EXPECT_EQ(narrow->card()->footer(), nullptr);
    EXPECT_EQ(narrow->card()->descriptionLabel(), nullptr);
    EXPECT_EQ(wide->card()->closeButton()->label(), QStringLiteral("Close"));
}

TEST_F(DialogHostTest, focusGoesToTheFirstFieldAndComesBack) {
    auto* behind = new QLineEdit(screen);
    behind->show();
    behind->setFocus();
    QCoreApplication::processEvents();
    auto* body = new QWidget;
    auto* field = new QLineEdit(body);
    Dialog form(screen, QStringLiteral("Rename"), QStringLiteral("A new name"), false, body);
    form.present();
    EXPECT_EQ(QApplication::focusWidget(), field);
    form.dismiss();
    EXPECT_EQ(QApplication::focusWidget(), behind);
}

TEST_F(DialogHostTest, destroyingADeclarationTakesItsDialogAway) {
    auto* dialog = declare(QStringLiteral("Short-lived"));
    dialog->present();
    delete dialog;
    EXPECT_TRUE(host->entries().isEmpty());
    EXPECT_TRUE(host->topId().isEmpty());
}

} // namespace
