/*
 * Puts a plain-text editor in a field box and works out the box's height from the text. When the
 * document changes size, the widget tells its layout, which asks for the size hints again, and
 * these measure the document anew. In fill mode the hints stay at the minimum and the editor
 * scrolls instead.
 */
#include "design/TextArea.h"

#include "design/InputField.h"
#include "design/Metrics.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QTextEdit>

#include <cmath>

namespace nolvar {

namespace {
constexpr int areaPadX = Spacing::md;
constexpr int areaPadY = Spacing::sm;
} // namespace

TextArea::TextArea(const QString& placeholder, int minHeight, bool fill, QWidget* parent)
    : FieldBox(parent, Radius::control, std::nullopt), m_edit(new QTextEdit(this)), m_minHeight(minHeight),
      m_fill(fill) {
    m_edit->setAcceptRichText(false);
    // A form field: Tab goes on to the next control and types nothing into the text.
    m_edit->setTabChangesFocus(true);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(fill ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Without a margin of its own, the document's height is that of the text alone, and
    // contentHeight adds the padding just once.
    m_edit->document()->setDocumentMargin(0);
    m_edit->viewport()->setAutoFillBackground(false);
    styleEditor(m_edit, 15);
    setContent(m_edit, QMargins(areaPadX, areaPadY, areaPadX, areaPadY));
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Expanding, fill ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    // Fires for setText as well as for typing, so a listener that writes the text back must expect
    // to be called again.
    connect(m_edit, &QTextEdit::textChanged, this, [this] { emit textChanged(m_edit->toPlainText()); });
    // Also catches a rewrap after a change of width, which alters the height without any edit.
    connect(m_edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
}

QString TextArea::text() const {
    return m_edit->toPlainText();
}

void TextArea::setText(const QString& text) {
    m_edit->setPlainText(text);
}

int TextArea::contentHeight(bool minimumOnly) const {
    const double threeLines = 3 * QFontMetricsF(m_edit->font()).lineSpacing();
    double textHeight = threeLines;
    if (!minimumOnly)
        textHeight = std::max(threeLines, m_edit->document()->size().height());
    return std::max(m_minHeight, int(std::ceil(textHeight)) + 2 * areaPadY);
}

QSize TextArea::sizeHint() const {
    return {200, contentHeight(m_fill)};
}

QSize TextArea::minimumSizeHint() const {
    // Without fill the area is as tall as its text; with fill it may scroll but keeps its minimum.
    return {0, contentHeight(m_fill)};
}

} // namespace nolvar

#include "moc_TextArea.cpp"
