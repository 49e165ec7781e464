#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every test binary runs inside one QApplication (offscreen platform) with test-mode standard paths, so
// settings and data files never touch the user's own.
int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setApplicationName("nolvar-tests");
    QApplication::setOrganizationName("nolvar-tests");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
