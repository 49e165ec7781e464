#include "client/API.h"
#include "client/AppInfo.h"

#include <QApplication>
#include <QLabel>

// The main window and its screens arrive with the desktop shell; until then the app shows which service
// it talks to.
int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("nolvar"));
    QApplication::setOrganizationName(QStringLiteral("nolvar"));
    QApplication::setApplicationVersion(nolvar::appShortVersion());
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Nolvar %1\n%2").arg(nolvar::appVersionLabel(), nolvar::API::origin().toString()));
    label.setTextFormat(Qt::PlainText);
    label.setAlignment(Qt::AlignCenter);
    label.resize(480, 200);
    label.show();
    return app.exec();
}
