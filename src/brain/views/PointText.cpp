/*
 * Draws two kinds of wrapping text: a point with an optional owner, and a quote that acts as a
 * button. Neither uses a label, so each measures its own height for a given width and asks for a
 * new layout when a resize leaves the height wrong. Measuring and painting go through the same
 * text, font and wrapping, which keeps the last line inside the widget.
 */
#include "brain/views/PointText.h"

#include "design/Fonts.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace nolvar {

namespace {

BrandText pointStyle() {
    return BrandText{TextStep::base};
}

QFont quoteFont() {
    QFont font = systemFont(11);
    font.setItalic(true);
    return font;
}

// Lays `layout` out at `width` with the style's line spacing; returns its height.
double layOut(QTextLayout& layout, double width, double spacing, double padding) {
    QTextOption option(Qt::AlignLeft);
    // A word longer than the line is broken rather than left to run out of the widget.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = padding;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width comes first because it fills the line with text; only then is its height
        // known.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height() + spacing;
    }
    layout.endLayout();
    // Takes back the spacing added after the last line. Two lines of 20 with spacing 4 and padding
    // 2 reach y = 50, and the result is 50 - 4 + 2 = 48.
    return y - spacing + padding;
}

} // namespace

PointText::PointText(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PointText::set(const QString& text, const QString& owner, bool struck, bool muted) {
    m_text = text;
    m_owner = owner;
    m_struck = struck;
    m_muted = muted;
    setAccessibleName(shownText());
    updateGeometry();
    update();
}

QString PointText::shownText() const {
    // The point's text must come first, since paintEvent derives its format ranges from that
    // order.
    return m_owner.isEmpty() ? m_text : m_text + QStringLiteral(" \u00B7 ") + m_owner;
}

int PointText::heightForWidth(int width) const {
    const BrandText style = pointStyle();
    QTextLayout layout(shownText(), style.font());
    // Measures without the paint formats; colour and strike-out do not change how the text wraps.
    return int(std::ceil(layOut(layout, width, style.lineSpacing(), style.padding())));
}

QSize PointText::sizeHint() const {
    const QFontMetricsF metrics(pointStyle().font());
    // The 2 spare points keep the text on one line at its preferred width.
    const int w = int(std::ceil(metrics.horizontalAdvance(shownText()))) + 2;
    return {w, heightForWidth(w)};
}

QSize PointText::minimumSizeHint() const {
    return {40, heightForWidth(std::max(40, width()))};
}

void PointText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void PointText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const BrandText style = pointStyle();
    QTextLayout layout(shownText(), style.font());
    QTextCharFormat main;
    main.setForeground((m_muted ? Palette::textMuted : Palette::text).on(this));
    main.setFontStrikeOut(m_struck);
    QTextCharFormat owner;
    owner.setForeground(Palette::textMuted.on(this));
    // The separator belongs to the owner's range and is never struck through. A text of 8
    // characters with owner "Bo" gives ranges 0 to 8 and 8 to 13.
    QList<QTextLayout::FormatRange> formats{{0, int(m_text.size()), main}};
    if (!m_owner.isEmpty())
        formats.append({int(m_text.size()), int(shownText().size() - m_text.size()), owner});
    layout.setFormats(formats);
    layOut(layout, width(), style.lineSpacing(), style.padding());
    layout.draw(&p, QPointF(0, 0));
}

void PointText::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the widget does not count as a click. The base handler still runs after
    // the signal, so a slot must not delete this widget directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

QuoteButton::QuoteButton(const QString& said, QWidget* parent) : QAbstractButton(parent) {
    // The quotation marks are part of text(), so measuring, drawing and the accessible name all
    // include them.
    setText(QStringLiteral("\u201C") + said + QStringLiteral("\u201D"));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Must use the same font and wrap flag as paintEvent, or the fixed height would not fit the drawn
// quote.
int QuoteButton::heightForWidth(int width) const {
    const QRectF r = QFontMetricsF(quoteFont())
                         .boundingRect(QRectF(0, 0, std::max(1, width), 1e6), Qt::TextWordWrap, text());
    return int(std::ceil(r.height()));
}

QSize QuoteButton::sizeHint() const {
    const int w = int(std::ceil(QFontMetricsF(quoteFont()).horizontalAdvance(text()))) + 2;
    return {w, heightForWidth(w)};
}

QSize QuoteButton::minimumSizeHint() const {
    return {40, heightForWidth(std::max(40, width()))};
}

void QuoteButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void QuoteButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Dimming while pressed is the only press feedback drawn here.
    p.setOpacity(isDown() ? 0.7 : 1.0);
    p.setFont(quoteFont());
    p.setPen(Palette::textMuted.on(this));
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}

} // namespace nolvar

#include "moc_PointText.cpp"
