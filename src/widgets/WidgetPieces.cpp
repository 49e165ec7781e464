/*
 * Supplies the parts that the widget views are made of, and the way a link travels from a part to
 * the program. A link is stored as a dynamic property, so it can be found by position, listed for
 * a whole face, or opened by key or screen reader without knowing the type of the piece. Keys and
 * readers go through openWidgetLink(), which calls the one handler installed for the process. The
 * painted parts look up their colours at each paint, so they hold tokens, not fixed colours.
 */
#include "widgets/WidgetPieces.h"

#include "client/WidgetLinks.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "widgets/WidgetText.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <mutex>

namespace nolvar {

namespace {

// A static inside a function is made on first use, so the handler can be set from any start-up
// code whatever the order of initialisation.
WidgetLinkOpener& opener() {
    static WidgetLinkOpener installed;
    return installed;
}

// A piece that opens a link is a push button to a reader, named by its label, and its press opens the link
// as a click does; a still one is no control.
class GoAccessible : public QAccessibleWidget {
public:
    explicit GoAccessible(Go* go) : QAccessibleWidget(go, QAccessible::Button) {}

    // Worked out from the link at each call; the Button given to the base constructor is not what
    // a reader gets for a still piece.
    QAccessible::Role role() const override {
        return go()->link().isEmpty() ? QAccessible::Client : QAccessible::Button;
    }
    QStringList actionNames() const override {
        return go()->link().isEmpty() ? QStringList() : QStringList{pressAction()};
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            openWidgetLink(go()->link(), go());
    }

private:
    // The cast holds because goFactory() makes this interface for Go objects only.
    Go* go() const { return static_cast<Go*>(widget()); }
};

// Qt asks with the class name from the meta-object, namespace included. Renaming Go or its
// namespace without changing this text would quietly lose the button role. A null result lets Qt
// go on to its other factories.
QAccessibleInterface* goFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("nolvar::Go") && object && object->isWidgetType())
        return new GoAccessible(static_cast<Go*>(object));
    return nullptr;
}

// Adds a widget's own link before those of its children. Repeats are kept: a medium Tasks face
// with 3 tasks gives 7 links, one for the face and two for each row.
void collectLinks(const QWidget* widget, QStringList& links) {
    const QString link = widget->property(widgetLinkProperty).toString();
    if (!link.isEmpty())
        links.append(link);
    for (const QObject* child : widget->children()) {
        // children() also holds layouts, which are not widgets and are passed over.
        if (const auto* childWidget = qobject_cast<const QWidget*>(child))
            collectLinks(childWidget, links);
    }
}

} // namespace

QString linkAt(const QWidget* face, const QPoint& pos) {
    // childAt() gives the deepest child, often a text or icon without a link, so the walk goes up
    // through the parents. A still piece has no link either and is passed by. Over bare margin
    // childAt() gives null and the face's link is used.
    for (const QWidget* widget = face->childAt(pos); widget && widget != face;
         widget = widget->parentWidget()) {
        const QString link = widget->property(widgetLinkProperty).toString();
        if (!link.isEmpty())
            return link;
    }
    return face->property(widgetLinkProperty).toString();
}

QStringList linksOf(const QWidget* face) {
    QStringList links;
    collectLinks(face, links);
    return links;
}

void openWidgetLink(const QString& link, QWidget* from) {
    // Calling an empty std::function would throw, so the handler is tested as well as the link.
    if (!link.isEmpty() && opener())
        opener()(link, from);
}

void setWidgetLinkOpener(WidgetLinkOpener handler) {
    // Replaces any earlier handler; an empty one makes links do nothing again.
    opener() = std::move(handler);
}

Go::Go(const QString& link, bool still, QWidget* parent) : QWidget(parent) {
    static std::once_flag once;
    // The first Go installs the factory, so it is in place before a reader can ask about any of
    // them.
    std::call_once(once, [] { QAccessible::installFactory(goFactory); });
    // A still piece never gets the property, and that absence is what link(), linkAt() and the
    // accessible role go by. It also keeps the default of taking no focus.
    if (!still) {
        setProperty(widgetLinkProperty, link);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
}

QString Go::link() const {
    return property(widgetLinkProperty).toString();
}

void Go::keyPressEvent(QKeyEvent* event) {
    if (!link().isEmpty() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        openWidgetLink(link(), this);
        return;
    }
    // Other keys, and every key on a still piece, go to the base class, which leaves them to the
    // parent.
    QWidget::keyPressEvent(event);
}

void Go::focusInEvent(QFocusEvent* event) {
    // Focus given for another reason, such as the window becoming active, leaves the ring off.
    m_ring = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void Go::focusOutEvent(QFocusEvent* event) {
    m_ring = false;
    QWidget::focusOutEvent(event);
    update();
}

void Go::paintEvent(QPaintEvent*) {
    if (!m_ring || !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::accent.on(this), 2));
    // The 2 px pen is centred on the outline, so an inset of 1 keeps the whole stroke inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::tile, Radius::tile);
}

RoundedBox::RoundedBox(const Token& fill, double radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_radius(radius) {}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill.on(this));
    // Worked out at each paint, so a capsule follows its height: a 38 px square gets a radius of
    // 19 and is a circle.
    const double radius = m_radius < 0 ? height() / 2.0 : m_radius;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

ProgressTrack::ProgressTrack(double fraction, QWidget* parent)
    : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)) {
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::brandSoft.on(this));
    painter.drawRoundedRect(QRectF(rect()), Radius::mark, Radius::mark);
    // At 0 only the track is drawn. Otherwise the bar covers its share from the left: 0.37 of 200
    // px is 74 px.
    if (m_fraction > 0) {
        painter.setBrush(Palette::accent.on(this));
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), Radius::mark, Radius::mark);
    }
}

QWidget* makeHeaderLabel(const QString& text, std::optional<qint64> count, QWidget* parent) {
    auto* row = new QWidget(parent);
    QBoxLayout* layout = stack(row, Qt::Horizontal, Spacing::xsPlus);
    auto* label = new WidgetText(text, systemFont(11, semibold), Palette::textMuted, 1, 1.0, row);
    layout->addWidget(label);
    // An absent count and a count of 0 look the same.
    if (count && *count > 0) {
        auto* number = new WidgetText(QString::number(*count), systemFont(11, semibold), Palette::textFaint,
                                      1, 1.0, row);
        number->setObjectName(QStringLiteral("count"));
        number->setTabularDigits(true);
        layout->addWidget(number);
    }
    layout->addStretch(1);
    return row;
}

QWidget* makeSpeakButton(bool still, QWidget* parent) {
    auto* button = new Go(widgetLink(QStringLiteral("ask"), {{QStringLiteral("voice"), QStringLiteral("1")}}),
                          still, parent);
    button->setObjectName(QStringLiteral("speak"));
    button->setAccessibleName(QStringLiteral("Speak to Nolvar"));
    // As high as the 38 px pill that it stands beside.
    button->setFixedSize(38, 38);
    auto* circle = new RoundedBox(Palette::brand, RoundedBox::capsule, button);
    stack(button, Qt::Vertical, 0)->addWidget(circle);
    QBoxLayout* inside = stack(circle, Qt::Vertical, 0);
    inside->addWidget(new Icon(Lucide::named(u"mic"), 18, iconWeight, Palette::onBrand, circle), 0,
                      Qt::AlignCenter);
    return button;
}

WidgetFaceView::WidgetFaceView(const QString& link, QWidget* parent) : QWidget(parent) {
    setProperty(widgetLinkProperty, link);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    outer->setSpacing(0);
    // The content layout is the face's own, so whatever is added to it lies within the margin.
    m_content = outer;
}

void WidgetFaceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::line.on(this), 1));
    painter.setBrush(Palette::surface.on(this));
    // An inset of half the 1 px pen puts the line on whole pixels inside the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::sheet, Radius::sheet);
}

// Installs the layout on `on`, which then owns it. A widget can have only one layout, so call this
// once for each. The casts give both branches of the choice one common type.
QBoxLayout* stack(QWidget* on, Qt::Orientation orientation, int spacing) {
    QBoxLayout* layout = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(on))
                                                     : static_cast<QBoxLayout*>(new QHBoxLayout(on));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace nolvar

#include "moc_WidgetPieces.cpp"
