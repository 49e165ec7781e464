#include "shell/MainView.h"

#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The sidebar's column: the fill colour with a 1-point divider on its trailing edge.
class SideColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::fill.on(this));
        painter.fillRect(QRect(width() - 1, 0, 1, height()), Palette::line.on(this));
    }
};

} // namespace

MainView::MainView(AppModel& app, PlaceScreens& screens, QWidget* parent)
    : QWidget(parent), m_side(new SideColumn), m_rail(nullptr), m_bar(new QWidget),
      m_toggle(
          new IconButton(Lucide::named(u"panel-left"), QStringLiteral("Hide the sidebar"), ControlSize::sm)),
      m_hide(
          new IconButton(Lucide::named(u"panel-left"), QStringLiteral("Hide the sidebar"), ControlSize::sm)),
      m_show(nullptr), m_placeView(new PlaceView(app, screens)), m_content(new QWidget) {
    m_rail = new Rail(app, m_hide);
    if (QWidget* row = screens.makeSeanceRow(app))
        m_rail->setSeanceRow(row);
    m_rail->setShareFormMaker(
        [&screens](AppModel& model, const QString& chatId, std::function<void()> close) {
            QWidget* form = screens.makeShareForm(model, chatId, std::move(close));
            return form ? form : new QWidget;
        });
    auto* sideLayout = new QVBoxLayout(m_side);
    sideLayout->setContentsMargins(0, 0, 1, 0);
    sideLayout->addWidget(m_rail);
    m_side->setFixedWidth(railWidth + 1);

    auto* barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(Spacing::md, 7, Spacing::md, 7);
    barLayout->addWidget(m_toggle);
    barLayout->addStretch();
    m_bar->setFixedHeight(barHeight);

    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_bar);
    contentLayout->addWidget(m_placeView, 1);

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
    apply(false, false);
}

void MainView::setFolded(bool folded) {
    apply(folded, m_fullScreen);
}

void MainView::setFullScreen(bool fullScreen) {
    apply(m_folded, fullScreen);
}

void MainView::apply(bool folded, bool fullScreen) {
    m_folded = folded;
    m_fullScreen = fullScreen;
    m_side->setVisible(!folded);
    m_bar->setVisible(!fullScreen);
    m_toggle->setLabel(folded ? QStringLiteral("Show the sidebar") : QStringLiteral("Hide the sidebar"));
    m_hide->setVisible(fullScreen);
    m_show->setVisible(fullScreen && folded);
    m_show->move(12, 12);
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
