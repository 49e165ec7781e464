/*
 * Checks the small controls of the design system, first as plain rules and then as live widgets.
 * The button's opacity, fill and metrics are compared with tables without drawing anything, while
 * the other tests click, type, wait and ask the accessibility interface what it reads. Loading
 * runs through many of them: a loading button counts as disabled, yet must keep its name, its
 * focus and its owner's last enabled wish. The InfoTip tests share one fixture and depend on real
 * time, so their waits are chosen around the tip's opening and closing delays.
 */
#include "design/Decorative.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/InfoTip.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Popover.h"
#include "design/Settled.h"
#include "design/Spinner.h"
#include "design/TokenLabel.h"
#include "design/Transition.h"
#include "support/Await.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

TEST(NolvarButtonStyle, opacityAndFillByVariantAndState) {
    struct Case {
        ButtonVariant variant;
        FaceState state;
        double opacity;
    };
    // The factors multiply: danger is 0.9 with the second member at 1, and 0.9 × 0.7 = 0.63 with
    // the third at 1 too. Disabled takes the place of both, so outline with both at 1 is still a
    // flat 0.5.
    const Case cases[] = {
        {ButtonVariant::primary, {true, 0, 0, {}}, 1.0},  {ButtonVariant::primary, {true, 1, 0, {}}, 1.0},
        {ButtonVariant::danger, {true, 1, 0, {}}, 0.9},   {ButtonVariant::dangerSoft, {true, 1, 0, {}}, 0.8},
        {ButtonVariant::ghost, {true, 0, 1, {}}, 0.7},    {ButtonVariant::danger, {true, 1, 1, {}}, 0.63},
        {ButtonVariant::outline, {false, 1, 1, {}}, 0.5}, {ButtonVariant::primary, {false, 0, 0, {}}, 0.5},
    };
    // The message gives only the variant's number, and several rows share a variant, so the
    // expected opacity is needed as well to find the failing row.
    for (const auto& c : cases)
        EXPECT_NEAR(NolvarButtonStyle{c.variant}.opacity(c.state), c.opacity, 1e-9) << int(c.variant);

    // Named after the theme it selects, not after a truth value: false asks for the light colours,
    // and the danger check below passes true for the dark ones.
    const bool light = false;
    const NolvarButtonStyle ghost{ButtonVariant::ghost};
    EXPECT_EQ(ghost.fillColor({true, 0, 0, {}}, light).alpha(), 0);
    EXPECT_EQ(ghost.fillColor({true, 1, 0, {}}, light), Palette::fill.resolve(light));
    // Disabled buttons never show their hover fill.
    EXPECT_EQ(ghost.fillColor({false, 1, 0, {}}, light).alpha(), 0);
    // Unlike ghost, outline is filled at rest too, so hovering swaps one opaque colour for another
    // instead of making a fill appear.
    const NolvarButtonStyle outline{ButtonVariant::outline};
    EXPECT_EQ(outline.fillColor({true, 0, 0, {}}, light), Palette::surface.resolve(light));
    EXPECT_EQ(outline.fillColor({true, 1, 0, {}}, light), Palette::fill.resolve(light));
    EXPECT_TRUE(variantLook(ButtonVariant::outline).border);
    // Danger keeps its fill when hovered; it fades instead.
    const NolvarButtonStyle danger{ButtonVariant::danger};
    EXPECT_EQ(danger.fillColor({true, 1, 0, {}}, true), Palette::danger.resolve(true));
    EXPECT_EQ(variantLook(ButtonVariant::primary).text, Palette::onBrand);
    EXPECT_EQ(variantLook(ButtonVariant::ghost).text, Palette::text);
}

TEST(MButton, metricsBySizeAndFullWidth) {
    EXPECT_EQ(controlMetrics(ControlSize::sm), (ControlMetrics{30, 12, 13, 16, 14, 6}));
    EXPECT_EQ(controlMetrics(ControlSize::md), (ControlMetrics{38, 16, 13, 18, 16, 8}));
    EXPECT_EQ(controlMetrics(ControlSize::lg), (ControlMetrics{46, 20, 15, 18, 16, 8}));
    MButton small(QStringLiteral("Save"), nullptr, ButtonVariant::primary, ControlSize::sm);
    MButton withIcon(QStringLiteral("Save"), &Lucide::named(u"plus"), ButtonVariant::primary,
                     ControlSize::sm);
    EXPECT_EQ(small.sizeHint().height(), 30);
    // Both buttons have the same text and size, so label and padding cancel out and only the icon
    // (16) and its gap (6) remain: 22 pixels.
    EXPECT_EQ(withIcon.sizeHint().width() - small.sizeHint().width(), 16 + 6);
    EXPECT_EQ(small.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // Full width changes only how a layout may stretch the button, so the policy is checked rather
    // than a width.
    small.setFull(true);
    EXPECT_EQ(small.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(MButton, loadingShowsASpinnerAndIgnoresClicks) {
    MButton button(QStringLiteral("Send"), &Lucide::named(u"arrow-up"));
    // No layout sizes the button here, and the mouse click lands on its centre, so it needs a real
    // size first.
    button.resize(button.sizeHint());
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    button.setLoading(true);
    EXPECT_TRUE(button.faceState().spinnerAngle.has_value());
    EXPECT_FALSE(button.faceState().enabled);
    EXPECT_NEAR(NolvarButtonStyle{}.opacity(button.faceState()), 0.5, 1e-9);
    QTest::mouseClick(&button, Qt::LeftButton);
    button.setFocus();
    // The key is delivered to the button itself, so it is the loading state that must refuse it.
    // The count stays at the one click made before loading.
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    button.setLoading(false);
    EXPECT_FALSE(button.faceState().spinnerAngle.has_value());
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(MButton, aLoadingButtonIsDisabledForEveryHandAndThenAsItsOwnerLastAsked) {
    MButton button(QStringLiteral("Add"));
    button.resize(button.sizeHint());
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // Qt's accessibility cache owns this interface, so the test doesn't delete it. The same
    // pointer is asked again after each change and must follow the button.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(a11y, nullptr);
    ASSERT_NE(a11y->actionInterface(), nullptr);
    button.setLoading(true);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(a11y->state().disabled);
    button.click();
    a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // An accessible press may finish on a timer, as an animated click does, so a late click gets
    // time to arrive before the count is checked.
    QTest::qWait(300);
    EXPECT_EQ(clicks.count(), 0);

    // The owner's wish while it loads, through the button or a plain widget pointer, holds afterwards.
    static_cast<QWidget&>(button).setEnabled(true);
    // The wish is remembered but not applied yet: enabling now would let clicks through in the
    // middle of loading.
    EXPECT_FALSE(button.isEnabled());
    button.setLoading(false);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(a11y->state().disabled);
    button.click();
    EXPECT_EQ(clicks.count(), 1);
    button.setLoading(true);
    // The button is already disabled by loading, so this call changes nothing visible, yet it must
    // be recorded as the owner's wish or the next line would enable the button.
    button.setEnabled(false);
    button.setLoading(false);
    EXPECT_FALSE(button.isEnabled());
    button.setEnabled(true);
    EXPECT_TRUE(button.isEnabled());
}

// Whatever way the owner sets its wish while the button loads, the button ends loading as asked; a parent
// disabled and enabled again meanwhile changes no wish.
TEST(MButton, theOwnersWishWhileLoadingHoldsAfterwardsWhateverWayItCame) {
    struct Case {
        const char* name;
        // Gets the button and its parent, so a case can act on either while the button is loading.
        std::function<void(MButton&, QWidget&)> wish;
        bool enabledAfter;
    };
    const Case cases[] = {
        {"button disables", [](MButton& b, QWidget&) { b.setEnabled(false); }, false},
        {"widget pointer disables", [](MButton& b, QWidget&) { static_cast<QWidget&>(b).setEnabled(false); },
         false},
        {"widget slot disables",
         [](MButton& b, QWidget&) { QMetaObject::invokeMethod(&b, "setDisabled", Q_ARG(bool, true)); },
         false},
        {"widget pointer disables, parent cycles",
         [](MButton& b, QWidget& parent) {
             // QWidget::setEnabled is not virtual, so a call through the base type skips any
             // setEnabled that MButton declares. The wish has to be noticed by other means.
             static_cast<QWidget&>(b).setEnabled(false);
             // Disabling a parent disables its children, and enabling it again enables those not
             // disabled in their own right. The button must tell this apart from its owner's wish.
             parent.setEnabled(false);
             parent.setEnabled(true);
         },
         false},
        {"parent cycles",
         [](MButton&, QWidget& parent) {
             // With no wish expressed, the parent's return must neither enable the button during
             // loading nor leave it disabled afterwards.
             parent.setEnabled(false);
             parent.setEnabled(true);
         },
         true},
        {"widget pointer disables, then enables",
         [](MButton& b, QWidget&) {
             static_cast<QWidget&>(b).setEnabled(false);
             static_cast<QWidget&>(b).setEnabled(true);
         },
         true},
    };
    for (const Case& c : cases) {
        // A fresh parent for each case owns the button and deletes it at the end of the round, so
        // no wish carries over to the next case.
        QWidget parent;
        auto* button = new MButton(QStringLiteral("Save"), nullptr, ButtonVariant::primary, ControlSize::md);
        button->setParent(&parent);
        button->setLoading(true);
        c.wish(*button, parent);
        EXPECT_FALSE(button->isEnabled()) << c.name << ": loading still wins";
        button->setLoading(false);
        EXPECT_EQ(button->isEnabled(), c.enabledAfter) << c.name;
        // A second round without a new wish shows that ending the first one did not use up or
        // overwrite what the owner asked.
        button->setLoading(true);
        button->setLoading(false);
        EXPECT_EQ(button->isEnabled(), c.enabledAfter) << c.name << ", loading again";
    }
}

TEST(MButton, aLoadingButtonHandsItsFocusToNoOtherControlAndTakesItBack) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new MButton(QStringLiteral("Add"));
    // The field is the next stop in the window. Qt moves the focus on when a focused widget is
    // disabled, so without special care loading would put the keyboard here.
    auto* field = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(field);
    window.show();
    // hasFocus() is true only in the active window, so the window is activated before the button
    // asks for the focus.
    QApplication::setActiveWindow(&window);
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    button->setLoading(true);
    EXPECT_FALSE(field->hasFocus());
    button->setLoading(false);
    EXPECT_TRUE(button->hasFocus());
}

TEST(IconButton, labelAndSize) {
    IconButton small(Lucide::named(u"x"), QStringLiteral("Close"));
    // The size holds from construction, before any layout or show, and equals the control height
    // of the same ControlSize: 30 for sm, 38 for md.
    EXPECT_EQ(small.size(), QSize(30, 30));
    EXPECT_EQ(small.toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(small.accessibleName(), QStringLiteral("Close"));
    IconButton medium(Lucide::named(u"x"), QStringLiteral("Close"), ControlSize::md);
    EXPECT_EQ(medium.size(), QSize(38, 38));
    QSignalSpy clicks(&medium, &QAbstractButton::clicked);
    medium.show();
    QTest::mouseClick(&medium, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

// What a tooltip shows: Qt reads text that looks like markup as rich text.
QString shownTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    // Turns escaped markup back into what the user sees. A name set unescaped would lose its tags
    // here, "<b>plan</b>" becoming "plan", and the comparison would fail.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

TEST(IconButton, aNameFromOutsideShowsAsItStandsInItsTooltip) {
    for (const char* name : {"Delete Weekly <b>plan</b>", "Delete <script>x</script> & more", "Delete A & B",
                             "Delete <Dana>", "Delete plan"}) {
        IconButton button(Lucide::named(u"trash-2"), QString::fromUtf8(name));
        EXPECT_EQ(shownTip(button.toolTip()), QString::fromUtf8(name)) << name;
        // The accessible name must stay raw: escaping it as the tooltip needs would have entities
        // read aloud.
        EXPECT_EQ(button.accessibleName(), QString::fromUtf8(name));
    }
    // Text without markup is left as it is.
    EXPECT_EQ(IconButton(Lucide::named(u"x"), QStringLiteral("Close A & B")).toolTip(), "Close A & B");
}

TEST(Settled, toneDecidesTheTextColour) {
    Settled line(Settled::Tone::done, Lucide::named(u"pause"), QStringLiteral("Connected"));
    // Held across setTone, so the tone has to recolour this same label rather than replace it.
    auto* label = line.findChild<TokenLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color(), Palette::text);
    line.setTone(Settled::Tone::busy);
    EXPECT_EQ(label->color(), Palette::textMuted);
    EXPECT_EQ(line.text(), QStringLiteral("Connected"));
}

class InfoTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(300, 200);
        // The host owns the tip and deletes it with its other children. It is created before the
        // host is shown, so it appears along with it.
        tip =
            new InfoTip(QStringLiteral("About keys"), {QStringLiteral("One"), QStringLiteral("Two")}, &host);
        tip->move(20, 20);
        other = new QWidget(&host);
        // Placed clear of the tip, as the target for a click outside it.
        other->setGeometry(150, 100, 40, 40);
        host.show();
    }
    // Runs the event loop while waiting. A plain sleep would keep the tip's timers from firing.
    static void wait(int ms) { QTest::qWait(ms); }
    QWidget host;
    InfoTip* tip = nullptr;
    QWidget* other = nullptr;
};

TEST_F(InfoTipTest, clickOpensPinnedAndClickAgainCloses) {
    QTest::mouseClick(tip, Qt::LeftButton);
    EXPECT_TRUE(tip->isOpen());
    EXPECT_TRUE(tip->isPinned());
    ASSERT_NE(tip->popover(), nullptr);
    EXPECT_TRUE(tip->popover()->isVisible());
    tip->hoverChanged(false); // leaving a pinned tip changes nothing
    wait(250);
    EXPECT_TRUE(tip->isOpen());
    QTest::mouseClick(tip, Qt::LeftButton);
    EXPECT_FALSE(tip->isOpen());
    EXPECT_FALSE(tip->isPinned());
    // Closing hides the popover but keeps it, so popover() can still be used here.
    EXPECT_FALSE(tip->popover()->isVisible());
}

TEST_F(InfoTipTest, hoverOpensAfterADelayAndLeavingClosesIt) {
    tip->hoverChanged(true);
    tip->hoverChanged(false); // out again within 0.2 s: never opens
    // Outlasts the 0.2 s opening delay, so an opening that was not cancelled would show up.
    wait(300);
    EXPECT_FALSE(tip->isOpen());
    tip->hoverChanged(true);
    // Two checks around the delay: still closed at about 100 ms, open by about 300 ms.
    wait(100);
    EXPECT_FALSE(tip->isOpen());
    wait(200);
    EXPECT_TRUE(tip->isOpen());
    EXPECT_FALSE(tip->isPinned());
    tip->hoverChanged(false);
    wait(60);
    tip->hoverChanged(true); // back before 0.15 s: stays open
    // Longer than the 0.15 s closing delay, so a close left pending from the brief exit would have
    // happened by now.
    wait(250);
    EXPECT_TRUE(tip->isOpen());
    tip->hoverChanged(false);
    wait(250);
    EXPECT_FALSE(tip->isOpen());
}

TEST_F(InfoTipTest, clickingATipOpenedByHoverPinsItAndAClickOutsideCloses) {
    tip->hoverChanged(true);
    wait(300);
    ASSERT_TRUE(tip->isOpen());
    // On a tip opened by hover the first trigger pins instead of closing; only a tip that is
    // already pinned is closed by it.
    tip->trigger();
    EXPECT_TRUE(tip->isOpen());
    EXPECT_TRUE(tip->isPinned());
    tip->hoverChanged(false);
    wait(250);
    EXPECT_TRUE(tip->isOpen());
    // The press goes to another widget, so the tip must watch for presses beyond its own area.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(tip->isOpen());
    EXPECT_FALSE(tip->isPinned());
}

TEST_F(InfoTipTest, escapeClosesAndUnpins) {
    tip->trigger();
    ASSERT_TRUE(tip->isOpen());
    // Sent to the host, not the tip: Escape must work without the tip being the key's target.
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_FALSE(tip->isOpen());
    EXPECT_FALSE(tip->isPinned());
}

TEST(InfoTip, withoutItemsDrawsNothing) {
    QWidget host;
    // Declared after its parent, so it is destroyed first and leaves the host's children. In the
    // other order the host would try to delete an object on the stack.
    InfoTip tip(QStringLiteral("Nothing"), {}, &host);
    host.show();
    // Showing a parent shows its children unless they were hidden explicitly, so an empty tip has
    // to keep itself hidden. Its zero size hint also asks a layout for no room.
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tip.sizeHint(), QSize(0, 0));
    tip.trigger();
    EXPECT_FALSE(tip.isOpen());
    EXPECT_FALSE(tip.isPinned());
}

// A move that follows a finished one starts from where the value stands: nothing reports the new target
// before the move has run.
TEST(Transition, aNewMoveStartsFromWhereTheValueStands) {
    QWidget owner;
    Transition move(&owner);
    move.setTarget(1);
    ASSERT_TRUE(test::spinUntil([&] { return !move.isRunning(); }, 3000));
    EXPECT_EQ(move.value(), 1);
    // Connected only after the first move has ended, so the list holds nothing but the second
    // move's values.
    QList<double> reported;
    QObject::connect(&move, &Transition::valueChanged, [&](double value) { reported << value; });
    move.setTarget(0);
    EXPECT_TRUE(move.isRunning());
    // Checked before the event loop runs again, so it catches a target reported from within
    // setTarget itself.
    EXPECT_FALSE(reported.contains(0.0)) << reported.size();
    ASSERT_TRUE(test::spinUntil([&] { return !move.isRunning(); }, 3000));
    EXPECT_EQ(move.value(), 0);
    // Compared exactly: the last report must be the target itself, not a value close to it.
    EXPECT_EQ(reported.last(), 0);
}

// Spinners and icons only decorate: assistive technologies read nothing of them. A loading button draws its
// spinner itself and keeps its name, and an icon-only control keeps its name.
TEST(Decorations, readAsNothingWhileTheControlsAroundThemKeepTheirNames) {
    Spinner spinner(16);
    Icon icon(Lucide::named(u"calendar-days"), 16);
    // The list type is spelled out because the two pointers have different types and could not be
    // deduced as one.
    for (QWidget* decoration : std::initializer_list<QWidget*>{&spinner, &icon}) {
        SCOPED_TRACE(decoration->metaObject()->className());
        EXPECT_TRUE(isDecorative(decoration));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(decoration);
        // A decoration still has an interface; it is what that interface reports that keeps it
        // from being read.
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->state().invisible);
        EXPECT_FALSE(read->state().focusable);
        EXPECT_TRUE(read->text(QAccessible::Name).isEmpty());
    }
    MButton button(QStringLiteral("Save"));
    button.setLoading(true);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&button);
    EXPECT_EQ(read->text(QAccessible::Name), "Save");
    // A spinner made as a child widget would appear here as an extra element inside the button.
    EXPECT_EQ(read->childCount(), 0);
    IconButton close(Lucide::named(u"x"), QStringLiteral("Close"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&close)->text(QAccessible::Name), "Close");
}

} // namespace
