#include "widgets/host/HostIcon.h"

#include <QDir>
#include <QString>

#include <cstdio>

// nolvar-icon-files <folder>: writes the app's icon into <folder>/<n>x<n>/apps/nolvar.png for each size of
// the desktop's hicolor theme. Run by the build.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nolvar-icon-files <folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = root.filePath(QStringLiteral("%1x%1/apps").arg(side));
        if (!QDir().mkpath(folder) ||
            !nolvar::markIcon(side).save(QDir(folder).filePath(QStringLiteral("nolvar.png"))))
            return 1;
    }
    return 0;
}
