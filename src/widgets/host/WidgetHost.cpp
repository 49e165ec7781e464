/*
 * Keeps the placed widgets on screen, each in its own desktop window or together on one board, and
 * stores their placements after a change. Stored and newly added placements go through makeWidget,
 * which connects the widget's choices back to the host, so a new size, a move or a removal ends in
 * save. Placements are gathered from the live widgets whenever they are saved or the mode
 * switches. m_options.mode says where the widgets are now and m_home where they belong. start must
 * come first, as it makes the board for board mode.
 */
#include "widgets/host/WidgetHost.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/FlowLayout.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "widgets/host/PlacedWidget.h"
#include "widgets/host/WidgetGallery.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace nolvar {

namespace {

class Board : public QWidget {
public:
    using QWidget::QWidget;

    // Runs inside the close event, when the window still counts as visible. It is set on the board
    // window and left empty on the tile area.
    std::function<void()> closed;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::canvas.on(this));
    }
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (closed)
            closed();
    }
};

// A window asked for comes to the front, also out of the minimized state where the user left it.
void bringForward(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

WidgetHost::WidgetHost(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_home(m_options.mode) {}

// The widgets go first: on a board they are children of its tile area, and deleting the board
// before them would leave qDeleteAll with dangling pointers.
WidgetHost::~WidgetHost() {
    qDeleteAll(m_widgets);
    delete m_board;
    delete m_gallery.data();
}

void WidgetHost::start() {
    if (m_options.mode == Mode::board)
        makeBoard();
    for (const Placement& placement : m_options.store.load())
        makeWidget(placement);

    m_reloads = new WidgetReloadWatcher(m_options.group, this);
    connect(m_reloads, &WidgetReloadWatcher::reloadRequested, this, &WidgetHost::reloadKinds);
    m_clockWatch = new ClockJumpWatch(this);
    connect(m_clockWatch, &ClockJumpWatch::jumped, this, &WidgetHost::recheckAll);
    m_clockWatch->start();
    connect(&Appearance::shared(), &Appearance::changed, this, &WidgetHost::rebuildAll);
}

// WA_DeleteOnClose destroys a closed gallery and the QPointer then reads null, so the next call
// makes and connects a new one.
WidgetGallery* WidgetHost::gallery() {
    if (!m_gallery) {
        m_gallery = new WidgetGallery(m_options.group);
        m_gallery->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_gallery, &WidgetGallery::addRequested, this,
                [this](const QString& kind, WidgetFamily family) { add(kind, family); });
    }
    return m_gallery;
}

void WidgetHost::showGallery() {
    WidgetGallery* shown = gallery();
    shown->refresh(m_options.clock());
    bringForward(shown);
}

void WidgetHost::makeBoard() {
    auto* board = new Board;
    board->closed = [this] { boardClosed(); };
    m_board = board;
    m_board->setWindowTitle(QStringLiteral("Nolvar widgets"));
    // A window of its own to a reader, by its title.
    setAccessibleRole(m_board, QAccessible::Window);
    auto* outer = new QVBoxLayout(m_board);
    outer->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    outer->setSpacing(Spacing::md);
    auto* addButton = new MButton(QString::fromUtf8("Add widget…"), nullptr, ButtonVariant::secondary,
                                  ControlSize::sm, m_board);
    connect(addButton, &MButton::clicked, this, &WidgetHost::showGallery);
    outer->addWidget(addButton, 0, Qt::AlignLeft);
    auto* scroll = new QScrollArea(m_board);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The tiles are the stops; the area around them is none.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* tiles = new Board;
    m_boardLayout = new FlowLayout(Spacing::lg, std::nullopt, FlowAlignment::leading, tiles);
    scroll->setWidget(tiles);
    outer->addWidget(scroll, 1);
    m_board->resize(800, 600);
}

void WidgetHost::showBoard() {
    if (!m_board) {
        // A host on the desktop moves its widgets onto a board when asked for one; where they stood on the
        // desktop stays in their placements.
        makeBoard();
        moveWidgets(Mode::board);
    }
    bringForward(m_board);
}

void WidgetHost::showWidgets() {
    if (m_board) {
        showBoard();
        return;
    }
    for (PlacedWidget* widget : m_widgets) {
        if (!widget->isVisible())
            widget->place();
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    }
}

void WidgetHost::moveWidgets(Mode mode) {
    // Copied out before the widgets are deleted, since the placements live in them.
    const QList<Placement> placed = placements();
    qDeleteAll(std::exchange(m_widgets, {}));
    // makeWidget reads the mode, so it changes before the loop; for board mode m_boardLayout must
    // exist by then.
    m_options.mode = mode;
    for (const Placement& placement : placed)
        makeWidget(placement);
}

void WidgetHost::boardClosed() {
    if (m_home == Mode::board)
        return;
    // The board of a host on the desktop was a look at its widgets: they go back where they stood. Later,
    // out of the close event, and never once the host is quitting.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The board may have been shown again before this ran, or an earlier queued call may
            // have taken it down already.
            if (!m_board || m_board->isVisible())
                return;
            QWidget* board = std::exchange(m_board, nullptr);
            m_boardLayout = nullptr;
            moveWidgets(Mode::desktop);
            board->deleteLater();
        },
        Qt::QueuedConnection);
}

PlacedWidget* WidgetHost::makeWidget(const Placement& placement) {
    const bool onDesktop = m_options.mode == Mode::desktop;
    auto* widget = new PlacedWidget(placement, m_options.group, m_options.clock, onDesktop);
    m_widgets.append(widget);
    connect(widget, &PlacedWidget::familyChosen, this, &WidgetHost::setFamily);
    connect(widget, &PlacedWidget::removeChosen, this, &WidgetHost::remove);
    connect(widget, &PlacedWidget::moved, this, &WidgetHost::setPosition);
    // The runner starts out with a placeholder entry; reloading before the widget is shown gives
    // it its timeline first.
    widget->runner().reload();
    if (onDesktop) {
        widget->place();
    } else {
        // The layout makes the widget a child of the tile area, and a child added to a visible
        // parent stays hidden until shown.
        m_boardLayout->addWidget(widget);
        widget->show();
    }
    return widget;
}

// The spot is worked out from the widgets already there, so it is taken before makeWidget appends
// the new one.
PlacedWidget* WidgetHost::add(const QString& kind, WidgetFamily family) {
    Placement placement = PlacementStore::make(kind, family);
    // One added on the board of a host on the desktop gets its own place there too.
    if (m_home == Mode::desktop)
        placement.position = freeSpot();
    PlacedWidget* widget = makeWidget(placement);
    save();
    if (m_options.mode == Mode::board)
        showBoard();
    return widget;
}

void WidgetHost::remove(const QString& id) {
    for (qsizetype i = 0; i < m_widgets.size(); ++i) {
        if (m_widgets[i]->placement().id == id) {
            // Out of the list before save, which gathers from it. Deletion waits for the event
            // loop, because the call can come from this widget's own removeChosen signal.
            PlacedWidget* widget = m_widgets.takeAt(i);
            if (m_boardLayout)
                m_boardLayout->removeWidget(widget);
            widget->hide();
            widget->deleteLater();
            save();
            return;
        }
    }
}

void WidgetHost::setFamily(const QString& id, WidgetFamily family) {
    for (PlacedWidget* widget : m_widgets) {
        if (widget->placement().id == id)
            widget->setFamily(family);
    }
    if (m_boardLayout)
        m_boardLayout->invalidate();
    save();
}

void WidgetHost::setPosition(const QString&, const QPoint&) {
    // The widget keeps its own position; storing all placements writes it.
    save();
}

void WidgetHost::reloadKinds(const QStringList& kinds) {
    for (PlacedWidget* widget : m_widgets) {
        if (kinds.contains(widget->placement().kind))
            widget->runner().reload();
    }
}

// Cheaper than reloadKinds: a runner whose reload date lies ahead keeps its timeline and only
// picks the entry again.
void WidgetHost::recheckAll() {
    for (PlacedWidget* widget : m_widgets)
        widget->runner().recheck();
}

void WidgetHost::rebuildAll() {
    for (PlacedWidget* widget : m_widgets)
        widget->rebuild();
    if (m_gallery)
        m_gallery->refresh(m_options.clock());
}

QList<Placement> WidgetHost::placements() const {
    QList<Placement> list;
    for (const PlacedWidget* widget : m_widgets)
        list.append(widget->placement());
    return list;
}

void WidgetHost::save() const {
    m_options.store.save(placements());
}

QPoint WidgetHost::freeSpot() const {
    // Down the right edge of the screen, one widget under the other, then a column further left.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int count = int(m_widgets.size());
    // At least one per column, so an area lower than 200 does not lead to a division by zero.
    const int perColumn = std::max(1, area.height() / 200);
    const int column = count / perColumn;
    const int row = count % perColumn;
    // On a 1920 by 1080 area at the origin, five fit a column; with seven widgets placed, column 1
    // and row 2 give x 1919 - 24 - 760 = 1135 and y 24 + 400 = 424.
    return {area.right() - 24 - 380 * (column + 1), area.top() + 24 + 200 * row};
}

} // namespace nolvar

#include "moc_WidgetHost.cpp"
