/*
 * Keeps the field exactly as tall as its laid-out text. A change of the document's size, a resize
 * of the widget and the setters for limits, spacing and font lead to refit(), which works out a
 * height, stores it in m_height and has the parent layout read the size hints again. Typed and
 * pasted input passes through two overrides that keep the content plain and, in single-paragraph
 * mode, on one line.
 */
#include "seance/screens/GrowingTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

namespace nolvar {

GrowingTextEdit::GrowingTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The connection is to the layout of the current document, so giving the editor another
    // document would leave refit() deaf to size changes.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { refit(); });
    refit();
}

void GrowingTextEdit::setMaxLines(int lines) {
    m_maxLines = lines;
    setVerticalScrollBarPolicy(lines > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    refit();
}

void GrowingTextEdit::setMinHeight(int height) {
    m_minHeight = height;
    refit();
}

void GrowingTextEdit::setLineSpacing(double spacing) {
    m_lineSpacing = spacing;
    applyLineSpacing();
    refit();
}

void GrowingTextEdit::setTextFont(const QFont& font) {
    setFont(font);
    document()->setDefaultFont(font);
    refit();
}

void GrowingTextEdit::setTextIfChanged(const QString& text) {
    if (toPlainText() == text)
        return;
    setPlainText(text);
    // The new text comes in blocks without the line spacing, so it has to be merged in again.
    applyLineSpacing();
    moveCursor(QTextCursor::End);
}

void GrowingTextEdit::applyLineSpacing() {
    if (m_lineSpacing <= 0)
        return;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    // A block format change counts as a change of contents. With the document's signals blocked it
    // is not reported as an edit of the text, and the earlier blocked state is then put back.
    const bool blocked = document()->blockSignals(true);
    cursor.mergeBlockFormat(format);
    document()->blockSignals(blocked);
}

double GrowingTextEdit::lineHeight() const {
    return QFontMetricsF(font()).lineSpacing() + m_lineSpacing;
}

void GrowingTextEdit::refit() {
    // An empty document still gets the height of one line.
    const double content = std::max(document()->size().height(), lineHeight());
    double height = content;
    if (m_maxLines > 0)
        height = std::min(height, lineHeight() * m_maxLines);
    // The minimum is applied after the line limit, so it wins over it. With lines of 22, a limit
    // of 3, a text 90 high and no frame, the height is 66; a minimum of 80 makes it 80.
    const int next = std::max(m_minHeight, int(std::ceil(height)) + 2 * frameWidth());
    // updateGeometry() can bring a resize, which calls refit() again; stopping at an equal height
    // ends that loop.
    if (next == m_height)
        return;
    m_height = next;
    updateGeometry();
}

QSize GrowingTextEdit::sizeHint() const {
    return {QTextEdit::sizeHint().width(), m_height};
}

QSize GrowingTextEdit::minimumSizeHint() const {
    return {0, m_height};
}

void GrowingTextEdit::keyPressEvent(QKeyEvent* event) {
    if (m_single && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Accepting the key keeps it from going on to the parent widget.
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void GrowingTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText())
        return;
    QString text = source->text();
    // Each character is replaced on its own, so a pasted "a\r\nb" gets two spaces between the
    // letters.
    if (m_single)
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    textCursor().insertText(text);
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // A new width wraps the lines differently, so the height is worked out after the base class
    // has handled the resize.
    refit();
}

} // namespace nolvar

#include "moc_GrowingTextEdit.cpp"
