// An application's picture from the desktop's entries: found by the window class an entry declares, else by
// the entry's file name in any letter case; an icon key that is a path is read as it stands.

#include "platform/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(AppIcon, TheDesktopEntryOfAWindowClassNamesItsIcon) {
    QTemporaryDir system, local;
    ASSERT_TRUE(system.isValid() && local.isValid());
    write(system.filePath("org.example.Jotter.desktop"),
          "[Desktop Entry]\nName=Jotter\nIcon=jotter\nStartupWMClass=JotPad\n"
          "[Desktop Action New]\nIcon=jotter-new\n");
    write(system.filePath("sub/sketch.desktop"), "[Desktop Entry]\nName=Sketch\nIcon=sketch-tool\n");
    write(system.filePath("bare.desktop"), "[Desktop Entry]\nName=Bare\n");
    write(local.filePath("Sketch.desktop"), "[Desktop Entry]\nName=Sketch\nIcon=/opt/sketch.png\n");
    const QStringList folders{local.path(), system.path()};
    const struct {
        const char* windowClass;
        const char* icon;
    } cases[] = {
        {"JotPad", "jotter"},          // the class the entry declares, not its file name
        {"jotpad", "jotter"},          // in any letter case
        {"SKETCH", "/opt/sketch.png"}, // the file named after the class; the user's own folder first
        {"Bare", ""},                  // an entry without an icon names none
        {"Unknown", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppIcon::entryIcon(QString::fromUtf8(c.windowClass), folders), QString::fromUtf8(c.icon))
            << c.windowClass;
}

TEST(AppIcon, AnIconThatIsAPathIsReadAsItStands) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage square(64, 64, QImage::Format_ARGB32);
    square.fill(QColor(200, 30, 40));
    const QString path = dir.filePath("app.png");
    ASSERT_TRUE(square.save(path));
    const QImage icon = AppIcon::named(path, 32);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.width(), 32);
    EXPECT_EQ(icon.pixelColor(16, 16), QColor(200, 30, 40));
    EXPECT_TRUE(AppIcon::named(dir.filePath("missing.png"), 32).isNull());
    EXPECT_TRUE(AppIcon::named(QString(), 32).isNull());
}
