/*
 * Shows wrapping text that can be selected with the mouse or the keyboard. RunText does the
 * layout, drawing and hit testing; this widget keeps the selection as two positions, the anchor
 * and the moving end, with -1 in both for none. The mouse handlers change these positions,
 * paintEvent highlights the range between them, and the copy key and context menu receive it as
 * plain text through SelectableText.
 */
#include "design/RunLabel.h"

#include "design/SelectableText.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <tuple>

namespace nolvar {

RunLabel::RunLabel(const QList<Markdown::Run>& runs, BrandText style, const Token& color, QWidget* parent)
    : QWidget(parent), m_text(runs, RunFonts::of(style)), m_style(style), m_color(color) {
    SelectableText::prepare(this, QStringLiteral("nolvar::RunLabel"),
                            [](const QWidget* label) { return static_cast<const RunLabel*>(label)->text(); });
}

RunLabel::~RunLabel() = default;

void RunLabel::setRuns(const QList<Markdown::Run>& runs) {
    m_text.setRuns(runs);
    // The old positions may lie beyond the end of the new text.
    m_anchor = m_cursor = -1;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    changed();
}

void RunLabel::setStyle(BrandText style) {
    // Replaces both fonts, including any given earlier through setFonts().
    m_style = style;
    m_text.setFonts(RunFonts::of(style));
    changed();
}

void RunLabel::setColor(const Token& color) {
    m_color = color;
    update();
}

void RunLabel::setFonts(const QFont& plain, const QFont& bold) {
    // Only the fonts change; the line spacing still comes from the current style.
    m_text.setFonts({plain, bold, m_style.lineSpacing()});
    changed();
}

void RunLabel::setAlignment(Qt::Alignment alignment) {
    m_text.setAlignment(alignment);
    changed();
}

// For changes that can alter the text's size: the layout asks for the hints again. A new colour
// needs only the repaint.
void RunLabel::changed() {
    updateGeometry();
    update();
}

double RunLabel::naturalWidth() const {
    return m_text.natural().width();
}

QSize RunLabel::sizeHint() const {
    const QSizeF size = m_text.natural();
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

QSize RunLabel::minimumSizeHint() const {
    // A width of 0 lets a layout squeeze the label so that the text wraps; heightForWidth() then
    // gives the height needed.
    return {0, int(std::ceil(m_text.natural().height()))};
}

int RunLabel::heightForWidth(int width) const {
    return m_text.heightForWidth(width);
}

void RunLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color.on(this));
    int start = 0;
    int end = 0;
    // A drag to the left leaves the cursor before the anchor, so the two are put in order. With no
    // selection the range stays 0 to 0, which is empty.
    if (m_anchor >= 0 && m_cursor >= 0) {
        start = std::min(m_anchor, m_cursor);
        end = std::max(m_anchor, m_cursor);
    }
    m_text.draw(p, QPointF(0, 0), std::max(1, width()), start, end, palette().brush(QPalette::Highlight),
                palette().brush(QPalette::HighlightedText));
}

int RunLabel::positionAt(const QPointF& point) const {
    // The same width as in paintEvent, at least 1, so that the lines tested here break where the
    // painted ones do.
    return m_text.positionAt(point, std::max(1, width()));
}

void RunLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Both ends start at the same place: a plain click clears the old selection, and a drag grows
    // a new one from here.
    m_anchor = m_cursor = positionAt(event->position());
    update();
}

void RunLabel::mouseMoveEvent(QMouseEvent* event) {
    // Without an anchor there is nothing to extend, for instance after losing focus dropped the
    // selection in mid-drag.
    if (!(event->buttons() & Qt::LeftButton) || m_anchor < 0)
        return;
    m_cursor = positionAt(event->position());
    update();
}

void RunLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    std::tie(m_anchor, m_cursor) = m_text.wordAt(positionAt(event->position()));
    update();
}

QString RunLabel::selectedText() const {
    if (m_anchor < 0 || m_cursor < 0)
        return {};
    const int start = std::min(m_anchor, m_cursor);
    // Anchor 7 and cursor 3 give the 4 characters from position 3.
    return m_text.text().mid(start, std::abs(m_cursor - m_anchor));
}

void RunLabel::selectAll() {
    m_anchor = 0;
    m_cursor = int(m_text.text().size());
    update();
}

void RunLabel::select(int anchor, int cursor) {
    const int size = int(m_text.text().size());
    // A position equal to the size is allowed: it stands after the last character.
    if (anchor < 0 || cursor < 0 || anchor > size || cursor > size)
        return;
    m_anchor = anchor;
    m_cursor = cursor;
    update();
}

void RunLabel::keyPressEvent(QKeyEvent* event) {
    // Keys that SelectableText does not take go on to the base class.
    if (!SelectableText::takeKey(event, selectedText(), [this] { selectAll(); }))
        QWidget::keyPressEvent(event);
}

void RunLabel::contextMenuEvent(QContextMenuEvent* event) {
    SelectableText::showMenu(this, event->globalPos(), selectedText(), [this] { selectAll(); });
}

void RunLabel::focusOutEvent(QFocusEvent* event) {
    // A context menu takes focus for a moment; keep the selection for it.
    if (event->reason() != Qt::PopupFocusReason) {
        m_anchor = m_cursor = -1;
        update();
    }
    QWidget::focusOutEvent(event);
}

} // namespace nolvar

#include "moc_RunLabel.cpp"
