/*
 * Checks the rules behind an entry without a window or a service: how a draft turns its text,
 * pastes and files into the JSON body to keep, and how files are read and sorted before they join
 * it. `takeText` decides whether new text stays in the field or becomes the transcript, `canKeep`
 * whether there is enough to keep, and `body` builds the result for a kind and a profile. On the
 * import side, `routeDrop` gives dropped files their roles and `read` returns either a named text
 * or a refusal. The limits are tested at their edges, since one character or byte more changes the
 * outcome.
 */
#include "ask/composer/EntryDraft.h"
#include "ask/composer/EntryImport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace nolvar;

namespace {

// Makes a profile with one current workspace; its kind decides whether a draft's personal switch
// counts.
std::optional<Me> inSpace(const char* kind) {
    return Me::from(
        JSON::object({{"account", JSON::object({{"id", "u1"}})},
                      {"workspace", JSON::object({{"id", "w"}, {"name", "Acme"}, {"kind", kind}})}}));
}

TEST(EntryDraft, titlesAndCounts) {
    struct Case {
        QString file;
        QString title;
    };
    // Only the last extension goes, so "plan.tar.gz" keeps ".tar". Dashes and underscores become
    // spaces, and a double underscore leaves a single space.
    const Case files[] = {{"Weekly-sync__2024-05-01.vtt", "Weekly sync 2024 05 01"},
                          {"plan.tar.gz", "plan.tar"},
                          {"notes", "notes"},
                          {"", ""}};
    for (const auto& c : files)
        EXPECT_EQ(EntryDraft::seanceTitle(c.file), c.title) << c.file.toStdString();

    const QString eighty(80, 'a');
    EXPECT_EQ(EntryDraft::noteTitle(eighty + "\nrest"), eighty);
    // The first line has 81 characters after trimming, so it is cut to 79 plus an ellipsis, and
    // the title is 80 long with the mark included.
    EXPECT_EQ(EntryDraft::noteTitle("  " + eighty + "b\nrest"), QString(79, 'a') + QChar(0x2026));
    // Characters as the user sees them: a flag is one.
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    QString flags;
    for (int i = 0; i < 81; ++i)
        flags += flag;
    // Each flag is two code points, or four UTF-16 units. Cutting by units could split one;
    // counting what the user sees gives 79 flags and the ellipsis.
    const QString cut = EntryDraft::noteTitle(flags);
    EXPECT_EQ(EntryDraft::characterCount(cut), 80);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_EQ(EntryDraft::noteTitle(""), "");
}

TEST(EntryDraft, canKeepAndPaste) {
    EntryDraft d;
    d.text = QString(10, 'x');
    EXPECT_FALSE(d.canKeep("seance"));
    // Thirteen characters, of which the outer spaces do not count; the eleven left are just
    // enough.
    d.text = " " + QString(11, 'x') + " ";
    EXPECT_TRUE(d.canKeep("seance"));
    d.text = " \n ";
    EXPECT_FALSE(d.canKeep("note"));
    // A summary file is enough for a séance even when its text is empty and the field is blank.
    d.given = NamedText{"s.md", ""};
    EXPECT_TRUE(d.canKeep("seance"));

    EntryDraft paste;
    paste.text = "hi";
    // The call gets the field's whole new text and compares it with the old: 402 characters, but
    // only 400 of them are new, so it stays.
    EXPECT_FALSE(paste.takeText("seance", "hi" + QString(400, 'p')));
    EXPECT_EQ(paste.text.size(), 402);
    EXPECT_TRUE(paste.takeText("seance", paste.text + QString(401, 'q')));
    // The whole field moves to the transcript, not just the last paste: 2 + 400 + 401 = 803
    // characters.
    EXPECT_EQ(paste.file, (NamedText{"", "hi" + QString(400, 'p') + QString(401, 'q')}));
    EXPECT_TRUE(paste.text.isEmpty());
    // Once there is a transcript, and always in a note, pastes stay in the field.
    EXPECT_FALSE(paste.takeText("seance", QString(500, 'r')));
    // A fresh draft has no transcript, so it is the kind alone that keeps this paste in the field.
    EntryDraft note;
    EXPECT_FALSE(note.takeText("note", QString(500, 'r')));
}

TEST(EntryDraft, bodies) {
    EntryDraft d;
    d.who = "  Ann, Bob and Carl ";
    d.project = " Launch ";
    d.day = "2026-03-05";
    d.text = "  my notes  ";
    d.file = NamedText{"Weekly-sync.vtt", "WEBVTT"};
    d.personal = true;
    EXPECT_EQ(d.body("seance", inSpace("team")), JSON::object({{"kind", "seance"},
                                                               {"title", "Weekly sync"},
                                                               {"meeting_date", "2026-03-05"},
                                                               {"transcript", "WEBVTT"},
                                                               {"given_summary", ""},
                                                               {"record", JSON()},
                                                               {"notes", "my notes"},
                                                               {"participants", "Ann, Bob and Carl"},
                                                               {"project", "Launch"},
                                                               {"space", "personal"}}));
    // Outside a team workspace the personal switch counts for nothing.
    EXPECT_EQ(d.body("seance", inSpace("personal"))["space"], JSON(""));
    // Without a profile there is no team workspace, so the result is the same as in a personal
    // one.
    EXPECT_EQ(d.body("seance", std::nullopt)["space"], JSON(""));

    struct Summary {
        QString text;
        JSON record;
        QString given;
    };
    // A JSON object with a known key is sent as a record, even if that key is null, and its other
    // keys are kept. An array, an empty object or plain words go unchanged as the given summary,
    // so only one of the two is filled.
    const Summary summaries[] = {
        {R"({"key_takeaways":null})", JSON::parse(QByteArray(R"({"key_takeaways":null})")), ""},
        {R"({"summary":"s","x":1})", JSON::parse(QByteArray(R"({"summary":"s","x":1})")), ""},
        {R"([{"summary":"s"}])", JSON(), R"([{"summary":"s"}])"},
        {"{}", JSON(), "{}"},
        {"plain words", JSON(), "plain words"},
    };
    for (const auto& s : summaries) {
        d.given = NamedText{"sum.json", s.text};
        const JSON body = d.body("seance", std::nullopt);
        EXPECT_EQ(body["record"], s.record) << s.text.toStdString();
        EXPECT_EQ(body["given_summary"], JSON(s.given)) << s.text.toStdString();
    }

    // The draft still holds participants, a transcript and a summary file, but a note's body
    // leaves them out. Its title is the first line, and its summary is the whole text with that
    // line included.
    d.text = "First line\nsecond";
    EXPECT_EQ(d.body("note", inSpace("team")), JSON::object({{"kind", "note"},
                                                             {"summarize", false},
                                                             {"title", "First line"},
                                                             {"meeting_date", "2026-03-05"},
                                                             {"summary", "First line\nsecond"},
                                                             {"project", "Launch"},
                                                             {"space", "personal"}}));
}

TEST(EntryImport, boundedReadsOfLocalFiles) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(dir.filePath(name));
    };
    const QUrl exact = write("exact.txt", QByteArray(EntryImport::sizeLimit, 'a'));
    const QUrl over = write("over.txt", QByteArray(EntryImport::sizeLimit + 1, 'a'));
    // The lone byte 0xE9 is not valid UTF-8, so the reader falls back to Latin-1. The next file
    // holds the same word in UTF-8, and both must read alike.
    const QUrl latin = write("latin.srt", QByteArray("caf\xe9"));
    const QUrl utf8 = write("utf8.md", QByteArray("caf\xc3\xa9"));
    const QString fifo = dir.filePath("pipe");
    // Opening a pipe that has no writer would block, so the reader has to refuse it by its type
    // first; otherwise this test would hang.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    // Points into the outcome it is given, so the outcome must outlive the pointer: `exactRead` is
    // named for that, and the temporaries below last until their comparison ends.
    const auto imported = [](const EntryImport::Outcome& o) { return std::get_if<NamedText>(&o); };
    const auto exactRead = EntryImport::read(exact);
    ASSERT_TRUE(imported(exactRead));
    EXPECT_EQ(imported(exactRead)->text.size(), EntryImport::sizeLimit);
    EXPECT_EQ(std::get<EntryImport::Refusal>(EntryImport::read(over)), EntryImport::Refusal::tooBig);
    EXPECT_EQ(*imported(EntryImport::read(latin)), (NamedText{"latin.srt", QStringLiteral("café")}));
    EXPECT_EQ(*imported(EntryImport::read(utf8)), (NamedText{"utf8.md", QStringLiteral("café")}));
    // A pipe, a device, a folder or a web address never gets read.
    EXPECT_EQ(std::get<EntryImport::Refusal>(EntryImport::read(QUrl::fromLocalFile(fifo))),
              EntryImport::Refusal::notAFile);
    EXPECT_EQ(std::get<EntryImport::Refusal>(EntryImport::read(QUrl::fromLocalFile("/dev/zero"))),
              EntryImport::Refusal::notAFile);
    EXPECT_EQ(std::get<EntryImport::Refusal>(EntryImport::read(QUrl::fromLocalFile(dir.path()))),
              EntryImport::Refusal::notAFile);
    EXPECT_EQ(std::get<EntryImport::Refusal>(EntryImport::read(QUrl("https://example.com/a.txt"))),
              EntryImport::Refusal::notAFile);
    // A pipe has no size to compare, so it counts as 0.
    EXPECT_EQ(EntryImport::fileSize(QUrl::fromLocalFile(fifo)), 0);

    const QUrl small = write("small.txt", "s");
    const QUrl big = write("big.txt", "bigger");
    using Route = QList<std::pair<QUrl, QString>>;
    EXPECT_EQ(EntryImport::routeDrop({small, big}, false), (Route{{big, "transcript"}, {small, "summary"}}));
    // Only the first two files take part: the third has 4 bytes, more than the 1 of "small.txt",
    // yet gets no role.
    EXPECT_EQ(EntryImport::routeDrop({small, big, latin}, false),
              (Route{{big, "transcript"}, {small, "summary"}}));
    // With a transcript already present, a single file becomes the summary.
    EXPECT_EQ(EntryImport::routeDrop({small}, true), (Route{{small, "summary"}}));
    EXPECT_EQ(EntryImport::routeDrop({small}, false), (Route{{small, "transcript"}}));
    // Both files hold one byte, and on a tie the one dropped first becomes the transcript.
    const QUrl twin = write("twin.txt", "t");
    EXPECT_EQ(EntryImport::routeDrop({twin, small}, false),
              (Route{{twin, "transcript"}, {small, "summary"}}));
}

} // namespace
