#include "brain/entry/TranscriptLines.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Palette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>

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
    QStringList lines = transcript.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.isEmpty())
            line = QStringLiteral(" ");
    setPlainText(lines.join(QLatin1Char('\n')));
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    restyle();
    connect(&Appearance::shared(), &Appearance::changed, this, &TranscriptLines::restyle);
}

int TranscriptLines::lineCount() const {
    return document()->blockCount();
}

void TranscriptLines::setLit(std::optional<qint64> line) {
    if (m_lit == line)
        return;
    m_lit = line;
    restyle();
}

void TranscriptLines::restyle() {
    QPalette colors = palette();
    colors.setColor(QPalette::Text, Palette::textMuted.on(this));
    setPalette(colors);
    QList<ExtraSelection> selections;
    if (m_lit && *m_lit >= 0 && *m_lit < lineCount()) {
        ExtraSelection lit;
        lit.cursor = QTextCursor(document()->findBlockByNumber(int(*m_lit)));
        lit.format.setBackground(Palette::brandSoft.on(this));
        lit.format.setForeground(Palette::text.on(this));
        lit.format.setProperty(QTextFormat::FullWidthSelection, true);
        lit.cursor.clearSelection();
        selections << lit;
    }
    setExtraSelections(selections);
}

QRect TranscriptLines::lineRect(qint64 index) const {
    if (index < 0 || index >= lineCount())
        return {};
    const QTextBlock block = document()->findBlockByNumber(int(index));
    return document()->documentLayout()->blockBoundingRect(block).toAlignedRect();
}

int TranscriptLines::heightForWidth(int width) const {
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
    if (height != this->height())
        setFixedHeight(height);
}

void TranscriptLines::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::ThemeChange)
        restyle();
}

} // namespace nolvar
