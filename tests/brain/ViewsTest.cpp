/*
 * Drives the views and editors with clicks, keys and moves of the focus, and checks what they show
 * and what they emit. The editing tests put a widget in a Host, which gives it a shown window and
 * a second field to leave to, and count its signals with QSignalSpy. After a save, some of them
 * hand the new value back with setValue, setName or setItems before going on, so that the next
 * edit starts from it. The mind map tests check bare geometry and need no window.
 */
#include "brain/KeptPictures.h"
#include "brain/views/AnalysisView.h"
#include "brain/views/EntryVoices.h"
#include "brain/views/FlowView.h"
#include "brain/views/FreeText.h"
#include "brain/views/KeptPicture.h"
#include "brain/views/MindMapView.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/PointText.h"
#include "brain/views/PointsEditor.h"
#include "brain/views/ProjectBlank.h"
#include "brain/views/VoiceName.h"
#include "design/KeysLanding.h"
#include "design/MButton.h"
#include "design/RunLabel.h"
#include "design/TokenLabel.h"
#include "support/Await.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// A shown, active window holding `content` and a plain field outside it to move the focus to.
struct Host {
    QWidget window;
    QLineEdit* outside;
    // Takes over the content: the layout makes it a child of the window, so it is deleted with the
    // Host and has to be created with new, not on the stack. Declare whatever the content points
    // to, such as a cache, before the Host, so that it lives longer.
    explicit Host(QWidget* content, int width = 560) {
        // Where the keys land when what had them is built again, as the app's style installs it.
        KeysLanding::install();
        auto* column = new QVBoxLayout(&window);
        column->addWidget(content);
        outside = new QLineEdit;
        column->addWidget(outside);
        window.resize(width, 400);
        window.show();
        // A widget gets the keyboard focus while its window is the active one, so without this the
        // checks on focus could fail.
        QApplication::setActiveWindow(&window);
        settle();
    }
    // Handling one event can post another, so a single pass may not be enough. Ten passes are a
    // fixed bound: they don't wait for timers or slow work.
    static void settle() {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
    // Moves the focus to the field outside the content, which is how a test ends an edit without a
    // key, then lets the results arrive.
    void leave() {
        outside->setFocus(Qt::MouseFocusReason);
        settle();
    }
};

// Qt stores a cubic curve as one CurveToElement for the first control point and two
// CurveToDataElement entries for the second control point and the end, so a move and one curve
// give four elements.
QList<QPainterPath::ElementType> kinds(const QPainterPath& path) {
    QList<QPainterPath::ElementType> list;
    for (int i = 0; i < path.elementCount(); ++i)
        list.append(path.elementAt(i).type);
    return list;
}

} // namespace

TEST(MindMapGeometry, ConnectorsLeaveAndEnterAtTheRightEdges) {
    using E = QPainterPath::ElementType;
    // Spans x 100 to 180 and y 100 to 140, so a curve leaves its sides at y 120. The first child
    // starts at x 220 with its middle at y 50, which puts both controls at x (180 + 220) / 2 =
    // 200.
    const QRectF centre(100, 100, 80, 40);
    // A child on the right: from the parent's right edge to the child's left edge, controls at mid x.
    QPainterPath right = MindMapView::connector(centre, QRectF(220, 40, 60, 20));
    EXPECT_EQ(kinds(right),
              (QList<E>{E::MoveToElement, E::CurveToElement, E::CurveToDataElement, E::CurveToDataElement}));
    EXPECT_EQ(QPointF(right.elementAt(0)), QPointF(180, 120));
    EXPECT_EQ(QPointF(right.elementAt(1)), QPointF(200, 120));
    EXPECT_EQ(QPointF(right.elementAt(2)), QPointF(200, 50));
    EXPECT_EQ(QPointF(right.elementAt(3)), QPointF(220, 50));
    // On the left: from the parent's left edge to the child's right edge.
    QPainterPath left = MindMapView::connector(centre, QRectF(20, 130, 60, 20));
    // The child spans x 20 to 80 and y 130 to 150, hence the end at its right edge 80 and its
    // middle 140.
    EXPECT_EQ(QPointF(left.elementAt(0)), QPointF(100, 120));
    EXPECT_EQ(QPointF(left.elementAt(3)), QPointF(80, 140));
    // Below, far enough for a full corner: down, a quarter turn of radius 6, right into the child.
    QPainterPath below = MindMapView::connector(QRectF(0, 0, 100, 30), QRectF(24, 50, 80, 20));
    // The line starts on the parent's bottom edge, at an x midway between the two left edges 0 and
    // 24. The child's middle is at y 60, so the straight part ends one radius above it, at 60 - 6
    // = 54.
    EXPECT_EQ(QPointF(below.elementAt(0)), QPointF(12, 30));
    EXPECT_EQ(QPointF(below.elementAt(1)), QPointF(12, 54));
    EXPECT_EQ(below.currentPosition(), QPointF(24, 60));
    // Closer than 6 points: the corner shrinks to the distance (the curve ends 1 point to the right).
    QPainterPath close = MindMapView::connector(QRectF(0, 0, 100, 30), QRectF(24, 28, 80, 6));
    // The child's middle is y 28 + 3 = 31, just 1 below the parent's bottom at 30, so the corner
    // ends at (12 + 1, 31). The elements are searched, so the check doesn't depend on the index of
    // that point.
    bool cornerEnd = false;
    for (int i = 0; i < close.elementCount(); ++i)
        cornerEnd = cornerEnd || QPointF(close.elementAt(i)) == QPointF(13, 31);
    EXPECT_TRUE(cornerEnd);
    EXPECT_EQ(close.currentPosition(), QPointF(24, 31));
    // Touching within a point still counts as to the side.
    QPainterPath side = MindMapView::connector(QRectF(0, 0, 100, 30), QRectF(99.5, 0, 40, 30));
    // The child's left edge at 99.5 lies half a point inside the parent's right edge at 100. Four
    // elements show that the single side curve was chosen, not the path with a corner.
    EXPECT_EQ(kinds(side).size(), 4);
    EXPECT_EQ(QPointF(side.elementAt(0)), QPointF(100, 15));
}

TEST(MindMapGeometry, BranchesAlternateSides) {
    auto map = [](int branches) {
        MindMap m{{}, "Centre", {}};
        for (int i = 0; i < branches; ++i)
            m.branches.append({QStringLiteral("Branch %1").arg(i), {}});
        return m;
    };
    // One branch leaves the left side empty, and the odd counts 3 and 7 put one more branch on the
    // right than on the left.
    for (int n : {1, 2, 3, 7}) {
        MindMapView view(map(n));
        const auto layout = view.layoutAt(800, false);
        // Frames are looked up by position: an empty one is the centre, {b, -1} is branch b itself
        // and {b, i} is its leaf i.
        const QRectF centre = layout.frames.value(MindMapView::key({}));
        // Starts below zero, so that a first branch at y 0 still passes the strict comparison.
        double lastRight = -1, lastLeft = -1;
        for (int b = 0; b < n; ++b) {
            const QRectF r = layout.frames.value(MindMapView::key({b, -1}));
            SCOPED_TRACE(b);
            // Even indexes go right and odd ones left, each side filling downwards: of three
            // branches, 0 and 2 stand on the right and 1 on the left.
            if (b % 2 == 0) {
                EXPECT_GE(r.left(), centre.right());
                EXPECT_GT(r.top(), lastRight); // top to bottom in order
                lastRight = r.top();
            } else {
                EXPECT_LE(r.right(), centre.left());
                EXPECT_GT(r.top(), lastLeft);
                lastLeft = r.top();
            }
        }
        if (n == 2) { // two branches of one height stand level with the centre's middle
            EXPECT_DOUBLE_EQ(layout.frames.value(MindMapView::key({0, -1})).center().y(),
                             centre.center().y());
            EXPECT_DOUBLE_EQ(layout.frames.value(MindMapView::key({1, -1})).center().y(),
                             centre.center().y());
        }
    }
    // A left branch whose leaves are taller than it stands at their middle; leaves lie outside it.
    MindMap tall{{}, "C", {{"R", {}}, {"L", {"one", "two", "three"}}}};
    const auto layout = MindMapView(tall).layoutAt(800, false);
    // Branch 1 has an odd index and so stands on the left. Its leaves run from 0 to 2, so their
    // middle is halfway between the top of the first and the bottom of the last.
    const QRectF branch = layout.frames.value(MindMapView::key({1, -1}));
    const QRectF first = layout.frames.value(MindMapView::key({1, 0}));
    const QRectF last = layout.frames.value(MindMapView::key({1, 2}));
    EXPECT_NEAR(branch.center().y(), (first.top() + last.bottom()) / 2, 0.5);
    EXPECT_LE(first.right(), branch.left());
    // The compact outline puts every child below and inside its parent.
    const auto outline = MindMapView(tall).layoutAt(300, true);
    const QRectF c = outline.frames.value(MindMapView::key({}));
    const QRectF b0 = outline.frames.value(MindMapView::key({0, -1}));
    // Each level is indented by 24 from the one above, so a branch starts 24 and a leaf 48 to the
    // right of the centre's left edge.
    EXPECT_EQ(b0.left(), c.left() + 24);
    EXPECT_GT(b0.top(), c.bottom());
    EXPECT_EQ(outline.frames.value(MindMapView::key({1, 0})).left(), c.left() + 48);
}

TEST(AnalysisViewLayout, LongLinesWrapWithinTheWidth) {
    const QString text =
        QString::fromUtf8("Head\n- Signup form \xe2\x86\x92 Billing service: creates the customer and the "
                          "first invoice draft, then "
                          "emails the owner a receipt with every line of the order\n- Owner : Ben");
    // With the second argument false the line with the arrow stays plain text, so the three lines
    // of the text give three labels.
    auto* view = new AnalysisView(text, false, std::nullopt);
    Host host(view, 420);
    const QList<RunLabel*> labels = view->findChildren<RunLabel*>();
    ASSERT_EQ(labels.size(), 3);
    for (RunLabel* label : labels) {
        EXPECT_LE(label->width(), 420);
        // A wrapped label needs more height as it gets narrower. This fails if the layout gives a
        // label less than its wrapped text needs at the width it got.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    EXPECT_EQ(labels[2]->text(), "Owner : Ben");
    // Drawn: the link and the chain are single elements with their spoken labels.
    view->setAnalysis(
        QString::fromUtf8("- A \xe2\x86\x92 B: moves data\n- draft \xe2\x86\x92 review \xe2\x86\x92 ship"),
        true, std::nullopt);
    // One arrow with a text after the colon becomes a link line, while the chain with two arrows
    // becomes a flow of steps.
    ASSERT_EQ(view->findChildren<LinkLine*>().size(), 1);
    EXPECT_EQ(view->findChildren<LinkLine*>()[0]->accessibleName(), "A to B: moves data");
    ASSERT_EQ(view->findChildren<FlowView*>().size(), 1);
    EXPECT_EQ(view->findChildren<FlowView*>()[0]->accessibleName(), "Steps: draft, then review, then ship");
    EXPECT_TRUE(view->findChildren<FlowView*>()[0]->findChildren<QWidget*>().isEmpty());
}

TEST(FreeTextEditing, CommitsOnceWhenTheFocusLeaves) {
    struct Case {
        const char* name;
        QString value;
        bool single;
        QString typed;
        bool escape;
        // Without a value, saved must not be sent at all. That differs from an empty string:
        // clearing "Plan" is a change and sends "".
        std::optional<QString> saved;
    } const cases[] = {
        {"trimmed", "Plan", false, "  Plan B \n", false, QString("Plan B")},
        {"only outer space", "Plan", false, " Plan\n\n", false, std::nullopt},
        {"cleared", "Plan", false, "", false, QString("")},
        {"one line: line feeds become spaces", "Plan", true, "Plan\nB", false, QString("Plan B")},
        {"multi-line keeps inner breaks", "Plan", false, "Plan\nB", false, QString("Plan\nB")},
        {"escape discards", "Plan", false, "Other", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* text = new FreeText(c.value, {true, "Summary", c.single});
        Host host(text);
        QSignalSpy saved(text, &FreeText::saved);
        QSignalSpy done(text, &FreeText::done);
        text->beginEditing();
        Host::settle();
        ASSERT_TRUE(text->isEditing());
        text->editor()->setPlainText(c.typed);
        if (c.escape)
            QTest::keyClick(text->editor(), Qt::Key_Escape);
        else
            host.leave();
        Host::settle();
        EXPECT_FALSE(text->isEditing());
        // Asserted, not just expected, because reading saved[0] from an empty spy would go past
        // the end of its list.
        ASSERT_EQ(saved.count(), c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_EQ(saved[0][0].toString(), *c.saved);
        }
        // The end of the edit is reported once in each case, whether the draft was saved, found
        // unchanged or discarded, so done can't be read as a sign of a save.
        EXPECT_EQ(done.count(), 1);
    }
    // Return ends a one-line edit; without the right to edit nothing opens.
    auto* title = new FreeText("Title", {true, "Title", true});
    Host host(title);
    QSignalSpy saved(title, &FreeText::saved);
    title->beginEditing();
    title->editor()->setPlainText("New title");
    QTest::keyClick(title->editor(), Qt::Key_Return);
    Host::settle();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].toString(), "New title");
    // The first flag is the right to edit; with it false, beginEditing has to leave the text
    // closed.
    auto* locked = new FreeText("Title", {false, "Title", true, false, TextStep::base, false, true});
    Host lockedHost(locked);
    locked->beginEditing();
    EXPECT_FALSE(locked->isEditing());
}

TEST(ProjectBlankEditing, ComparesTheTrimmedDraftWithTheStoredValue) {
    // The stored value has outer spaces, so opening the blank and leaving it untouched still saves
    // "Alpha": the trimmed draft is compared with " Alpha " as it stands, not with a trimmed copy.
    auto* blank = new ProjectBlank(" Alpha ");
    Host host(blank);
    QSignalSpy saved(blank, &ProjectBlank::saved);
    blank->click();
    Host::settle();
    ASSERT_TRUE(blank->isOn());
    host.leave();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].toString(), "Alpha");
    // Hands the saved value back, so the next draft is compared with "Alpha". Clearing the field
    // is then a change, and the empty value is saved too.
    blank->setValue("Alpha");
    blank->click();
    blank->field()->setText("");
    QTest::keyClick(blank->field(), Qt::Key_Return);
    Host::settle();
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved[1][0].toString(), "");
}

TEST(VoiceNameEditing, CommitsCollapsedNamesAndEscapeRestores) {
    auto* name = new VoiceName("Voice 1", "Ana", {"Ana", "Ben"}, true);
    Host host(name);
    QSignalSpy saved(name, &VoiceName::saved);
    name->field()->setFocus();
    // Outer spaces go and the inner run of three shrinks to one, so Return saves "Ana Lopez".
    name->field()->setText("  Ana   Lopez ");
    QTest::keyClick(name->field(), Qt::Key_Return);
    Host::settle();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].toString(), "Ana Lopez");
    // Makes the saved name the current one, which is what Escape returns to below. "Someone" is
    // thrown away and the count stays at 1.
    name->setName("Ana Lopez");
    name->field()->setFocus();
    name->field()->setText("Someone");
    QTest::keyClick(name->field(), Qt::Key_Escape);
    Host::settle();
    EXPECT_EQ(name->field()->text(), "Ana Lopez");
    EXPECT_EQ(saved.count(), 1);
    // Picking a known name saves it at once, without Return or a loss of focus, which is why no
    // events are processed before the check.
    name->pick("Ben");
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved[1][0].toString(), "Ben");
    EXPECT_EQ(name->menuButton()->accessibleName(), "Pick who Voice 1 is");
    // With no known names there is nothing to pick from, so no menu button is made and callers
    // have to allow for null.
    VoiceName bare("Voice 2", "", {}, true);
    EXPECT_EQ(bare.menuButton(), nullptr);
}

// A name field that took the keys but was not typed in shows a newer name that arrives meanwhile and saves
// nothing as it is left; one typed in keeps what was typed and saves it.
TEST(VoiceNameEditing, AFieldFocusedButNotTypedInTakesTheNewerNameAndSavesNothing) {
    auto* name = new VoiceName("Voice 1", "Ana", {}, true);
    Host host(name);
    QSignalSpy saved(name, &VoiceName::saved);
    // A click gives the field the focus and leaves its text alone, which is the state wanted here:
    // focused but untouched.
    QTest::mouseClick(name->field(), Qt::LeftButton);
    ASSERT_TRUE(name->field()->hasFocus());
    name->setName("Ben"); // named from another window
    EXPECT_EQ(name->field()->text(), "Ben");
    host.leave();
    EXPECT_EQ(saved.count(), 0) << "the old name was saved over the newer one";

    QTest::mouseClick(name->field(), Qt::LeftButton);
    // End puts the cursor behind "Ben", so the keys "ny" give "Benny". Qt reports sent keys
    // through textEdited as it does real typing, which setText would not do.
    QTest::keyClick(name->field(), Qt::Key_End);
    QTest::keyClicks(name->field(), "ny");
    name->setName("Cy");
    EXPECT_EQ(name->field()->text(), "Benny");
    host.leave();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].toString(), "Benny");
}

TEST(EntryVoicesView, SummarizeAgainFollowsASavedName) {
    // Both voices have the same label and neither has a name, empty in one and absent in the
    // other, so the label alone can't tell them apart.
    const JSON voices =
        JSON::parse(QByteArray(R"([{"label":"V","name":"","said":["one"]},{"label":"V","said":["two"]}])"));
    // Declared before the host, and so destroyed after the view that is given its address.
    VoiceNaming naming;
    bool ok = false;
    // The action reads ok by reference, so setting it later decides whether the next save
    // succeeds; false stands for a save that failed.
    naming.setNameAction([&](QString, QString) -> QCoro::Task<bool> { co_return ok; });
    auto* view = new EntryVoices(QList<JSON>(voices.arrayValue().begin(), voices.arrayValue().end()), {},
                                 true, &naming);
    Host host(view);
    ASSERT_EQ(view->nameViews().size(), 2);
    // Two voices with one label each show their own line.
    const QList<TokenLabel*> lines = view->findChildren<TokenLabel*>();
    QStringList texts;
    for (TokenLabel* line : lines)
        texts.append(line->text());
    EXPECT_TRUE(texts.contains(QString::fromUtf8("\u201Cone\u201D")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("\u201Ctwo\u201D")));
    // A widget counts as visible when its parents are shown as well. The Host's window is shown,
    // so false here comes from the button's side and not from an unopened window.
    EXPECT_FALSE(view->againButton()->isVisible());
    view->nameViews()[0]->pick("Ana"); // not saved: nothing to summarise again
    Host::settle();
    EXPECT_FALSE(view->againButton()->isVisible());
    ok = true;
    // Now the save succeeds, and what was summarised under the old name is out of date, so the
    // button appears once the coroutine's result has arrived.
    view->nameViews()[1]->pick("Ben");
    Host::settle();
    EXPECT_TRUE(view->againButton()->isVisible());
    QSignalSpy again(&naming, &VoiceNaming::againRequested);
    // A press sends one request and hides the button again, so the same change of name isn't asked
    // for twice.
    view->againButton()->click();
    EXPECT_EQ(again.count(), 1);
    EXPECT_FALSE(view->againButton()->isVisible());
}

TEST(PointsEditorFocus, CommitsOnlyWhenTheFocusLeavesTheEditor) {
    const QList<ActionItem> items = {{"Send deck", "Ben", "I'll send it", 7},
                                     {"Book room", "", "", std::nullopt}};
    auto* editor = new PointsEditor(items, {true, true, "Action point"});
    Host host(editor);
    QSignalSpy saved(editor, &PointsEditor::saved);
    editor->editRow(1);
    Host::settle();
    ASSERT_TRUE(editor->textField(1));
    // The owner is typed as part of the text. It stays there while the row is edited and is split
    // off on commit, which gives the task "Book the big room" and the owner "Ana" below.
    editor->textField(1)->setPlainText("Book the big room - Ana");
    // Return adds a row under this one, with the focus in it: nothing is committed.
    QTest::keyClick(editor->textField(1), Qt::Key_Return);
    Host::settle();
    ASSERT_EQ(editor->rows().size(), 3);
    ASSERT_TRUE(editor->textField(2));
    EXPECT_TRUE(editor->textField(2)->hasFocus());
    // Moves the keys from row 2 to row 0 of the same editor. Row 1 has changed by now, yet nothing
    // may be sent, because leaving a field is not leaving the editor.
    editor->editRow(0);
    Host::settle();
    EXPECT_EQ(saved.count(), 0);
    host.leave();
    Host::settle();
    ASSERT_EQ(saved.count(), 1);
    // The signal carries the whole list, not just the changed point, so a receiver can replace its
    // items with it.
    const auto out = saved[0][0].value<QList<ActionItem>>();
    ASSERT_EQ(out.size(), 2);    // the empty row is gone
    EXPECT_EQ(out[0], items[0]); // unchanged: keeps its quote
    EXPECT_EQ(out[1], (ActionItem{"Book the big room", "Ana", "", std::nullopt}));
    EXPECT_EQ(editor->rows().size(), 2);
    // Leaving without a change saves nothing.
    editor->setItems(out);
    // The items handed back match the rows, so opening one and leaving again finds nothing to send
    // and the count stays at 1.
    editor->editRow(0);
    Host::settle();
    host.leave();
    EXPECT_EQ(saved.count(), 1);
}

TEST(PointsEditorFocus, ItemsArrivingWhileTypingLeaveTheRows) {
    auto* editor = new PointsEditor({{"One", "", "", std::nullopt}}, {false, true, "Decision"});
    Host host(editor);
    // Opening the row is enough to hold the rows in place, even with nothing typed. A voice's name
    // field differs: there a field that merely has the focus takes the newer name.
    editor->editRow(0);
    Host::settle();
    editor->setItems({{"Other", "", "", std::nullopt}, {"Two", "", "", std::nullopt}});
    EXPECT_EQ(editor->rows().size(), 1);
    EXPECT_EQ(editor->rows()[0].text, "One");
}

// Escape in a point's field, its text or its owner, ends the edit with the points as they were and saves
// nothing; Return on an empty point adds no other, and Escape there takes the empty one away.
TEST(PointsEditorKeys, EscapeRestoresAndReturnOnAnEmptyPointAddsNothing) {
    const QList<ActionItem> items = {{"Ship in May", "", "", std::nullopt},
                                     {"Hire Ana", "Bo", "", std::nullopt}};
    // Text and owner are both changed in each run, so Escape in one field has to restore the other
    // as well.
    for (const bool owner : {false, true}) {
        SCOPED_TRACE(owner ? "owner field" : "text field");
        auto* editor = new PointsEditor(items, {true, true, "Decision"});
        Host host(editor);
        QSignalSpy saved(editor, &PointsEditor::saved);
        editor->editRow(1);
        Host::settle();
        ASSERT_TRUE(editor->textField(1));
        editor->textField(1)->setPlainText("Hire Ana and Ben");
        ASSERT_TRUE(editor->ownerField(1));
        editor->ownerField(1)->setText("Cy");
        QWidget* typing = editor->textField(1);
        if (owner) {
            editor->ownerField(1)->setFocus();
            typing = editor->ownerField(1);
        }
        QTest::keyClick(typing, Qt::Key_Escape);
        Host::settle();
        EXPECT_FALSE(editor->hasFocusInside());
        // A null field means that the row is no longer open for editing and is shown for reading.
        EXPECT_FALSE(editor->textField(1)) << "read again";
        ASSERT_EQ(editor->rows().size(), 2);
        EXPECT_EQ(editor->rows()[1].text, "Hire Ana");
        EXPECT_EQ(editor->rows()[1].owner, "Bo");
        // The count is taken after the focus has moved away, so a dropped draft that is still
        // committed on leaving would show up here.
        host.leave();
        EXPECT_EQ(saved.count(), 0);
    }

    // Decisions carry no owners.
    auto* editor =
        new PointsEditor({items[0], {"Hire Ana", "", "", std::nullopt}}, {false, true, "Decision"});
    Host host(editor);
    QSignalSpy saved(editor, &PointsEditor::saved);
    editor->editRow(0);
    Host::settle();
    QTest::keyClick(editor->textField(0), Qt::Key_Return);
    Host::settle();
    ASSERT_EQ(editor->rows().size(), 3);
    ASSERT_TRUE(editor->textField(1));
    // A lone space counts as empty, so Return must not add a row below it and the count stays at
    // three.
    editor->textField(1)->setPlainText(" ");
    QTest::keyClick(editor->textField(1), Qt::Key_Return);
    Host::settle();
    EXPECT_EQ(editor->rows().size(), 3) << "no second empty point";
    EXPECT_TRUE(editor->textField(1)->hasFocus());
    QTest::keyClick(editor->textField(1), Qt::Key_Escape);
    Host::settle();
    EXPECT_EQ(editor->rows().size(), 2);
    EXPECT_FALSE(editor->hasFocusInside());
    // With the added point gone the rows equal the items given at the start, so ending the edit
    // has nothing to commit.
    EXPECT_EQ(saved.count(), 0);
}

// Escape puts back only what the point holding the keys was given since it took them; the edit then ends,
// committing the other points' changes once, and the keys go back to a point that stays.
TEST(PointsEditorKeys, EscapeDropsOnlyThePointBeingTyped) {
    const QList<ActionItem> items = {{"Ship in May", "", "", std::nullopt},
                                     {"Hire Ana", "", "", std::nullopt}};
    struct Case {
        const char* what;
        std::function<void(PointsEditor*)> type; // ends with the keys in row `escaped`
        int escaped;
        QStringList saved;
        QString focused; // the point the keys are on afterwards
    };
    // A failed ASSERT in a helper returns from that helper and not from the test, so the helpers
    // return void and the loop checks the field again before it sends Escape.
    const auto editFirst = [](PointsEditor* editor) {
        editor->editRow(0);
        Host::settle();
        ASSERT_TRUE(editor->textField(0));
        editor->textField(0)->setPlainText("Ship in June");
    };
    // Holds its own copy of the first helper, so it stays usable when it is stored in a Case.
    const auto addUnderFirst = [editFirst](PointsEditor* editor) {
        editFirst(editor);
        QTest::keyClick(editor->textField(0), Qt::Key_Return);
        Host::settle();
        ASSERT_EQ(editor->rows().size(), 3);
        ASSERT_TRUE(editor->textField(1) && editor->textField(1)->hasFocus());
    };
    const Case cases[] = {
        {"Return, then Escape in the new point",
         addUnderFirst,
         1,
         {"Ship in June", "Hire Ana"},
         "Ship in June"},
        {"Return, a new point typed, then Escape",
         [addUnderFirst](PointsEditor* editor) {
             // The typed point did not exist before this edit, so undoing it removes the row with
             // its text and leaves two tasks to save.
             addUnderFirst(editor);
             editor->textField(1)->setPlainText("Book the room");
         },
         1,
         {"Ship in June", "Hire Ana"},
         "Ship in June"},
        {"another point edited, then Escape there",
         [editFirst](PointsEditor* editor) {
             editFirst(editor);
             // Moving to row 1 keeps "Ship in June" in row 0 as a change not yet sent. Escape then
             // restores "Hire Ana" in row 1, and the save carries both tasks with just the first
             // one changed.
             editor->editRow(1);
             Host::settle();
             ASSERT_TRUE(editor->textField(1));
             editor->textField(1)->setPlainText("Hire Ben");
         },
         1,
         {"Ship in June", "Hire Ana"},
         "Hire Ana"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* editor = new PointsEditor(items, {false, true, "Decision"});
        Host host(editor);
        QSignalSpy saved(editor, &PointsEditor::saved);
        c.type(editor);
        ASSERT_TRUE(editor->textField(c.escaped));
        QTest::keyClick(editor->textField(c.escaped), Qt::Key_Escape);
        Host::settle();
        // False although the keys are found on a point below: a point shown for reading doesn't
        // count as being edited.
        EXPECT_FALSE(editor->hasFocusInside());
        ASSERT_EQ(saved.count(), 1) << "the rest of the edit was not sent";
        QStringList tasks;
        for (const ActionItem& item : saved[0][0].value<QList<ActionItem>>())
            tasks << item.task;
        EXPECT_EQ(tasks, c.saved);
        // The cast gives null if the focus is nowhere or on another kind of widget, such as the
        // field outside.
        auto* point = qobject_cast<PointText*>(QApplication::focusWidget());
        ASSERT_TRUE(point) << "the keys are not on a point";
        EXPECT_EQ(point->shownText(), c.focused);
        // Escape has already sent the other changes, so moving the focus out must not send them a
        // second time.
        host.leave();
        EXPECT_EQ(saved.count(), 1);
    }
}

TEST(KeptPictureView, KeepsWhatItShowsUntilTheNextPictureIsHere) {
    KeptPictures cache;
    // At 16 by 10, a width of 160 calls for a height of 160 * 10 / 16 = 100.
    QImage first(16, 10, QImage::Format_ARGB32);
    first.fill(Qt::red);
    cache.insert("/p/1", first);
    auto* picture = new KeptPicture("/p/1", false);
    picture->setCache(&cache);
    Host host(picture);
    ASSERT_TRUE(picture->hasImage());
    EXPECT_EQ(picture->heightForWidth(160), 100); // the picture's own proportions
    // A path the client cannot fetch here (no service): the earlier picture stays.
    picture->setPath("/p/2");
    Host::settle();
    EXPECT_TRUE(picture->hasImage());
    EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(Qt::red));
    QImage second(8, 8, QImage::Format_ARGB32);
    second.fill(Qt::green);
    cache.insert("/p/3", second);
    // This picture is in the cache, so setPath itself makes the switch and the new colour is
    // checked without processing events first.
    picture->setPath("/p/3");
    EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(Qt::green));
    // Without a picture the fitted placeholder keeps 1.6 to 1.
    KeptPicture empty("", false);
    EXPECT_FALSE(empty.hasImage());
    // With no proportions of its own to go by, the height is 160 / 1.6 = 100.
    EXPECT_EQ(empty.heightForWidth(160), 100);
    // The height of 100 sets the limit: the width is 100 * 1.6 = 160, and centring leaves (320 -
    // 160) / 2 = 80 on the left.
    EXPECT_EQ(KeptPicture::fittedPlaceholder(QRectF(0, 0, 320, 100)), QRectF(80, 0, 160, 100));
}

TEST(KeptPictureView, AFramedPictureSitsAtTheLeadingEdgeClippedAndOutlined) {
    KeptPictures cache;
    QImage red(160, 100, QImage::Format_ARGB32);
    red.fill(Qt::red);
    cache.insert("/p/1", red);
    // Lives on the stack because no Host takes it over. The cache is declared first and so
    // outlives it.
    KeptPicture picture("/p/1", false);
    picture.setCache(&cache);
    picture.setFrame(14);
    picture.resize(400, 100);
    picture.show();
    ASSERT_TRUE(picture.hasImage());
    // The widget is 400 wide, but the picture fits its height at 160 by 100. Unlike the
    // placeholder it is not centred, so the space from x 160 to 400 stays empty.
    EXPECT_EQ(picture.drawnRect(), QRectF(0, 0, 160, 100));
    const QImage shot = picture.grab().toImage();
    const double ratio = shot.devicePixelRatio();
    // The grabbed image is in device pixels while the checks use widget coordinates, hence the
    // scaling: at a ratio of 2, (80, 50) reads pixel (160, 100).
    const auto at = [&](int x, int y) { return shot.pixelColor(int(x * ratio), int(y * ratio)); };
    EXPECT_EQ(at(80, 50), QColor(Qt::red));
    EXPECT_NE(at(1, 1), QColor(Qt::red)) << "the corner is clipped";
    EXPECT_NE(at(80, 0), QColor(Qt::red)) << "the border is drawn over the edge";
    EXPECT_NE(at(300, 50), QColor(Qt::red)) << "nothing is drawn past the picture";
}
