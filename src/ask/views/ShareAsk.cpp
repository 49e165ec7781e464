/*
 * Lays out a badge with its question and a row of three buttons, on one line or stacked, and
 * paints the card behind them. One width test, fitsOneLine(), decides both the arrangement chosen
 * on resize and the height reported to the parent layout, so the two agree for a given width. The
 * children are built once; a switch only takes them out of the box layout and adds them again in
 * the other direction.
 */
#include "ask/views/ShareAsk.h"

#include "design/Badge.h"
#include "design/FadeIn.h"
#include "design/Fonts.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "design/TokenLabel.h"

#include <QBoxLayout>
#include <QPainter>

namespace nolvar {

namespace {

constexpr int sidePad = Spacing::lg;
constexpr int endPad = Spacing::smPlus; // above and below
constexpr int headerGap = Spacing::sm;
constexpr int lineGap = Spacing::md;  // between the question and the buttons on one line
constexpr int stackGap = Spacing::sm; // between them stacked

} // namespace

ShareAsk::ShareAsk(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shareAsk"));
    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(headerGap);
    m_badge = new Badge(Badge::Tone::brand, QStringLiteral("Beta"));
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_question = new TokenLabel(QStringLiteral("Share this chat so the team can improve Nolvar?"),
                                systemFont(13), Palette::text);
    m_question->setWordWrap(true);
    header->addWidget(m_question, 1);

    m_buttons = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(Spacing::xs);
    m_notNow = new MButton(QStringLiteral("Not now"), nullptr, ButtonVariant::ghost, ControlSize::sm);
    m_always = new MButton(QStringLiteral("Always"), nullptr, ButtonVariant::ghost, ControlSize::sm);
    m_share = new MButton(QStringLiteral("Share"), nullptr, ButtonVariant::secondary, ControlSize::sm);
    buttons->addWidget(m_notNow);
    buttons->addWidget(m_always);
    buttons->addWidget(m_share);
    // Keeps the row at its size hint, so the width and height that the size methods read from that
    // hint are what it really takes.
    m_buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_arrangement = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_arrangement->setContentsMargins(sidePad, endPad, sidePad, endPad);
    // A first arrangement, before a width is known; resizeEvent() replaces it when the width turns
    // out too small.
    arrange(true);
    fadeIn(this);
}

int ShareAsk::headerWidth() const {
    return m_badge->sizeHint().width() + headerGap + m_question->sizeHint().width();
}

int ShareAsk::buttonsWidth() const {
    return m_buttons->sizeHint().width();
}

bool ShareAsk::fitsOneLine(int width) const {
    // Equality counts as fitting: sizeHint() offers exactly this sum, and that width must still
    // give one line.
    return 2 * sidePad + headerWidth() + lineGap + buttonsWidth() <= width;
}

void ShareAsk::arrange(bool oneLine) {
    m_oneLine = oneLine;
    // takeAt() gives up ownership of the layout item, hence the delete. The widgets themselves
    // remain children and are added again below.
    while (m_arrangement->count() > 0)
        delete m_arrangement->takeAt(0);
    if (oneLine) {
        m_arrangement->setDirection(QBoxLayout::LeftToRight);
        m_arrangement->setSpacing(lineGap);
        m_arrangement->addWidget(m_header, 0, Qt::AlignVCenter);
        m_arrangement->addStretch(1);
        m_arrangement->addWidget(m_buttons, 0, Qt::AlignVCenter);
    } else {
        m_arrangement->setDirection(QBoxLayout::TopToBottom);
        m_arrangement->setSpacing(stackGap);
        m_arrangement->addWidget(m_header);
        m_arrangement->addWidget(m_buttons, 0, Qt::AlignLeft);
    }
}

int ShareAsk::heightForWidth(int width) const {
    const int buttons = m_buttons->sizeHint().height();
    if (fitsOneLine(width)) {
        const int header = std::max(Badge::capsuleHeight, m_question->sizeHint().height());
        return 2 * endPad + std::max(header, buttons);
    }
    // The question wraps in what the paddings, the badge and its gap leave. The floor of 1 keeps
    // that width positive when the view is narrower than they are.
    const int questionWidth = std::max(1, width - 2 * sidePad - headerGap - m_badge->sizeHint().width());
    const int header = std::max(Badge::capsuleHeight, m_question->heightForWidth(questionWidth));
    return 2 * endPad + header + stackGap + buttons;
}

QSize ShareAsk::sizeHint() const {
    const int width = 2 * sidePad + headerWidth() + lineGap + buttonsWidth();
    return {width, heightForWidth(width)};
}

// The buttons cannot wrap, so they set the least width; the question wraps above them, and the
// height is worked out for that width.
QSize ShareAsk::minimumSizeHint() const {
    const int width = 2 * sidePad + buttonsWidth();
    return {width, heightForWidth(width)};
}

void ShareAsk::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool oneLine = fitsOneLine(width());
    // Rearranges only when the choice flips, not on each resize; updateGeometry() then makes the
    // parent layout ask for the size again.
    if (oneLine != m_oneLine) {
        arrange(oneLine);
        updateGeometry();
    }
}

void ShareAsk::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    painter.fillPath(roundedPath(shape, Radius::card), Palette::surface.on(this));
    painter.setPen(QPen(Palette::line.on(this), 1));
    painter.drawPath(innerBorderPath(shape, Radius::card));
}

} // namespace nolvar

#include "moc_ShareAsk.cpp"
