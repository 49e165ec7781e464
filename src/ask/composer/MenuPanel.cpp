#include "ask/composer/MenuPanel.h"

#include "ask/composer/ComposerMenu.h"
#include "design/Appearance.h"
#include "design/FadeIn.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "design/Motion.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"
#include "design/SpaceMark.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

namespace nolvar {

namespace {

constexpr int outer = 12; // room for the shadow on each side
constexpr int pad = 4;
constexpr int panelGap = 8;

} // namespace

MenuPanel::MenuPanel(ComposerMenu& menu, QWidget* window) : QWidget(window), m_menu(menu) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoMousePropagation);
    m_fade.setDuration(quickMs);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setEasingCurve(easeOut());
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
            effect->setOpacity(value.toDouble());
    });
    connect(&m_fade, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    hide();
}

void MenuPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_fade.stop();
    if (Appearance::shared().reducedMotion()) {
        setGraphicsEffect(nullptr);
        return;
    }
    // The panel fades in as it appears.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    m_fade.start();
}

void MenuPanel::dismiss() {
    if (isHidden())
        return;
    m_fade.stop();
    setGraphicsEffect(nullptr);
    if (Appearance::shared().reducedMotion())
        hide();
    else
        fadeOut(this);
}

int MenuPanel::rowCount() const {
    return int(m_rows.size());
}

QRect MenuPanel::rowRect(int index) const {
    return QRect(outer + pad, outer + pad + index * rowHeight, width() - 2 * (outer + pad), rowHeight);
}

void MenuPanel::place(int left, int right, int anchorTop) {
    m_left = left;
    m_right = right;
    m_anchorTop = anchorTop;
    refresh();
}

void MenuPanel::refresh() {
    qDeleteAll(m_leads);
    m_leads.clear();
    // The panel draws the rows it was last placed with, so that its last picture can fade out whole after
    // the menu has emptied.
    m_rows = m_menu.rows();
    m_lit = m_menu.highlighted();
    const QList<MenuRow>& rows = m_rows;
    const int inner = std::min(int(rows.size()) * rowHeight + 2 * pad, maxHeight);
    const int height = inner + 2 * outer;
    setGeometry(m_left, m_anchorTop - panelGap - inner - outer, std::max(0, m_right - m_left), height);
    for (int i = 0; i < rows.size(); ++i) {
        const MenuRow& row = rows[i];
        QWidget* lead = nullptr;
        if (row.lead == MenuRow::Lead::space && row.space)
            lead = new SpaceMark(*row.space, m_menu.me(), 20, this);
        else if (row.lead == MenuRow::Lead::everything)
            lead = new Icon(Lucide::named(u"layers"), 16, 1.75, Palette::textMuted, this);
        else
            lead = new Icon(Lucide::named(row.lead == MenuRow::Lead::note ? u"notebook-pen" : u"file-audio"),
                            16, 1.75, Palette::textMuted, this);
        lead->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QRect r = rowRect(i);
        const QSize hint = lead->sizeHint();
        lead->move(r.left() + 10 + (20 - hint.width()) / 2, r.top() + (r.height() - hint.height()) / 2);
        lead->show();
        m_leads.append(lead);
    }
    update();
}

int MenuPanel::rowAt(const QPoint& point) const {
    for (int i = 0; i < rowCount(); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

void MenuPanel::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        m_menu.setLit(row);
}

void MenuPanel::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    // A copy: the pick changes the menu, which places the panel again.
    const QList<MenuRow> rows = m_rows;
    if (row < rows.size() && rows[row].pick)
        rows[row].pick();
    event->accept();
}

void MenuPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    const QRectF box = QRectF(rect()).adjusted(outer, outer, -outer, -outer);
    paintShadow(p, box, Radius::card, ShadowToken::md, dark);
    p.fillPath(roundedPath(box, Radius::card), Palette::surface.resolve(dark));
    p.setPen(QPen(Palette::line.resolve(dark), 1));
    p.drawPath(innerBorderPath(box, Radius::card));
    p.setClipRect(box);

    const QList<MenuRow>& rows = m_rows;
    const int lit = m_lit;
    for (int i = 0; i < rows.size(); ++i) {
        const QRectF r = rowRect(i);
        if (i == lit)
            p.fillPath(roundedPath(r, Radius::control), Palette::fill.resolve(dark));
        const MenuRow& row = rows[i];
        const QFont labelFont = systemFont(13);
        const QFont trailFont = systemFont(row.isScope() ? 13 : 11);
        const double trailWidth = QFontMetricsF(trailFont).horizontalAdvance(row.trailing);
        const double left = r.left() + 10 + 20 + 10;
        const double right = r.right() - 10;
        p.setFont(trailFont);
        p.setPen(Palette::textMuted.resolve(dark));
        p.drawText(QRectF(right - trailWidth, r.top(), trailWidth + 1, r.height()),
                   Qt::AlignRight | Qt::AlignVCenter, row.trailing);
        p.setFont(labelFont);
        p.setPen(Palette::text.resolve(dark));
        const double room = std::max(0.0, right - trailWidth - 10 - left);
        p.drawText(QRectF(left, r.top(), room, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(labelFont).elidedText(row.label, Qt::ElideRight, room));
    }
}

} // namespace nolvar

#include "moc_MenuPanel.cpp"
