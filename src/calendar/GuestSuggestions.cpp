/*
 * Offers matching members under a guest field and reports the one that is clicked. setMembers
 * turns a list into rows and ties each row's click to the picked signal. showUnder then sizes the
 * widget from those rows, places it beneath the anchor and stores the arrow's position, which
 * paintEvent uses to draw card and arrow as one shape. Since setMembers does not resize the
 * widget, call showUnder after it whenever the rows may have changed.
 */
#include "calendar/GuestSuggestions.h"

#include "client/Reading.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace nolvar {

namespace {
constexpr double cardRadius = Radius::control;
}

SuggestionRow::SuggestionRow(const JSON& member, QWidget* parent)
    : QAbstractButton(parent), m_member(member) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(nameText());
    // The height stays at sizeHint's, which lets showUnder add up the rows' hints to get the
    // list's height; only the width stretches.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString SuggestionRow::nameText() const {
    const QString name = readText(m_member["name"]);
    return name.isEmpty() ? emailText() : name;
}

QString SuggestionRow::emailText() const {
    return readText(m_member["email"]);
}

// Uses the same fonts and padding as paintEvent: 10 on each side and 6 above and below. Texts
// 100.4 and 140.2 wide give 141 + 20 = 161. Change both methods together, or text is cut.
QSize SuggestionRow::sizeHint() const {
    const QFontMetricsF name(systemFont(13));
    const QFontMetricsF email(systemFont(11));
    const double w = std::max(name.horizontalAdvance(nameText()), email.horizontalAdvance(emailText()));
    return {int(std::ceil(w)) + 20, int(std::ceil(name.height() + email.height())) + 12};
}

void SuggestionRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void SuggestionRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void SuggestionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover || isDown())
        painter.fillPath(roundedPath(QRectF(rect()), Radius::control), Palette::fill.on(this));
    const QFont nameFont = systemFont(13);
    const QFont emailFont = systemFont(11);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF emailMetrics(emailFont);
    // The row can be narrower than its hint when the window is narrow, so both texts are elided to
    // what the padding leaves.
    const double width = this->width() - 20;
    painter.setFont(nameFont);
    painter.setPen(Palette::text.on(this));
    painter.drawText(QRectF(10, 6, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(nameText(), Qt::ElideRight, width));
    painter.setFont(emailFont);
    painter.setPen(Palette::textMuted.on(this));
    painter.drawText(QRectF(10, 6 + nameMetrics.height(), width, emailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     emailMetrics.elidedText(emailText(), Qt::ElideRight, width));
}

GuestSuggestions::GuestSuggestions(QWidget* window) : QWidget(window), m_column(new QWidget(this)) {
    setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    // These margins match the card rectangle in paintEvent, so the rows lie inside the card, clear
    // of the shadow and the arrow.
    outer->setContentsMargins(margin, margin + arrowHeight, margin, margin);
    outer->addWidget(m_column);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::xs, Spacing::xs);
    column->setSpacing(0);
    hide();
}

void GuestSuggestions::setMembers(const JSONArray& members) {
    // With both ends given, std::equal also compares the lengths, so a shorter or longer list
    // never counts as the same. An equal list keeps its rows, and with them their hover state.
    const bool same =
        std::equal(members.begin(), members.end(), m_rows.begin(), m_rows.end(),
                   [](const JSON& member, SuggestionRow* row) { return row->member() == member; });
    if (same)
        return;
    // A picked row asks for this from inside its own signal: the old rows go once it returns.
    for (SuggestionRow* row : m_rows) {
        // Deletion comes later, so the row leaves the layout and is hidden now; otherwise it would
        // still take up room beside the new rows.
        m_column->layout()->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const JSON& member : members) {
        auto* row = new SuggestionRow(member, m_column);
        m_column->layout()->addWidget(row);
        // The lambda holds its own copy of the member, because the caller's list may be gone by
        // the time of the click.
        connect(row, &QAbstractButton::clicked, this, [this, member] { emit picked(member); });
        m_rows.append(row);
    }
}

void GuestSuggestions::showUnder(QWidget* anchor) {
    QWidget* host = parentWidget();
    if (!anchor || !host)
        return;
    Appearance::force(this, Appearance::isDark(anchor) ? ColorScheme::dark : ColorScheme::light);
    // Measured from the rows themselves: the layouts' cached hints may still be those of older rows.
    int rowsWidth = minWidth - 8;
    int rowsHeight = 0;
    for (SuggestionRow* row : m_rows) {
        rowsWidth = std::max(rowsWidth, row->sizeHint().width());
        rowsHeight += row->sizeHint().height();
    }
    // Adds back the 8 taken off minWidth above, so the hint is never narrower than minWidth plus
    // the two shadow margins.
    const QSize hint(rowsWidth + 8 + 2 * margin, rowsHeight + 8 + 2 * margin + arrowHeight);
    const int w = std::min(hint.width(), std::max(minWidth + 2 * margin, host->width()));
    const QPoint bottomCentre = anchor->mapTo(host, QPoint(anchor->width() / 2, anchor->height()));
    // Centred on the anchor, then pushed back inside the window. With w 300, a window 500 wide and
    // the anchor's centre at 400, 250 becomes 200. The inner max keeps the upper bound from
    // falling below 0, which std::clamp does not allow.
    const int x = std::clamp(bottomCentre.x() - w / 2, 0, std::max(0, host->width() - w));
    // The arrow's tip is drawn `margin` below the widget's top, so this offset puts it 2 pixels
    // under the anchor's bottom edge.
    setGeometry(x, bottomCentre.y() - margin + 2, w, hint.height());
    // Follows the anchor even when the card was pushed aside: in the example above it is 400 - 200
    // = 200, not the middle, 150. The limits keep the arrow's base, 8 to either side, off the
    // rounded corners.
    m_arrowX = std::clamp(double(bottomCentre.x() - x), margin + cardRadius + 8, w - margin - cardRadius - 8);
    show();
    raise();
    // The arrow can move while the geometry stays the same, as when x is held at a window edge, so
    // the repaint is asked for here.
    update();
}

void GuestSuggestions::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    const QRectF body = QRectF(rect()).adjusted(margin, margin + arrowHeight, -margin, -margin);
    paintShadow(painter, body, cardRadius, ShadowToken::md, dark);
    QPainterPath shape;
    shape.addRoundedRect(body, cardRadius, cardRadius);
    QPainterPath arrow;
    // The base reaches 1 pixel into the card so that the two shapes overlap and unite into one
    // outline, with no line drawn across the arrow's foot.
    arrow.moveTo(m_arrowX - 8, body.top() + 1);
    arrow.lineTo(m_arrowX, body.top() - arrowHeight);
    arrow.lineTo(m_arrowX + 8, body.top() + 1);
    arrow.closeSubpath();
    shape = shape.united(arrow);
    painter.fillPath(shape, Palette::surface.resolve(dark));
    painter.setPen(QPen(Palette::line.resolve(dark), 1));
    painter.drawPath(shape);
}

} // namespace nolvar

#include "moc_GuestSuggestions.cpp"
