#pragma once

#include "design/Appearance.h"
#include "design/Palette.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace nolvar::test {

// A page-coloured backdrop for a view's picture.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::canvas.on(this)); }
};

// Saves <build>/screenshots/ask/<name>.png: the view built light on the left and dark on the right.
inline bool savePicture(const QString& name, const std::function<QWidget*()>& build, int width = 420) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (bool dark : {false, true}) {
        auto* page = new Backdrop;
        Appearance::force(page, dark ? ColorScheme::dark : ColorScheme::light);
        page->setFixedWidth(width);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(build());
        column->addStretch();
        row->addWidget(page);
    }
    window.show();
    window.resize(window.sizeHint());
    QTest::qWait(600); // appear animations and eases settle
    QDir().mkpath(QStringLiteral(NOLVAR_SCREENSHOTS_DIR));
    return window.grab().save(QStringLiteral(NOLVAR_SCREENSHOTS_DIR "/") + name + QStringLiteral(".png"));
}

} // namespace nolvar::test
