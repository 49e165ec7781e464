/*
 * Provides a one-line and a growing multi-line text editor that look like plain text and take
 * their colour from a token. Both re-apply the token's colour before each paint, report Escape and
 * real focus loss as signals, and leave other typing to the Qt base class. Their size follows the
 * content: a text change calls updateGeometry, and the parent layout then asks the size functions
 * again. In the multi-line editor those functions measure with the live document.
 */
#include "brain/views/PlainEditors.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace nolvar {

namespace {

// Text in the token's colour, on no background; selection colours stay the app's.
void tintPalette(QWidget* editor, const Token& color) {
    QPalette p = editor->palette();
    const QColor c = color.on(editor);
    // Both paintEvents come through here, and setPalette itself asks for a repaint; stopping when
    // the colours already match keeps painting from setting off more painting.
    if (p.color(QPalette::Text) == c && p.color(QPalette::Base) == Qt::transparent)
        return;
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    QColor faint = c;
    // Placeholder text takes the token's colour at a fixed alpha of 0.45.
    faint.setAlphaF(0.45f);
    p.setColor(QPalette::PlaceholderText, faint);
    editor->setPalette(p);
}

} // namespace

bool focusReallyLeft(const QFocusEvent* event) {
    // A context menu or another window taking the keyboard leaves the focus where it was.
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

PlainLineEdit::PlainLineEdit(const QFont& font, const Token& color, QWidget* parent)
    : QLineEdit(parent), m_color(color) {
    setFrame(false);
    setFont(font);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    tintPalette(this, m_color);
    // The flag is read when the text changes, so setFitsText may be called at any time after
    // construction.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_fits)
            updateGeometry();
    });
}

void PlainLineEdit::setFitsText(bool fits, int minimum) {
    m_fits = fits;
    m_minimum = minimum;
    // With a fixed policy the layout gives exactly sizeHint, which is what makes the field follow
    // its text.
    if (fits)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

QSize PlainLineEdit::sizeHint() const {
    const QSize base = QLineEdit::sizeHint();
    if (!m_fits)
        return base;
    // An empty field is sized to its placeholder, so the hint is not cut off.
    const QString shown = text().isEmpty() ? placeholderText() : text();
    const int width = fontMetrics().horizontalAdvance(shown) + 6;
    // Text 50 wide asks for 56; text 10 wide comes to 16 and is raised to the default minimum of
    // 24.
    return {std::max(m_minimum, width), fontMetrics().height() + 2};
}

QSize PlainLineEdit::minimumSizeHint() const {
    return m_fits ? sizeHint() : QLineEdit::minimumSizeHint();
}

void PlainLineEdit::keyPressEvent(QKeyEvent* event) {
    // Escape ends here and does not travel on to a parent, where it could for instance close a
    // dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit escaped();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PlainLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (focusReallyLeft(event))
        emit focusLost();
}

void PlainLineEdit::paintEvent(QPaintEvent* event) {
    tintPalette(this, m_color);
    QLineEdit::paintEvent(event);
}

GrowingEdit::GrowingEdit(const QFont& font, const Token& color, QWidget* parent)
    : QTextEdit(parent), m_color(color) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setFont(font);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    // Without a margin the document's height is the text's height, which heightForWidth relies on.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    tintPalette(this, m_color);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

// Merges the spacing into the existing blocks, leaving their other block settings alone. The value
// is remembered because setText has to apply it again.
void GrowingEdit::setLineSpacing(double spacing) {
    m_lineSpacing = spacing;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
    updateGeometry();
}

void GrowingEdit::setText(const QString& text) {
    // Setting the same text again would reset the caret and the undo history, so an echo of what
    // the user just typed must stop here.
    if (text == toPlainText())
        return;
    setPlainText(text);
    // setPlainText builds new blocks without the spacing; 0 means none was set.
    if (m_lineSpacing > 0)
        setLineSpacing(m_lineSpacing);
    moveCursor(QTextCursor::End);
}

// Borrows the live document: sets the trial width, reads the height and puts the old width back,
// so the text on screen keeps its wrapping. The result is at least one line of the font.
int GrowingEdit::heightForWidth(int width) const {
    QTextDocument* doc = document();
    const double saved = doc->textWidth();
    doc->setTextWidth(std::max(1, width));
    const int h = int(std::ceil(doc->size().height()));
    doc->setTextWidth(saved);
    return std::max(h, fontMetrics().height());
}

QSize GrowingEdit::sizeHint() const {
    const int w = std::max(120, width());
    return {w, heightForWidth(w)};
}

QSize GrowingEdit::minimumSizeHint() const {
    return {40, heightForWidth(std::max(40, width()))};
}

void GrowingEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit escaped();
        return;
    }
    // Only Shift is tested, so Shift+Return still breaks the line while Return with Ctrl submits.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_submits &&
        !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        emit returnPressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void GrowingEdit::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    if (focusReallyLeft(event))
        emit focusLost();
}

void GrowingEdit::paintEvent(QPaintEvent* event) {
    tintPalette(this, m_color);
    QTextEdit::paintEvent(event);
}

void GrowingEdit::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // Compares first, so that a height that already fits does not start another layout round.
    const int wanted = heightForWidth(width());
    if (height() != wanted)
        updateGeometry();
}

} // namespace nolvar

#include "moc_PlainEditors.cpp"
