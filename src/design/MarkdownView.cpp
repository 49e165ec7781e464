#include "design/MarkdownView.h"

#include "design/BrandText.h"
#include "design/RunLabel.h"
#include "design/TableBlock.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

namespace {

BrandText bodyStyle(TextStep step) {
    return BrandText{step, false, QFont::Normal};
}

// A table with 4 points above and below.
QWidget* padded(QWidget* block) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    layout->addWidget(block);
    return box;
}

} // namespace

MarkdownList::MarkdownList(const QStringList& items, bool ordered, TextStep step, const Token& color,
                           QWidget* parent)
    : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    const BrandText style = bodyStyle(step);
    const QFontMetricsF metrics(style.font());
    double markerWidth = 12;
    for (int i = 0; i < items.size(); ++i)
        markerWidth = std::max(markerWidth, metrics.horizontalAdvance(marker(i, ordered)));
    for (int i = 0; i < items.size(); ++i) {
        auto* mark = new RunLabel({Markdown::Run{marker(i, ordered), false}}, style, color);
        mark->setFixedWidth(int(std::ceil(markerWidth)));
        mark->setAlignment(Qt::AlignRight);
        auto* text = new RunLabel(Markdown::attributed(items[i]), style, color);
        grid->addWidget(mark, i, 0);
        grid->addWidget(text, i, 1);
    }
    grid->setColumnStretch(1, 1);
}

QString MarkdownList::marker(int index, bool ordered) {
    return ordered ? QString::number(index + 1) + QLatin1Char('.') : QStringLiteral("•");
}

MarkdownView::MarkdownView(const QString& text, TextStep step, const Token& color, QWidget* parent)
    : QWidget(parent), m_step(step), m_color(color) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    setText(text);
}

QWidget* MarkdownView::makeBlock(const Markdown::Block& block) {
    switch (block.kind) {
    case Markdown::Block::Kind::paragraph:
        return new RunLabel(Markdown::attributed(block.lines.join(QLatin1Char('\n'))), bodyStyle(m_step),
                            m_color);
    case Markdown::Block::Kind::list:
        return new MarkdownList(block.items, block.ordered, m_step, m_color);
    case Markdown::Block::Kind::table:
        break;
    }
    return padded(new TableBlock(block.head, block.rows));
}

void MarkdownView::setText(const QString& text) {
    if (text == m_text && !m_widgets.isEmpty())
        return;
    m_text = text;
    const QList<Markdown::Block> blocks = Markdown::parse(text);
    for (int i = 0; i < blocks.size(); ++i) {
        if (i < m_blocks.size() && blocks[i] == m_blocks[i])
            continue;
        // A growing paragraph keeps its label.
        if (i < m_blocks.size() && blocks[i].kind == Markdown::Block::Kind::paragraph &&
            m_blocks[i].kind == Markdown::Block::Kind::paragraph) {
            static_cast<RunLabel*>(m_widgets[i])
                ->setRuns(Markdown::attributed(blocks[i].lines.join(QLatin1Char('\n'))));
            continue;
        }
        QWidget* fresh = makeBlock(blocks[i]);
        if (i < m_widgets.size()) {
            m_layout->replaceWidget(m_widgets[i], fresh);
            delete m_widgets[i];
            m_widgets[i] = fresh;
        } else {
            m_layout->addWidget(fresh);
            m_widgets.append(fresh);
        }
    }
    while (m_widgets.size() > blocks.size())
        delete m_widgets.takeLast();
    m_blocks = blocks;
}

} // namespace nolvar
