/*
 * Shows a transcript as a read-only text document that grows to its full height, and lights one
 * line of it. setLit() decides which line glows and how strongly, restyle() turns that into text
 * colours, and paintEvent() puts the rounded background beneath. Two lines are tracked: m_lit is
 * the one asked for, while m_glowing outlives it until the fade has ended. Each resize lays the
 * text out again and fixes the height to match.
 */
#include "brain/entry/TranscriptLines.h"

#include "design/Appearance.h"
#include "design/ColorMix.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Motion.h"
#include "design/Palette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>

#include <cmath>

namespace nolvar {

TranscriptLines::TranscriptLines(const QString& transcript, QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(systemFont(13));
    document()->setDocumentMargin(0);
    // Each line becomes one block: "a", an empty line and "b" give three blocks, the middle one
    // holding a single space. An empty transcript still has one line.
    QStringList lines = transcript.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.isEmpty())
            line = QStringLiteral(" ");
    setPlainText(lines.join(QLatin1Char('\n')));
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setLeftMargin(outdent);
    frame.setRightMargin(outdent);
    document()->rootFrame()->setFrameFormat(frame);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    m_unlight.setDuration(unlightMs);
    m_unlight.setEasingCurve(easeOut());
    m_unlight.setStartValue(1.0);
    m_unlight.setEndValue(0.0);
    connect(&m_unlight, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_glow = value.toDouble();
        restyle();
    });
    // Reached only when the fade runs to its end; stopping it early, as setLit() does, does not
    // emit finished, so a line just lit is not cleared here.
    connect(&m_unlight, &QVariantAnimation::finished, this, [this] {
        m_glowing.reset();
        m_glow = 0;
        restyle();
    });
    restyle();
    connect(&Appearance::shared(), &Appearance::changed, this, &TranscriptLines::restyle);
}

int TranscriptLines::lineCount() const {
    return document()->blockCount();
}

// Lighting another line moves the glow there at once, with no fade for the old one. Asking again
// for a line that is still fading brings it back to full, because m_lit was already emptied when
// the fade began.
void TranscriptLines::setLit(std::optional<qint64> line) {
    if (m_lit == line)
        return;
    m_lit = line;
    if (line) {
        // Lit at once.
        m_unlight.stop();
        m_glowing = line;
        m_glow = 1;
        restyle();
    } else if (m_glowing) {
        // Put out gently, whatever the motion setting: nothing moves.
        m_unlight.start();
    }
}

void TranscriptLines::restyle() {
    QPalette colors = palette();
    colors.setColor(QPalette::Text, Palette::textMuted.on(this));
    setPalette(colors);
    QList<ExtraSelection> selections;
    // The range is checked on the 64-bit index before it is narrowed to int. With no line, or one
    // outside the text, the empty list set below removes the earlier highlight.
    if (m_glowing && *m_glowing >= 0 && *m_glowing < lineCount()) {
        // The text colour only: the background is painted under the text, with its corners.
        ExtraSelection lit;
        lit.cursor = QTextCursor(document()->findBlockByNumber(int(*m_glowing)));
        lit.format.setForeground(mixPerceptual(Palette::textMuted.on(this), Palette::text.on(this), m_glow));
        lit.format.setProperty(QTextFormat::FullWidthSelection, true);
        lit.cursor.clearSelection();
        selections << lit;
    }
    setExtraSelections(selections);
    viewport()->update();
}

void TranscriptLines::paintEvent(QPaintEvent* event) {
    const QRect line = m_glowing ? lineRect(*m_glowing) : QRect();
    if (!line.isNull() && m_glow > 0) {
        // This painter must end with the block, before QTextEdit::paintEvent() opens its own on
        // the same viewport.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        // The whole width: the text's inset on either side is where the highlight reaches beyond it.
        const QRectF shape(0, line.top() - verticalScrollBar()->value(), viewport()->width(), line.height());
        QPainterPath path;
        path.addRoundedRect(shape, Radius::tile, Radius::tile);
        QColor soft = Palette::brandSoft.on(this);
        // The glow scales the colour's own alpha: 0.4 at half glow is painted at 0.2.
        soft.setAlphaF(soft.alphaF() * float(m_glow));
        painter.fillPath(path, soft);
    }
    QTextEdit::paintEvent(event);
}

QRect TranscriptLines::lineRect(qint64 index) const {
    if (index < 0 || index >= lineCount())
        return {};
    const QTextBlock block = document()->findBlockByNumber(int(index));
    return document()->documentLayout()->blockBoundingRect(block).toAlignedRect();
}

int TranscriptLines::heightForWidth(int width) const {
    // The trial width is set on a copy, so that a question from the layout does not wrap the shown
    // text anew.
    QTextDocument* doc = document()->clone();
    doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height()));
    delete doc;
    return height;
}

QSize TranscriptLines::sizeHint() const {
    return {400, int(std::ceil(document()->size().height()))};
}

QSize TranscriptLines::minimumSizeHint() const {
    return {100, sizeHint().height()};
}

void TranscriptLines::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    document()->setTextWidth(viewport()->width());
    const int height = int(std::ceil(document()->size().height()));
    // Setting the height brings another resize event; the width is the same then and the heights
    // agree, which ends the round.
    if (height != this->height())
        setFixedHeight(height);
}

void TranscriptLines::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::ThemeChange)
        restyle();
}

} // namespace nolvar

#include "moc_TranscriptLines.cpp"
