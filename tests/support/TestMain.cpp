#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every test binary runs inside one QApplication (offscreen platform) with test-mode standard paths, so
// settings and data files never touch the user's own. Each binary has its own application name, so test
// binaries running side by side never share a settings file.
int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
    QApplication::setOrganizationName("nolvar-tests");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
