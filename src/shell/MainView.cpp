/*
 * Lays out the sidebar column beside the content and moves between the folded, unfolded and
 * full-screen states. The buttons only emit foldRequested; nothing folds until setFolded() is
 * called. That call switches labels and buttons at once through apply(), then sets the target of
 * the transition, whose values reach setSideShown() and drive the column's width and fade.
 * setFullScreen() goes through apply() alone and leaves the width as it is.
 */
#include "shell/MainView.h"

#include "design/Appearance.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

namespace {

// The sidebar's column: the fill colour with a 1-point divider on its trailing edge. The sidebar keeps its
// width while the column narrows as it folds, so its rows stay laid out as they are.
class SideColumn : public QWidget {
public:
    explicit SideColumn(QWidget* rail) : m_rail(rail) { rail->setParent(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::fill.on(this));
        painter.fillRect(QRect(width() - 1, 0, 1, height()), Palette::line.on(this));
    }
    // Uses the constant and not width(): the column clips the sidebar as it narrows. At full width
    // the sidebar covers x = 0 to 263 and leaves x = 264 for the divider.
    void resizeEvent(QResizeEvent*) override { m_rail->setGeometry(0, 0, MainView::railWidth, height()); }

private:
    QWidget* m_rail;
};

} // namespace

// Widgets made here without a parent get one as they join the layouts below; m_hide is handed to
// the Rail instead.
MainView::MainView(AppModel& app, PlaceScreens& screens, QWidget* parent)
    : QWidget(parent), m_side(nullptr), m_rail(nullptr), m_bar(new QWidget),
      m_toggle(
          new IconButton(Lucide::named(u"panel-left"), QStringLiteral("Hide the sidebar"), ControlSize::sm)),
      m_hide(
          new IconButton(Lucide::named(u"panel-left"), QStringLiteral("Hide the sidebar"), ControlSize::sm)),
      m_show(nullptr), m_placeView(new PlaceView(app, screens)), m_content(new QWidget), m_fold(this) {
    m_rail = new Rail(app, m_hide);
    if (QWidget* row = screens.makeSeanceRow(app))
        m_rail->setSeanceRow(row);
    // The screens outlive the main view that holds the sidebar.
    m_rail->setShareFormMaker(
        [&screens](AppModel& model, const QString& chatId, std::function<void()> close) {
            return screens.makeShareForm(model, chatId, std::move(close));
        });
    m_side = new SideColumn(m_rail);
    m_side->setFixedWidth(railWidth + 1);

    auto* barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(Spacing::md, Spacing::topBarEdge, Spacing::md, Spacing::topBarEdge);
    barLayout->addWidget(m_toggle);
    barLayout->addStretch();
    m_bar->setFixedHeight(barHeight);

    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_bar);
    contentLayout->addWidget(m_placeView, 1);

    // Belongs to no layout, so it can float over the content; apply() and resizeEvent() place it
    // by hand.
    m_show = new IconButton(Lucide::named(u"panel-left"), QStringLiteral("Show the sidebar"), ControlSize::md,
                            false, ButtonVariant::ghost, m_content);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_side);
    layout->addWidget(m_content, 1);

    connect(m_toggle, &QAbstractButton::clicked, this, [this] { emit foldRequested(!m_folded); });
    connect(m_hide, &QAbstractButton::clicked, this, [this] { emit foldRequested(true); });
    connect(m_show, &QAbstractButton::clicked, this, [this] { emit foldRequested(false); });
    connect(m_rail, &Rail::searchRequested, this, &MainView::searchRequested);
    // Sets the resting value before the signal is connected, in step with m_sideShown, which
    // starts at 1.
    m_fold.setTarget(1, false);
    connect(&m_fold, &Transition::valueChanged, this, &MainView::setSideShown);
    apply(false, false);
}

void MainView::setFolded(bool folded, bool animate) {
    // Has to be read before apply() overwrites m_folded.
    const bool changed = folded != m_folded;
    QWidget* keys = QApplication::focusWidget();
    const bool keysInSide = folded && keys && m_side->isAncestorOf(keys);
    // Comes before the focus moves: in full screen this is what makes m_show visible, and a hidden
    // button cannot take the focus. It also renames the toggle before a reader is told of it.
    apply(folded, m_fullScreen);
    // The keys in the sidebar that goes go to the button that brings it back, not to whatever comes next.
    if (keysInSide)
        (m_fullScreen ? m_show : m_toggle)->setFocus(Qt::TabFocusReason);
    // The toggle keeps the keys and now does the other thing: a reader hears it again by its new name.
    if (changed && m_toggle->hasFocus()) {
        QAccessibleEvent focus(m_toggle, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    const double target = folded ? 0.0 : 1.0;
    // A repeated call at rest ends here. While the sidebar still moves it goes on, so that a call
    // with `animate` false can put it in place.
    if (!changed && !m_fold.isRunning() && m_sideShown == target)
        return;
    // A view that is not on screen skips the movement, as nobody would see it.
    m_fold.setTarget(target, animate && isVisible() && !Appearance::shared().reducedMotion());
}

void MainView::setSideShown(double shown) {
    m_sideShown = shown;
    // Hiding the column at 0 also takes its controls out of the Tab order, which a width of 0
    // alone would not do.
    m_side->setVisible(shown > 0);
    // The full width is 265, divider included; at 0.25 that gives 66.25, rounded to 66.
    m_side->setFixedWidth(int(std::lround((railWidth + 1) * shown)));
    // The column fades while it moves; at rest it draws without the effect.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_side->graphicsEffect());
    if (shown <= 0 || shown >= 1) {
        // Replacing the effect with null makes Qt delete it, so the next move has to create a new
        // one.
        if (fade)
            m_side->setGraphicsEffect(nullptr);
        return;
    }
    if (!fade) {
        fade = new QGraphicsOpacityEffect;
        m_side->setGraphicsEffect(fade);
    }
    fade->setOpacity(shown);
}

void MainView::setFullScreen(bool fullScreen) {
    apply(m_folded, fullScreen);
}

// The one place that sets both flags and what follows from them. Outside full screen the bar with
// its toggle shows. In full screen the bar goes, m_hide appears in the sidebar, and m_show appears
// only while folded.
void MainView::apply(bool folded, bool fullScreen) {
    m_folded = folded;
    m_fullScreen = fullScreen;
    m_bar->setVisible(!fullScreen);
    m_toggle->setLabel(folded ? QStringLiteral("Show the sidebar") : QStringLiteral("Hide the sidebar"));
    m_hide->setVisible(fullScreen);
    m_show->setVisible(fullScreen && folded);
    m_show->move(12, 12);
    // Keeps the button above its siblings in m_content, which would otherwise be able to cover it.
    m_show->raise();
}

void MainView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas.on(this));
}

void MainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_show->move(12, 12);
}

} // namespace nolvar

#include "moc_MainView.cpp"
