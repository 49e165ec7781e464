#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

// Every test binary runs inside one QApplication (offscreen platform) with test-mode standard paths, so
// settings and data files never touch the user's own. Each binary has its own application name, so test
// binaries running side by side never share a settings file. The tests of one folder may share a binary:
// each then runs under its own test's name.
int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    const QString test = qEnvironmentVariable("NOLVAR_TEST_NAME");
    QApplication::setApplicationName(test.isEmpty() ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                                                    : test);
    QApplication::setOrganizationName("nolvar-tests");
    QApplication app(argc, argv);
    // QTest stamps its clicks on a clock of its own, from 0 and 501 ms a click; the window system stamps
    // presses in milliseconds since boot, 32 bits wide, and a dialog drops a press stamped in the seconds
    // before it was drawn. Half a turn of that clock away, no click of a test is ever taken for one of those.
    const auto sinceBoot = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    QTest::lastMouseTimestamp = int(quint32(sinceBoot.count()) + 0x80000000u);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
