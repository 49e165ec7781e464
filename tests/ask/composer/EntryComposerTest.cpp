/*
 * Checks the form that takes a séance or a note, along with its fill-in blanks and the word count
 * on its file chips. Typed text, pastes and dropped files collect in the form; Return or `keep()`
 * hands a kind and a JSON body to one callback, and closing calls another. The fixture records
 * both in `kept` and `closed`, so nothing has to be saved to the service for a test to see the
 * result. The tests for the blanks and the chip stand apart from the fixture and need no service.
 * Wherever keys or suggestions matter, the field must have focus first.
 */
#include "ask/composer/EntryComposer.h"
#include "ask/composer/Blank.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/DayBlank.h"
#include "ask/composer/FileChip.h"
#include "session/AppModel.h"
#include "support/ServiceFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class EntryComposerTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // The last item, 7, is not an object. It comes out as an empty name and is not dropped, so
        // the form lists four projects.
        service.on(
            "GET", "/api/brain/projects",
            standin::Reply::json(200, R"({"projects":[{"name":"Launch"},{"name":"Alpha"},{"name":"a"},7]})"));
    }
    // The window owns the form, and no layout is involved, so a test may make a second form beside
    // the first.
    EntryComposer* make(const QString& kind) {
        auto* composer = new EntryComposer(
            app, kind, false, "Back to the chat",
            [this](const QString& k, const JSON& body) {
                kept.append({k, body});
            },
            [this] { ++closed; }, &window);
        composer->resize(560, 300);
        window.resize(600, 400);
        window.show();
        composer->show();
        return composer;
    }
    // Goes through the field's own paste handling, where the form can claim a large text; setting
    // the text directly would skip that. The clipboard takes ownership of the data, so it is not
    // deleted here.
    void paste(QTextEdit* field, const QString& text) {
        auto* data = new QMimeData;
        data->setText(text);
        QApplication::clipboard()->setMimeData(data);
        field->paste();
    }
    // Declared before the window so that it outlives the forms, which refer to it.
    AppModel app{clock};
    QWidget window;
    QList<std::pair<QString, JSON>> kept;
    int closed = 0;
};

TEST_F(EntryComposerTest, seanceKeepsAfterElevenCharacters) {
    EntryComposer* composer = make("seance");
    // The project names come from the service after the form is built.
    ASSERT_TRUE(spinUntil([&] { return !composer->projects().isEmpty(); }));
    EXPECT_EQ(composer->projects(), (QStringList{"Launch", "Alpha", "a", ""}));
    QTextEdit* text = composer->textField();
    text->setFocus();
    // Ten characters are one short of enough for a séance; the "X" typed later makes eleven and
    // enables the button.
    QTest::keyClicks(text, "0123456789");
    EXPECT_FALSE(composer->canKeep());
    EXPECT_FALSE(composer->keepButton()->isEnabled());
    EXPECT_EQ(composer->keepButton()->fillColor(), Palette::fill);
    // The form takes Return even when it cannot keep: no line break is added and nothing is handed
    // over.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_EQ(text->toPlainText(), "0123456789");
    QTest::keyClicks(text, "X");
    EXPECT_TRUE(composer->keepButton()->isEnabled());
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(kept[0].first, "seance");
    // Typed text travels as notes. With no file there is neither a transcript nor a name to make a
    // title from, and both go as empty strings.
    EXPECT_EQ(kept[0].second["transcript"], JSON(""));
    EXPECT_EQ(kept[0].second["title"], JSON(""));
    EXPECT_EQ(kept[0].second["notes"], JSON("0123456789X"));
}

TEST_F(EntryComposerTest, largePasteBecomesTheTranscript) {
    EntryComposer* composer = make("seance");
    QTextEdit* text = composer->textField();
    text->setFocus();
    EXPECT_EQ(composer->placeholder(), "Paste the transcript");
    // The limit lies between 400 and 401 characters: 400 stay in the field, while 401 leave it and
    // become the transcript.
    paste(text, QString(400, 'a'));
    EXPECT_EQ(text->toPlainText().size(), 400);
    EXPECT_TRUE(composer->fileChipNames().isEmpty());
    // Emptied so that the next paste starts from a blank field, as the first did.
    text->clear();
    paste(text, QString(401, 'b'));
    EXPECT_TRUE(text->toPlainText().isEmpty());
    // Pasted text has no file name, so the chip falls back to a general label.
    EXPECT_EQ(composer->fileChipNames(), QStringList{"Transcript"});
    EXPECT_EQ(composer->placeholder(), "Add your notes");
    EXPECT_EQ(text->placeholderText(), "Add your notes");
    // The transcript is enough by itself; the field is empty at this point.
    EXPECT_TRUE(composer->canKeep());
}

TEST_F(EntryComposerTest, noteKeysAndEscape) {
    EntryComposer* composer = make("note");
    QTextEdit* text = composer->textField();
    // The form moves focus to its text by itself; the test does not ask for it.
    ASSERT_TRUE(spinUntil([&] { return text->hasFocus(); }));
    QTest::keyClicks(text, "  ");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(text->toPlainText(), "  ");
    EXPECT_TRUE(kept.isEmpty());
    // Shift makes Return a line break, where Return alone means keep.
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(text->toPlainText(), "  \n");
    // Escape closes the form without keeping, though there is text in it.
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(kept.isEmpty());
    // A note takes no files, so the drop is turned down and the placeholder stays as it was.
    EXPECT_FALSE(composer->dropFiles({QUrl::fromLocalFile("/etc/hostname")}));
    EXPECT_EQ(composer->placeholder(), "Write it down");
}

TEST_F(EntryComposerTest, importsAndDrops) {
    QTemporaryDir dir;
    // The file is closed, and so flushed, when the lambda returns; the bytes are on disk before
    // the form reads them.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(dir.filePath(name));
    };
    EntryComposer* composer = make("seance");
    const QUrl transcript = write("call.vtt", "WEBVTT one two three four");
    const QUrl summary = write("sum.md", "short");
    // Size decides the roles, not the order of the drop: the 25 bytes of "call.vtt" become the
    // transcript and the 5 of "sum.md" the summary.
    EXPECT_TRUE(composer->dropFiles({summary, transcript}));
    EXPECT_EQ(composer->fileChipNames(), (QStringList{"call.vtt", "Summary: sum.md"}));
    // After a drop the text has the focus, so the user can go on typing notes.
    EXPECT_EQ(window.focusWidget(), composer->textField());
    // 15 MB is 15 × 1,048,576 = 15,728,640 bytes, so this file is one byte over.
    const QUrl big = write("big.txt", QByteArray(15'728'641, 'x'));
    composer->importFile(big, "transcript");
    ASSERT_EQ(app.toasts().items().size(), 1);
    EXPECT_EQ(app.toasts().items()[0].text, "That file is too big. Keep it under 15 MB of text.");
    EXPECT_TRUE(app.toasts().items()[0].danger);
    // A refused import leaves the earlier transcript in place.
    EXPECT_EQ(composer->fileChipNames(), (QStringList{"call.vtt", "Summary: sum.md"}));
    composer->keep();
    ASSERT_EQ(kept.size(), 1);
    // The title is the transcript's file name without its extension.
    EXPECT_EQ(kept[0].second["title"], JSON("call"));
    EXPECT_EQ(kept[0].second["given_summary"], JSON("short"));
}

TEST_F(EntryComposerTest, aFileDroppedAnywhereOnTheFormImports) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(dir.filePath(name));
    };
    // A drop as the window system delivers it, on the part under the pointer.
    const auto drop = [](QWidget* on, const QList<QUrl>& urls) {
        // The events only point at this data, so it has to live until both have been delivered.
        QMimeData data;
        data.setUrls(urls);
        const QPointF at(on->width() / 2.0, on->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &enter);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &event);
        return event.isAccepted();
    };
    EntryComposer* composer = make("seance");
    const QUrl transcript = write("call.vtt", "WEBVTT one two three four");
    const QUrl summary = write("sum.md", "short");
    QTextEdit* text = composer->textField();
    // The viewport is the part of a text field that receives drops. Left to itself, the field
    // would insert the address as text.
    EXPECT_TRUE(drop(text->viewport(), {transcript}));
    EXPECT_EQ(composer->fileChipNames(), QStringList{"call.vtt"});
    EXPECT_EQ(text->toPlainText(), "") << "no address typed into the text";
    // A line edit also takes dropped text on its own, so the form has to step in here too. A
    // transcript is already there, so a single file becomes the summary.
    EXPECT_TRUE(drop(composer->projectField()->editor(), {summary}));
    EXPECT_EQ(composer->fileChipNames(), (QStringList{"call.vtt", "Summary: sum.md"}));
    EXPECT_EQ(composer->projectField()->editor()->text(), "");

    // An address that is not a file here is taken and shows nothing: no chip, no toast, no text.
    EntryComposer* other = make("seance");
    EXPECT_TRUE(drop(other->textField()->viewport(), {QUrl("https://example.com/call.vtt")}));
    EXPECT_TRUE(other->fileChipNames().isEmpty());
    // Both forms share the model, so this also shows that the earlier drops raised no toast.
    EXPECT_TRUE(app.toasts().items().isEmpty());
    EXPECT_EQ(other->textField()->toPlainText(), "");
}

TEST(Blank, matchesAndWidth) {
    const QStringList names{"Alpha", "Apollo", "a", "Beta", "Atlas", "Ares", "Argo", "Astra"};
    // An empty text offers the first six names in their given order, which cuts off "Argo" and
    // "Astra".
    EXPECT_EQ(Blank::matches("", names), (QStringList{"Alpha", "Apollo", "a", "Beta", "Atlas", "Ares"}));
    EXPECT_EQ(Blank::matches(" A ", names),
              (QStringList{"Alpha", "Apollo", "Atlas", "Ares", "Argo", "Astra"}));
    // A name equal to the text, whatever its case, is not offered, since choosing it would change
    // nothing. That is also why "a" is missing above.
    EXPECT_EQ(Blank::matches("alpha", names), QStringList{});
    EXPECT_EQ(Blank::matches("be", names), QStringList{"Beta"});

    QWidget window;
    auto* blank = new Blank("which project", "Project", &window);
    window.show();
    // Empty, the blank is as wide as its placeholder. One letter makes it narrower, and text
    // longer than the placeholder makes it wider.
    const int empty = blank->sizeHint().width();
    blank->setText("w");
    const int one = blank->sizeHint().width();
    blank->setText("which project, longer");
    EXPECT_LT(one, empty);
    EXPECT_GT(blank->sizeHint().width(), empty);
    EXPECT_TRUE(blank->shownSuggestions().isEmpty());
    blank->setSuggestions(names);
    blank->setText("");
    blank->editor()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return blank->editor()->hasFocus(); }));
    EXPECT_EQ(blank->shownSuggestions().size(), 6);
    blank->choose("Beta");
    EXPECT_EQ(blank->text(), "Beta");
}

// A suggestion that others begin with leaves those offered: the row clicked is heard to the end of its
// click, with the row there, and the rows for the new text stand in its place.
TEST(Blank, aChosenRowOutlivesItsOwnClick) {
    QWidget window;
    auto* blank = new Blank("which project", "Project", &window);
    window.resize(400, 300);
    window.show();
    blank->setSuggestions({"Ann", "Anna", "Annabel", "Bea"});
    blank->editor()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return blank->editor()->hasFocus(); }));
    QAbstractButton* ann = nullptr;
    for (auto* row : window.findChildren<QAbstractButton*>())
        if (row->accessibleName() == "Ann" && row->isVisible())
            ann = row;
    ASSERT_TRUE(ann);
    // Turns null if the button is deleted, which tells the handler below whether the row is still
    // there.
    QPointer<QAbstractButton> row(ann);
    bool heard = false;
    // Slots run in the order they were connected, so this one comes after the blank's own handling
    // of the click. A row deleted during that handling would leave `row` null or never reach this
    // point.
    QObject::connect(ann, &QAbstractButton::clicked, &window, [&] { heard = bool(row); });
    QTest::mouseClick(ann, Qt::LeftButton, {}, ann->rect().center());
    EXPECT_TRUE(heard);
    EXPECT_EQ(blank->text(), "Ann");
    EXPECT_EQ(blank->shownSuggestions(), (QStringList{"Anna", "Annabel"}));
}

// Laid out at its own width, a blank shows its placeholder or text whole: the field's line, inside its margin
// of 2 on each side, holds every pixel of it and the caret after it.
TEST(Blank, showsItsWholePlaceholderAndText) {
    // The empty string tests the placeholder, and the run of wide letters a text whose width is
    // far from the average.
    for (const char* shown : {"", "Marketing site", "WWWWWWWW"}) {
        QWidget window;
        auto* blank = new Blank("which project", "Project", &window);
        blank->setText(QString::fromUtf8(shown));
        blank->resize(blank->sizeHint());
        window.show();
        // Pending layout and style events are handled first, so that the font and the widths
        // measured below are the final ones.
        QCoreApplication::processEvents();
        const QLineEdit* field = blank->editor();
        const QFontMetrics metrics(field->font());
        const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
        const int line = field->contentsRect().width() - 2 * 2;
        EXPECT_GE(line, metrics.horizontalAdvance(text) + std::max(0, -metrics.minLeftBearing()) + 1)
            << text.toStdString();
        // Eliding returns the text unchanged only if it fits the line, a second check that does
        // not depend on the sum above.
        EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, line), text) << text.toStdString();
    }
}

TEST(DayBlank, wording) {
    EXPECT_EQ(DayBlank::wordingOf("2026-03-05", "2026-03-05"), "today");
    EXPECT_EQ(DayBlank::wordingOf("2026-03-04", "2026-03-05"), "yesterday");
    // Three days back is named by its weekday alone; 5 January, 59 days back, gets its date as
    // well.
    EXPECT_EQ(DayBlank::wordingOf("2026-03-02", "2026-03-05"), "Monday");
    DayBlank blank("2026-03-05");
    // Today is fixed here so that the wording does not depend on the day the test runs.
    blank.setTodayProvider([] { return QStringLiteral("2026-03-05"); });
    EXPECT_FALSE(blank.showsOn());
    EXPECT_EQ(blank.wording(), "today");
    blank.setDay("2026-01-05");
    EXPECT_TRUE(blank.showsOn());
    EXPECT_EQ(blank.wording(), "Monday 5 January");
}

TEST(FileChip, wordCounts) {
    // The noun stays plural for every count, so one word reads "1 words".
    EXPECT_EQ(FileChip::wordCount(""), "0 words");
    EXPECT_EQ(FileChip::wordCount("one"), "1 words");
    // Any run of spaces, tabs or line breaks separates words, and those at the ends add none.
    EXPECT_EQ(FileChip::wordCount("  a\tb\n\nc  "), "3 words");
    QStringList many;
    for (int i = 0; i < 1234; ++i)
        many << "w";
    EXPECT_EQ(FileChip::wordCount(many.join(' ')), "1,234 words");
}

} // namespace
