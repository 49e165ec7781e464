/*
 * Lays out gallery samples, fakes pointer states on them and saves them as pictures. renderPage()
 * shows a window with a light and a dark canvas, runs the builder once for each, sizes the window
 * to its hint, lets animations run and only then grabs it. The events sent by hover(), press() and
 * click() arrive at once, but the eases they start need those later waits.
 */
#include "GalleryPage.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Rise.h"
#include "design/TokenLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace nolvar::gallery {

namespace {

// Fills itself with the canvas colour resolved on this widget, so the scheme forced on each side
// shows.
class Canvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::canvas.on(this));
    }
};

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    // Runs events instead of sleeping, since timers and repaints need the loop to turn.
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Waits for the views that fade in as they appear (parts of a page): a busy machine can take longer than
// any fixed wait, and a picture taken before they finish shows an empty page.
void settleRises(QWidget* window) {
    QElapsedTimer timer;
    timer.start();
    // Looks the views up afresh each time, so one made during the wait counts too; after 10
    // seconds the picture is taken regardless.
    auto running = [window] {
        const auto rises = window->findChildren<Rise*>();
        return std::any_of(rises.begin(), rises.end(), [](const Rise* rise) { return rise->isRunning(); });
    };
    while (running() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

QWidget* row(const QString& caption, const QList<QWidget*>& items, bool vertical) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::xsPlus);
    layout->addWidget(new TokenLabel(caption, systemFont(11, QFont::Normal), Palette::textFaint));
    auto* line = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
    line->setSpacing(Spacing::smPlus);
    // Items in a vertical row have no alignment and may fill its width; in a horizontal one they
    // are centred in height and the stretch takes up spare width.
    for (QWidget* item : items)
        line->addWidget(item, 0, vertical ? Qt::Alignment() : Qt::AlignVCenter);
    if (!vertical)
        line->addStretch();
    layout->addLayout(line);
    return box;
}

QWidget* column(const QList<QWidget*>& items, int spacing) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items)
        layout->addWidget(item);
    layout->addStretch();
    return box;
}

void hover(QWidget* widget) {
    // No leave event follows, so the hover lasts until the picture.
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(centre, widget->mapToGlobal(centre), widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &enter);
}

void press(QAbstractButton* button) {
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    // No release follows, so the button stays down.
    QMouseEvent down(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &down);
}

void click(QWidget* widget, QPoint at) {
    // QPoint(0, 0) counts as null, so it too means the centre.
    const QPointF p = at.isNull() ? QPointF(widget->width() / 2.0, widget->height() / 2.0) : QPointF(at);
    QMouseEvent down(QEvent::MouseButtonPress, p, widget->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, p, widget->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

bool renderPage(const QString& folder, const QString& name, const Builder& build, int width) {
    // Owns the canvases and the built contents, which all go when the function returns.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<QWidget*> contents;
    for (bool dark : {false, true}) {
        auto* canvas = new Canvas;
        Appearance::force(canvas, dark ? ColorScheme::dark : ColorScheme::light);
        canvas->setFixedWidth(width);
        auto* inner = new QVBoxLayout(canvas);
        inner->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
        layout->addWidget(canvas);
        contents.append(canvas);
    }
    window.show();
    // Build after showing, so that widgets have their sizes when states are applied.
    QList<QWidget*> built;
    for (int i = 0; i < 2; ++i) {
        // Called twice because a widget can stand in one parent only; index 0 is the light canvas,
        // 1 the dark.
        QWidget* content = build(i == 1);
        contents[i]->layout()->addWidget(content);
        built.append(content);
    }
    // Not adjustSize(): that keeps a window within the screen and would cut long pages.
    window.resize(window.sizeHint());
    settle(300); // let hover and press eases finish
    settleRises(&window);
    const QPixmap picture = window.grab();
    // False when the file can't be written; the folder must exist, as save() makes none.
    return picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace nolvar::gallery
