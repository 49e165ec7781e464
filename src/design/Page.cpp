/*
 * Builds a scrolling page out of nested widgets: the scroll area holds a Body, which centres a
 * column, whose layout stacks the Header and the content. Width flows down and height flows back
 * up: each level answers heightForWidth() by asking the one inside it, down to the Title, which
 * wraps its text to count lines. When something inside changes size, a LayoutRequest climbs the
 * same chain, and Header and Body place their children by hand in response.
 */
#include "design/Page.h"

#include "design/BrandText.h"
#include "design/Compact.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

namespace {

constexpr int headerGap = Spacing::lg;
constexpr int actionGap = Spacing::sm;
constexpr int underHeader = Spacing::xxl;
constexpr int maxTitleLines = 2;

// Measuring and painting both take the font from here, so the lines counted are the lines drawn.
BrandText titleStyle() {
    return BrandText{TextStep::xxxl, true, QFont::Normal};
}

} // namespace

// The page title: at most two lines, the second cut with an ellipsis; never squeezed vertically.
class Page::Title : public QWidget {
public:
    explicit Title(const QString& text) : m_text(text) {
        setAccessibleName(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return m_text; }
    void setText(const QString& text) {
        m_text = text;
        setAccessibleName(text);
        // A new text can change the width hint as well as the number of lines, so the layout is
        // asked again besides the repaint.
        updateGeometry();
        update();
    }

    // The one-line width of the whole title.
    double idealWidth() const { return QFontMetricsF(titleStyle().font()).horizontalAdvance(m_text); }

    // Lines at `width`: at most two, the last cut with an ellipsis when text is left over.
    QStringList lines(double width) const {
        const QFont font = titleStyle().font();
        QTextLayout layout(m_text, font);
        QTextOption option;
        // A single word wider than the line is broken inside rather than running past the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList result;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width has to be set before the line's start and length are read, since it
            // decides where the text breaks.
            line.setLineWidth(width);
            // With one line already taken, this is the last allowed: it gets all the remaining
            // text, not just its wrapped part, and elidedText() cuts it only if it is too wide. A
            // title that would wrap to three lines thus gives its first line whole and the rest as
            // one cut line.
            if (result.size() == maxTitleLines - 1) {
                const QString rest = m_text.mid(line.textStart());
                const QString fitted = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
                result.append(fitted);
                break;
            }
            // Trimming drops the space left at the break.
            result.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return result;
    }

    int heightForWidth(int width) const override {
        return heightFor(int(std::max<qsizetype>(1, lines(width).size())));
    }
    bool hasHeightForWidth() const override { return true; }
    // Rounded up, so that a title given exactly its hint is not a fraction too narrow and wrapped.
    QSize sizeHint() const override { return {int(std::ceil(idealWidth())), heightFor(1)}; }
    QSize minimumSizeHint() const override { return {0, heightFor(1)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Palette::text.on(this));
        const BrandText style = titleStyle();
        p.setFont(style.font());
        const QFontMetricsF metrics(style.font());
        const double spacing = style.lineSpacing();
        // Half the spacing goes above the first line and half stays below the last, which matches
        // heightFor(). With a font height of 40 and a spacing of 8, two lines take 96 and their
        // tops are at 4 and 52.
        double y = spacing * 0.5;
        for (const QString& line : lines(width())) {
            p.drawText(QPointF(0, y + metrics.ascent()), line);
            y += metrics.height() + spacing;
        }
    }

private:
    int heightFor(int lineCount) const {
        const BrandText style = titleStyle();
        return int(std::ceil(lineCount * (QFontMetricsF(style.font()).height() + style.lineSpacing())));
    }

    QString m_text;
};

// Title and actions on one row when they fit unsqueezed; else the actions under the title.
class Page::Header : public QWidget {
public:
    Header(const QString& title, const QList<QWidget*>& actions) {
        m_title = new Title(title);
        m_title->setParent(this);
        if (!actions.isEmpty()) {
            // Made only when there are actions; a null m_actions stands for "none" in the
            // measuring and placing below.
            m_actions = new QWidget(this);
            auto* row = new QHBoxLayout(m_actions);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(actionGap);
            for (QWidget* action : actions)
                row->addWidget(action, 0, Qt::AlignVCenter);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    Title* title() const { return m_title; }

    // The title counts at its full one-line width, so it is never wrapped to make room for the
    // actions. With a gap of 16, a title of 400 and actions of 180 need 596 and fit in 600;
    // actions of 190 need 606 and go below.
    bool fitsOnOneRow(int width) const {
        double needed = m_title->idealWidth();
        if (m_actions)
            needed += headerGap + m_actions->sizeHint().width();
        return needed <= width;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int actions = m_actions ? m_actions->sizeHint().height() : 0;
        if (fitsOnOneRow(width))
            return std::max(m_title->heightForWidth(width), actions);
        // This branch also serves a title without actions that is too wide for one line; only its
        // wrapped height counts then.
        return m_title->heightForWidth(width) + (m_actions ? headerGap + actions : 0);
    }
    QSize sizeHint() const override {
        const int width = int(std::ceil(m_title->idealWidth())) +
                          (m_actions ? headerGap + m_actions->sizeHint().width() : 0);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

protected:
    // Actions that change after the page is shown (a picker that appears) are placed again.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            // The header's own size may stay the same, in which case no resize event would come;
            // the handler does not read its argument, so null will do.
            resizeEvent(nullptr);
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override {
        const int w = width();
        if (!m_actions) {
            m_title->setGeometry(0, 0, w, m_title->heightForWidth(w));
            return;
        }
        const QSize actions = m_actions->sizeHint();
        if (fitsOnOneRow(w)) {
            const int rowHeight = height();
            // The title gets all the width the actions leave, and both are centred on the row's
            // height.
            const int titleWidth = w - headerGap - actions.width();
            const int titleHeight = m_title->heightForWidth(titleWidth);
            m_title->setGeometry(0, (rowHeight - titleHeight) / 2, titleWidth, titleHeight);
            m_actions->setGeometry(w - actions.width(), (rowHeight - actions.height()) / 2, actions.width(),
                                   actions.height());
        } else {
            const int titleHeight = m_title->heightForWidth(w);
            m_title->setGeometry(0, 0, w, titleHeight);
            m_actions->setGeometry(0, titleHeight + headerGap, std::min(w, actions.width()),
                                   actions.height());
        }
    }

private:
    Title* m_title;
    QWidget* m_actions = nullptr;
};

// The scrolled body: canvas colour over the whole width, the column (at most 1248 wide) centred in it.
class Page::Body : public QWidget {
public:
    Body() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setColumn(QWidget* column) {
        // Has to be set before the body is measured: the size methods use the column without a
        // check.
        m_column = column;
        column->setParent(this);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The limit includes the side padding, as the column's layout holds it: 1200 + 2 * 24 =
        // 1248.
        const int w = std::min(width, maxColumnWidth + 2 * sidePadding);
        const int h = m_column->heightForWidth(w);
        // A negative answer means the column's height does not depend on its width, so its hint is
        // used.
        return h >= 0 ? h : m_column->sizeHint().height();
    }
    QSize sizeHint() const override { return m_column->sizeHint(); }
    QSize minimumSizeHint() const override { return {0, m_column->minimumSizeHint().height()}; }

protected:
    // The column's content grew or shrank (rows loaded, a section shown): the scroll area measures again.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            // The body's parent is the viewport and the scroll area is one above. The request is
            // posted, so the area measures after this event is done.
            if (QWidget* viewport = parentWidget())
                if (QWidget* area = viewport->parentWidget())
                    QCoreApplication::postEvent(area, new QEvent(QEvent::LayoutRequest));
            placeColumn();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { placeColumn(); }
    void placeColumn() {
        if (!m_column)
            return;
        const int w = std::min(width(), maxColumnWidth + 2 * sidePadding);
        // In a body 1600 wide the column is 1248 wide and starts at 176. It is at least as tall as
        // the body, so a short page still fills the view.
        m_column->setGeometry((width() - w) / 2, 0, w, std::max(height(), heightForWidth(w)));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::canvas.on(this));
    }

private:
    QWidget* m_column = nullptr;
};

Page::Page(const QString& title, const QList<QWidget*>& actions, QWidget* content, QWidget* parent)
    : QScrollArea(parent), m_content(content) {
    // No stop of its own for Tab, which goes to the page's controls; a click lets the keys scroll it, and a
    // reader then hears the page's title.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(title);
    setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, which makes the title and content wrap to it; with no
    // horizontal bar, nothing is reached by scrolling sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new Body;
    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setSpacing(0);
    m_header = new Header(title, actions);
    m_columnLayout->addWidget(m_header);
    m_columnLayout->addSpacing(underHeader);
    if (content)
        m_columnLayout->addWidget(content);
    // Takes up the spare height of a short page, keeping the header and content at the top.
    m_columnLayout->addStretch();
    // The column goes into the body before the body goes into the scroll area, which measures it.
    body->setColumn(m_column);
    setWidget(body);
    updateTopPadding();
}

QString Page::title() const {
    return m_header->title()->text();
}

void Page::setTitle(const QString& title) {
    setAccessibleName(title);
    m_header->title()->setText(title);
    // Whether the actions still fit beside the title depends on its text, so the header's height
    // may change too.
    m_header->updateGeometry();
}

QWidget* Page::header() const {
    return m_header;
}

bool Page::headerIsOneRow() const {
    // Judged at the header's present width, so the answer means something only once the page is
    // laid out.
    return m_header->fitsOnOneRow(m_header->width());
}

QStringList Page::titleLines() const {
    return m_header->title()->lines(m_header->title()->width());
}

void Page::showEvent(QShowEvent* event) {
    // Asked again here because the page may have been given a parent since the constructor ran.
    updateTopPadding();
    QScrollArea::showEvent(event);
}

void Page::updateTopPadding() {
    m_columnLayout->setContentsMargins(sidePadding, isCompact(this) ? Spacing::lg : Spacing::x4, sidePadding,
                                       Spacing::x5);
}

} // namespace nolvar

#include "moc_Page.cpp"
