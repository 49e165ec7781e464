/*
 * Checks that a title becomes a usable file name with a fitting type, and that written data reads
 * back the same. A file is built by exported, written into a temporary folder and read again; the
 * folder goes away with its QTemporaryDir.
 */
#include "brain/TextFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;

TEST(TextFile, ProposesASafeNameFromTheTitle) {
    // Slashes turn into hyphens and leading dots go, so "../../etc/passwd" becomes
    // "-..-etc-passwd" with its inner dots kept. Where nothing is left, as with "...", the name is
    // Untitled.
    struct Case {
        const char* title;
        const char* format;
        const char* name;
    } const cases[] = {
        {"Launch planning", "md", "Launch planning.md"},
        {"", "txt", "Untitled.txt"},
        {"Q3/Q4 plan\\draft", "md", "Q3-Q4 plan-draft.md"},
        {"../../etc/passwd", "txt", "-..-etc-passwd.txt"},
        {"  .hidden  ", "md", "hidden.md"},
        {"Tab\there\nnewline\x01", "txt", "Tabherenewline.txt"},
        {"...", "md", "Untitled.md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(TextFile::exported("x", QString::fromUtf8(c.title), c.format).name,
                  QString::fromUtf8(c.name));
    }
    EXPECT_EQ(TextFile::baseName(QString(200, QLatin1Char('a'))).size(), 120);
    EXPECT_EQ(TextFile::exported("x", "t", "txt").type, "text/plain");
    const QString markdown = TextFile::exported("x", "t", "md").type;
    EXPECT_TRUE(markdown == "text/markdown" || markdown == "text/plain") << markdown.toStdString();
}

TEST(TextFile, WritesWholeAndReadsRegularFilesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TextFile file = TextFile::exported("# Plan\n\nBody", "Plan", "md");
    // The result holds a value on failure, so an empty one means the file was written.
    EXPECT_FALSE(file.write(dir.filePath(file.name)));
    const TextFile back = TextFile::read(dir.filePath(file.name));
    EXPECT_EQ(back.data, file.data);
    // Reading fills in no name, and the type is plain even for this .md file.
    EXPECT_EQ(back.name, "");
    EXPECT_EQ(back.type, "text/plain");
    EXPECT_TRUE(TextFile::read(dir.path()).data.isEmpty()); // a folder has no regular contents
    EXPECT_TRUE(file.write(dir.filePath("missing/folder/x.md")).has_value());
}
