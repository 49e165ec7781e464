#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every test binary runs inside one QApplication (offscreen platform) with test-mode standard paths, so
// settings and data files never touch the user's own. Each binary has its own application name, so test
// binaries running side by side never share a settings file. The tests of one folder may share a binary:
// each then runs under its own test's name.
int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    const QString test = qEnvironmentVariable("NOLVAR_TEST_NAME");
    QApplication::setApplicationName(test.isEmpty() ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : test);
    QApplication::setOrganizationName("nolvar-tests");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
