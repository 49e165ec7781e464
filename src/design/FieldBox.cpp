#include "design/FieldBox.h"

#include "design/Palette.h"
#include "design/Shapes.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

namespace nolvar {

namespace {

// The editor is what takes the focus and what a screen reader announces: it carries the name given to
// its field, read as it comes on screen and again as it takes the focus.
class FieldName : public QObject {
public:
    FieldName(QWidget* field, QWidget* editor) : QObject(editor), m_field(field) {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Polish ||
            event->type() == QEvent::FocusIn) {
            auto* editor = static_cast<QWidget*>(watched);
            if (!m_field->accessibleName().isEmpty() && editor->accessibleName() != m_field->accessibleName())
                editor->setAccessibleName(m_field->accessibleName());
        }
        return false;
    }

private:
    QWidget* m_field;
};

} // namespace

FieldBox::FieldBox(QWidget* parent, double radius, std::optional<int> height)
    : QWidget(parent), m_radius(radius) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (height)
        setFixedHeight(*height);
    setSizePolicy(QSizePolicy::Expanding, height ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool within = now && (now == this || isAncestorOf(now));
        if (within != m_hasFocusWithin) {
            m_hasFocusWithin = within;
            update();
        }
    });
}

// Children leave focus while the base class deletes them; by then this is no longer a FieldBox.
FieldBox::~FieldBox() {
    disconnect(m_focusWatch);
}

void FieldBox::setContent(QWidget* content, const QMargins& padding) {
    m_content = content;
    layout()->setContentsMargins(padding);
    layout()->addWidget(content);
    // A press anywhere in the frame, on the padding too, puts the caret in the editor that fills it. The
    // policy comes before the proxy, which would take it too and leave the Tab chain.
    if (content->focusPolicy() & Qt::ClickFocus) {
        setFocusPolicy(Qt::ClickFocus);
        setFocusProxy(content);
        new FieldName(this, content);
    }
}

bool FieldBox::isFocusedLook() const {
    return m_focusOverride.value_or(m_hasFocusWithin);
}

void FieldBox::setFocusedOverride(std::optional<bool> focused) {
    m_focusOverride = focused;
    update();
}

void FieldBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillPath(roundedPath(r, m_radius), Palette::surface.on(this));
    p.setPen(QPen((isFocusedLook() ? Palette::accent : Palette::lineStrong).on(this), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(innerBorderPath(r, m_radius));
}

void FieldBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        updateOpacity();
    QWidget::changeEvent(event);
}

// Native children (line edits) are not drawn by this painter, so a disabled box fades as a whole.
void FieldBox::updateOpacity() {
    if (isEnabled()) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.6);
    setGraphicsEffect(effect);
}

} // namespace nolvar

#include "moc_FieldBox.cpp"
