#include "design/RunLabel.h"

#include "design/Fonts.h"
#include "design/TextLines.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <mutex>

namespace nolvar {

namespace {

// Whether every line of `layout` ends where the text ends or at a line break: nothing was wrapped.
bool unwrapped(const QTextLayout& layout) {
    const QString& text = layout.text();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int end = line.textStart() + line.textLength();
        if (end < text.size() && (end == 0 || text[end - 1] != QChar::LineSeparator))
            return false;
    }
    return true;
}

// Assistive technologies read a label as static text whose name is its text, asked for when they want it:
// setting the name on every change of a streamed paragraph made each change announce itself.
class RunLabelAccessible : public QAccessibleWidget {
public:
    explicit RunLabelAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<const RunLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* runLabelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("nolvar::RunLabel") && object && object->isWidgetType())
        return new RunLabelAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

RunLabel::RunLabel(const QList<Markdown::Run>& runs, BrandText style, const Token& color, QWidget* parent)
    : QWidget(parent), m_style(style), m_color(color) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(runLabelFactory); });
    m_plain = style.font();
    m_bold = systemFont(textSize(style.step), semibold);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setRuns(runs);
}

RunLabel::~RunLabel() = default;

void RunLabel::setRuns(const QList<Markdown::Run>& runs) {
    m_runs = runs;
    m_text.clear();
    for (const auto& run : runs)
        m_text.append(run.text);
    m_anchor = m_cursor = -1;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    invalidate();
}

void RunLabel::setStyle(BrandText style) {
    m_style = style;
    m_plain = style.font();
    m_bold = systemFont(textSize(style.step), semibold);
    invalidate();
}

void RunLabel::setColor(const Token& color) {
    m_color = color;
    update();
}

void RunLabel::setFonts(const QFont& plain, const QFont& bold) {
    m_plain = plain;
    m_bold = bold;
    invalidate();
}

void RunLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    invalidate();
}

void RunLabel::invalidate() {
    m_layout.reset();
    m_onOneLine.reset();
    m_layoutWidth = -1;
    m_heights.clear();
    m_natural.reset();
    updateGeometry();
    update();
}

std::unique_ptr<QTextLayout> RunLabel::shaped() const {
    // A line feed is a line break in a paragraph; the layout wants the Unicode line separator.
    QString shown = m_text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(shown, m_plain);
    QList<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const auto& run : m_runs) {
        if (run.bold && !run.text.isEmpty()) {
            QTextLayout::FormatRange range;
            range.start = at;
            range.length = int(run.text.size());
            range.format.setFont(m_bold);
            formats.append(range);
        }
        at += int(run.text.size());
    }
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(m_alignment);
    layout->setTextOption(option);
    return layout;
}

QTextLayout& RunLabel::layoutAt(double width, double* height) const {
    if (!m_layout || m_layoutWidth != width) {
        if (m_onOneLine && m_natural && width >= m_natural->width() &&
            (m_alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft) {
            // Text that fits keeps the lines it was measured on: shaping it again would give the same.
            m_layout = std::move(m_onOneLine);
            m_layoutHeight = m_natural->height();
        } else {
            m_layout = shaped();
            const double spacing = m_style.lineSpacing();
            m_layoutHeight = layOutLines(*m_layout, width, spacing, spacing * 0.5).bottom;
        }
        m_layoutWidth = width;
    }
    if (height)
        *height = m_layoutHeight;
    return *m_layout;
}

QSizeF RunLabel::natural() const {
    if (!m_natural && m_layout && unwrapped(*m_layout)) {
        // Text that fits the width it was laid out at lies on the same lines at any greater width.
        double widest = 0;
        for (int i = 0; i < m_layout->lineCount(); ++i)
            widest = std::max(widest, m_layout->lineAt(i).naturalTextWidth());
        m_natural = QSizeF(widest, m_layoutHeight);
    }
    if (!m_natural) {
        // Laid out on its own, so the layout kept for painting at the label's width stays; kept too, for
        // a width it fits in.
        m_onOneLine = shaped();
        const double spacing = m_style.lineSpacing();
        const TextLines lines = layOutLines(*m_onOneLine, 1e6, spacing, spacing * 0.5);
        m_natural = QSizeF(lines.widest, lines.bottom);
    }
    return *m_natural;
}

double RunLabel::naturalWidth() const {
    return natural().width();
}

QSize RunLabel::sizeHint() const {
    const QSizeF size = natural();
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

QSize RunLabel::minimumSizeHint() const {
    return {0, int(std::ceil(natural().height()))};
}

int RunLabel::heightForWidth(int width) const {
    width = std::max(1, width);
    for (const auto& [known, height] : m_heights)
        if (known == width)
            return height;
    // Text that fits on its lines at this width is as tall as on one line.
    if (m_natural && width >= m_natural->width())
        return int(std::ceil(m_natural->height()));
    double height = 0;
    if (!m_layout || m_layoutWidth == width || width == this->width()) {
        layoutAt(width, &height);
    } else {
        // Measured on the side: the layout kept is the one at the label's own width, which paints it.
        const double spacing = m_style.lineSpacing();
        height = layOutLines(*shaped(), width, spacing, spacing * 0.5).bottom;
    }
    if (m_heights.size() == m_heights.capacity())
        m_heights.remove(0);
    m_heights.append({width, int(std::ceil(height))});
    return m_heights.last().second;
}

void RunLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color.on(this));
    QTextLayout& layout = layoutAt(std::max(1, width()));
    QList<QTextLayout::FormatRange> selections;
    if (m_anchor >= 0 && m_cursor >= 0 && m_anchor != m_cursor) {
        QTextLayout::FormatRange range;
        range.start = std::min(m_anchor, m_cursor);
        range.length = std::abs(m_cursor - m_anchor);
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
    }
    layout.draw(&p, QPointF(0, 0), selections);
}

int RunLabel::positionAt(const QPointF& point) const {
    QTextLayout& layout = layoutAt(std::max(1, width()));
    if (layout.lineCount() == 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (point.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(point.x());
    }
    return int(m_text.size());
}

void RunLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_anchor = m_cursor = positionAt(event->position());
    update();
}

void RunLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || m_anchor < 0)
        return;
    m_cursor = positionAt(event->position());
    update();
}

void RunLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    const int at = positionAt(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(at);
    int start = words.isAtBoundary() ? at : int(words.toPreviousBoundary());
    words.setPosition(at);
    int end = int(words.toNextBoundary());
    if (start < 0)
        start = 0;
    if (end < 0)
        end = int(m_text.size());
    m_anchor = start;
    m_cursor = end;
    update();
}

QString RunLabel::selectedText() const {
    if (m_anchor < 0 || m_cursor < 0)
        return {};
    const int start = std::min(m_anchor, m_cursor);
    return m_text.mid(start, std::abs(m_cursor - m_anchor));
}

void RunLabel::selectAll() {
    m_anchor = 0;
    m_cursor = int(m_text.size());
    update();
}

void RunLabel::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        if (const QString selected = selectedText(); !selected.isEmpty())
            QApplication::clipboard()->setText(selected);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RunLabel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Copy"));
    copy->setEnabled(!selectedText().isEmpty());
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(selectedText()); });
    QAction* all = menu.addAction(tr("Select All"));
    connect(all, &QAction::triggered, this, &RunLabel::selectAll);
    menu.exec(event->globalPos());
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
