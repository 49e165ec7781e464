/*
 * Keeps one widget's face in step with its timeline and turns mouse input into drags, opened links
 * and menu choices. The constructor, setFamily and the runner's entryChanged signal all lead to
 * rebuild, which replaces the face. Press, move and release share the drag state: the release
 * either reports a new position or opens the link under the pointer. Menu choices leave as signals
 * carrying the placement's id and change nothing here. A link that cannot be opened comes back as
 * a notice over the face.
 */
#include "widgets/host/PlacedWidget.h"

#include "client/LinkComponents.h"
#include "design/Fonts.h"
#include "design/Lucide.h"
#include "design/MenuItem.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "platform/AppLinkOpener.h"
#include "platform/x11/X11Windows.h"
#include "widgets/WidgetViews.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The notice over a widget's face: its text on the text colour, as toasts are.
class Notice : public QWidget {
public:
    Notice(const QString& text, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(Spacing::smPlus, Spacing::sm, Spacing::smPlus, Spacing::sm);
        m_label = new TokenLabel(text, systemFont(12), Palette::canvas);
        m_label->setWordWrap(true);
        layout->addWidget(m_label);
        // Clicks and drags that land on the notice go to the placed widget under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
    }
    QString text() const { return m_label->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Radius::control, Radius::control);
        p.fillPath(shape, Palette::text.on(this));
    }

private:
    TokenLabel* m_label;
};

} // namespace

// The placement parameter is moved from first, so the runner takes its kind from m_placement. That
// relies on m_placement being declared before m_runner.
PlacedWidget::PlacedWidget(Placement placement, const AppGroup& group, TimelineRunner::Clock clock,
                           bool onDesktop, QWidget* parent)
    : QWidget(parent), m_placement(std::move(placement)), m_onDesktop(onDesktop),
      m_runner(m_placement.kind, group, std::move(clock)) {
    if (m_onDesktop) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    if (const std::optional<WidgetKindInfo> info = widgetKindInfo(m_placement.kind))
        setWindowTitle(info->name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_runner, &TimelineRunner::entryChanged, this, &PlacedWidget::rebuild);
    rebuild();
}

void PlacedWidget::setFamily(WidgetFamily family) {
    m_placement.family = family;
    rebuild();
}

void PlacedWidget::rebuild() {
    // The new face goes in before the old one leaves, so the focus and the layout never see an empty tile.
    WidgetFaceView* old = m_face;
    m_face = makeWidgetFace(m_placement.kind, m_placement.family, m_runner.current(), this);
    layout()->addWidget(m_face);
    // The size is fixed to the family's, so a change of family resizes the window or tile here.
    setFixedSize(familySize(m_placement.family));
    if (old) {
        layout()->removeWidget(old);
        // Deletion waits for the event loop, as the old face may still be handling an event; until
        // then it is a child and would still be painted if not hidden.
        old->deleteLater();
        old->hide();
    }
}

// Only a desktop widget moves itself; without a stored position the window manager chooses one. On
// X11, winId() creates the native window ahead of show(), so the states can be set before it is
// mapped.
void PlacedWidget::place() {
    if (!m_onDesktop) {
        show();
        return;
    }
    if (m_placement.position)
        move(*m_placement.position);
    // The window manager reads these states when the window is mapped.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        X11Windows::floatEverywhere(quint32(winId()));
    show();
}

// The check mark is set from the family at this moment, so the menu has to be made anew each time
// it is opened.
QMenu* PlacedWidget::makeMenu() {
    auto* menu = new QMenu(this);
    menu->setAccessibleName(QStringLiteral("Widget options"));
    if (const std::optional<WidgetKindInfo> info = widgetKindInfo(m_placement.kind)) {
        for (WidgetFamily family : info->families) {
            QAction* action = menu->addAction(menuText(familyTitle(family)));
            action->setCheckable(true);
            action->setChecked(family == m_placement.family);
            connect(action, &QAction::triggered, this,
                    [this, family] { emit familyChosen(m_placement.id, family); });
        }
    }
    menu->addSeparator();
    // The Remove callback is passed without a context object that would disconnect it, so the
    // guarded pointer turns a call after the widget's deletion into nothing.
    QPointer<PlacedWidget> self(this);
    MenuItem::add(menu, QStringLiteral("Remove"), &Lucide::named(u"trash-2"), MenuItem::Role::destructive,
                  [self] {
                      if (self)
                          emit self->removeChosen(self->m_placement.id);
                  });
    return menu;
}

void PlacedWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragging = false;
    // Global coordinates are used because the window moves under the pointer, which would shift
    // local ones. A press at (500, 300) on a window at (400, 250), dragged to (530, 310), moves it
    // to (430, 260).
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressTopLeft = pos();
}

void PlacedWidget::mouseMoveEvent(QMouseEvent* event) {
    // On the board a move never starts a drag, so the release there still counts as a click.
    if (!m_pressed || !m_onDesktop)
        return;
    const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
    // Once past the threshold it stays a drag, even if the pointer returns to where it began, so
    // the release does not open a link.
    if (!m_dragging && delta.manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging)
        move(m_pressTopLeft + delta);
}

void PlacedWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        m_placement.position = pos();
        emit moved(m_placement.id, pos());
        return;
    }
    // Letting go outside the widget cancels the click. The position is mapped into the face's
    // coordinates before the link is looked up.
    if (m_face && rect().contains(event->position().toPoint()))
        openWidgetLink(linkAt(m_face, m_face->mapFrom(this, event->position().toPoint())), this);
}

void PlacedWidget::showNotice(const QString& text) {
    // Deleting the former notice also cancels its timer, whose context object it is, so an old
    // timeout cannot take away the new notice.
    delete m_notice.data();
    auto* notice = new Notice(text, this);
    m_notice = notice;
    placeNotice();
    notice->show();
    notice->raise();
    QTimer::singleShot(noticeMs, notice, [notice] { notice->deleteLater(); });
}

QString PlacedWidget::notice() const {
    // Only showNotice sets m_notice, and always to a Notice, so the cast holds; the pointer clears
    // itself when the notice is deleted.
    const auto* shown = static_cast<const Notice*>(m_notice.data());
    return shown ? shown->text() : QString();
}

// Puts the notice at the bottom, 8 pixels from the edges. On a 160 by 160 tile a notice 50 high is
// 144 wide with its top at 102; one needing 200 starts at 8 and is held to 144.
void PlacedWidget::placeNotice() {
    if (!m_notice)
        return;
    const int margin = 8;
    const int width = std::max(0, this->width() - 2 * margin);
    const int height =
        m_notice->heightForWidth(width) > 0 ? m_notice->heightForWidth(width) : m_notice->sizeHint().height();
    m_notice->setGeometry(margin, std::max(margin, this->height() - margin - height), width,
                          std::min(height, this->height() - 2 * margin));
}

void PlacedWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNotice();
}

// The tap may come from a piece deep inside the face, so the parents are searched for the placed
// widget. If there is none, a failure is not shown.
void PlacedWidget::openThroughDesktop(const QString& link, QWidget* from) {
    PlacedWidget* placed = nullptr;
    for (QWidget* w = from; w && !placed; w = w->parentWidget())
        placed = qobject_cast<PlacedWidget*>(w);
    openAndTell(link, placed);
}

// Both parameters are taken by value because the coroutine outlives the call. The widget may be
// removed during the wait, so its pointer is checked again afterwards.
QCoro::Task<> PlacedWidget::openAndTell(QString link, QPointer<PlacedWidget> placed) {
    // Widget links are percent-encoded when made (widgetLink escapes all but unreserved characters).
    auto opening = AppLinkOpener::open(link, QString::fromLatin1(appLinkScheme));
    const bool opened = co_await std::move(opening);
    if (!opened && placed)
        placed->showNotice(QStringLiteral("Nolvar couldn't be opened: no program on this computer takes its "
                                          "links."));
}

void PlacedWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu();
    // popup() returns at once, so the menu deletes itself on closing; otherwise each one would
    // stay as a child of the widget.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace nolvar

#include "moc_PlacedWidget.cpp"
