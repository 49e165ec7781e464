/*
 * Turns a list of uses into a treemap of tile widgets, with two text lines below and one floating
 * card. setData() and a resize of the area both lead to relayout(), which computes the boxes,
 * matches the widgets to them by key and starts the move. Two animations drive the drawing: m_move
 * feeds placeTiles() and m_fade feeds applyHot(). The tiles only report hover, focus and taps;
 * setHot() alone decides which key is hot, and placeCard() follows from that and the layout.
 */
#include "usage/UsesMap.h"

#include "design/BrandText.h"
#include "design/Metrics.h"
#include "usage/FloatingCard.h"
#include "usage/Motion.h"
#include "usage/TextLine.h"
#include "usage/UsesTile.h"
#include "usage/model/UsageWording.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nolvar::usage {

namespace {

// Negative sizes become 0, so an overfull layout gives an empty box rather than an inverted one.
QRectF boxOf(const Tile& tile) {
    return {tile.x, tile.y, std::max(tile.w, 0.0), std::max(tile.h, 0.0)};
}

QRect pixelBox(const QRectF& box) {
    const int left = int(std::round(box.left()));
    const int top = int(std::round(box.top()));
    return QRect(left, top, std::max(0, int(std::round(box.right())) - left),
                 std::max(0, int(std::round(box.bottom())) - top));
}

QRectF lerp(const QRectF& a, const QRectF& b, double t) {
    return {a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
            a.height() + (b.height() - a.height()) * t};
}

} // namespace

UsesMap::UsesMap(QWidget* parent)
    : QWidget(parent), m_area(new QWidget), m_small(textLine({})), m_free(textLine({})) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_area);
    for (BrandLabel* line : {m_small, m_free}) {
        // Each line sits in a box whose top margin is its distance from what is above it.
        auto* box = new QWidget;
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, Spacing::lg, 0, 0);
        boxLayout->addWidget(line);
        line->setWordWrap(true);
        column->addWidget(box);
        box->hide();
    }
    m_area->setFixedHeight(0);
    // The tiles depend on the width the layout gives m_area, which is known only once it is
    // resized, so eventFilter() watches for that.
    m_area->installEventFilter(this);
    m_area->setAccessibleName(QStringLiteral("Uses"));
    connect(&m_move, &QVariantAnimation::valueChanged, this, [this] { placeTiles(); });
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { applyHot(false); });
}

// The card sits on the card layer rather than inside the map, so it is deleted here. The QPointer
// is null if the card was never made or has already gone.
UsesMap::~UsesMap() {
    delete m_card.data();
}

double UsesMap::mapHeight(double width, double total) {
    // Written as a negation so that a NaN total also gives a height of 0.
    if (!(total > 0))
        return 0;
    return width < 640 ? 320 : 280;
}

void UsesMap::setData(JSONArray uses, Measure measure) {
    // Only a change of measure on a filled map eases. The first data, or new data for the same
    // measure, goes straight to its place.
    const bool animate = measure != m_measure && !m_uses.empty();
    m_uses = std::move(uses);
    m_measure = measure;
    relayout(animate);
}

QList<UsesTile*> UsesMap::tiles() const {
    QList<UsesTile*> out;
    for (const Tile& t : m_layout.laid)
        if (UsesTile* view = m_views.value(t.key))
            out.append(view);
    return out;
}

UsesTile* UsesMap::tile(const QString& key) const {
    return m_views.value(key);
}

QString UsesMap::smallLine() const {
    // The box around the line is what gets hidden, so it is asked rather than the label.
    // isVisibleTo() leaves the map's own visibility out, so the answer also holds while the map is
    // off screen.
    return m_small->parentWidget()->isVisibleTo(this) ? m_small->text() : QString();
}

QString UsesMap::freeLine() const {
    return m_free->parentWidget()->isVisibleTo(this) ? m_free->text() : QString();
}

bool UsesMap::eventFilter(QObject* watched, QEvent* event) {
    // The tiles follow a resize at once, without easing. The event is passed on, not consumed.
    if (watched == m_area && event->type() == QEvent::Resize)
        relayout(false);
    return QWidget::eventFilter(watched, event);
}

// Hiding the map does not hide the card on its other layer, so that is done by hand.
void UsesMap::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_card)
        m_card->hideCard();
}

void UsesMap::relayout(bool animate) {
    // Where each tile is now, to ease from.
    m_fromBoxes.clear();
    // Taken from the widgets and not from the old layout, so a move cut short goes on from where
    // the tiles stand.
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it)
        m_fromBoxes.insert(it.key(), QRectF(it.value()->geometry()));

    m_tiles = makeTiles(m_uses, m_measure);
    m_total = tilesTotal(m_tiles);
    const double width = m_area->width();
    const double height = mapHeight(width, m_total);
    // A new height can resize m_area and come back here through eventFilter(); an unchanged height
    // is not set again.
    if (m_area->height() != int(height))
        m_area->setFixedHeight(int(height));
    m_layout = layoutTiles(m_tiles, width, height);

    QStringList small;
    for (const Tile& t : m_layout.under)
        small.append(t.label + QLatin1Char(' ') + figureText(m_measure, t.v));
    m_small->setText(QStringLiteral("Too small to show: ") + small.join(QStringLiteral(", ")));
    m_small->parentWidget()->setVisible(!small.isEmpty());
    const QStringList free = freeLabels(m_tiles);
    m_free->setText(QStringLiteral("Free: ") + free.join(QStringLiteral(", ")));
    m_free->parentWidget()->setVisible(!free.isEmpty());
    // The free line keeps the wide distance when it comes first under the map and moves closer
    // when the small line is above it.
    m_free->parentWidget()->layout()->setContentsMargins(0, small.isEmpty() ? Spacing::lg : Spacing::xs, 0,
                                                         0);

    // One view per laid tile, made or reused by key, in laid order for the focus chain.
    QHash<QString, UsesTile*> views;
    QWidget* previous = nullptr;
    double maxV = 0;
    for (const Tile& t : m_layout.laid)
        maxV = std::max(maxV, t.v);
    for (const Tile& t : m_layout.laid) {
        // take() removes each reused view from m_views, so what is left after the loop has no tile
        // any more and is deleted.
        UsesTile* view = m_views.take(t.key);
        if (!view) {
            view = new UsesTile(t.key, m_area);
            connect(view, &UsesTile::entered, this, [this](const QString& key) { setHot(key); });
            connect(view, &UsesTile::left, this, [this](const QString& key) {
                // Another tile may have become hot before this one reports left, as when the
                // pointer is on B while A loses the focus. Only the hot tile may clear the state.
                if (m_hot == key)
                    setHot(std::nullopt);
            });
            connect(view, &UsesTile::tapped, this, [this](const QString& key) {
                setHot(m_hot == key ? std::nullopt : std::optional<QString>(key));
            });
            // A new tile starts from its own final box, so it appears in place instead of easing
            // in from elsewhere.
            m_fromBoxes.insert(t.key, boxOf(t));
        }
        const bool glowing = t.key == QLatin1String("summary") && m_hot == t.key && t.w >= 64 && t.h >= 64;
        view->present(t, maxV, m_measure, glowing);
        views.insert(t.key, view);
        if (previous)
            QWidget::setTabOrder(previous, view);
        previous = view;
    }
    for (UsesTile* gone : std::as_const(m_views))
        delete gone;
    m_views = views;
    runProgress(m_move, changeMs, animate && isVisible());
    placeTiles();
    applyHot(false);
}

void UsesMap::placeTiles() {
    const double t = progressOf(m_move);
    for (const Tile& tile : m_layout.laid) {
        UsesTile* view = m_views.value(tile.key);
        if (!view)
            continue;
        const QRectF to = boxOf(tile);
        // At the end the exact box is used; before that x moving from 0 to 100 stands at 25 when t
        // is 0.25.
        const QRectF box = t >= 1 ? to : lerp(m_fromBoxes.value(tile.key, to), to, t);
        view->setGeometry(pixelBox(box));
        // A child widget added to a parent already on screen stays hidden until it is shown.
        view->show();
    }
    placeCard();
}

void UsesMap::setHot(std::optional<QString> hot) {
    // Hover and focus can both report the same tile; the second report must not restart the fade.
    if (hot == m_hot)
        return;
    // The start values come from the old hot key, so they are gathered before m_hot changes. Going
    // from no hot tile to A, the others start at 1, pass 0.8 halfway and end at 0.6.
    m_fromDim.clear();
    for (const Tile& t : m_layout.laid)
        m_fromDim.insert(t.key, !m_hot || *m_hot == t.key ? 1.0 : 0.6);
    m_hot = std::move(hot);
    // The summaries tile gives its icon to the dot cloud while hot.
    double maxV = 0;
    for (const Tile& t : m_layout.laid)
        maxV = std::max(maxV, t.v);
    for (const Tile& t : m_layout.laid)
        if (UsesTile* view = m_views.value(t.key))
            view->present(t, maxV, m_measure,
                          t.key == QLatin1String("summary") && m_hot == t.key && t.w >= 64 && t.h >= 64);
    runFade(m_fade, isVisible());
    applyHot(false);
    placeCard();
}

void UsesMap::applyHot(bool) {
    const double t = progressOf(m_fade);
    for (const Tile& tile : m_layout.laid) {
        UsesTile* view = m_views.value(tile.key);
        if (!view)
            continue;
        const double target = !m_hot || *m_hot == tile.key ? 1.0 : 0.6;
        // A tile without a start value takes its target at once.
        const double from = m_fromDim.value(tile.key, target);
        view->setDim(from + (target - from) * t);
    }
}

void UsesMap::placeCard() {
    const Tile* hot = nullptr;
    for (const Tile& t : m_layout.laid)
        if (m_hot && t.key == *m_hot) {
            hot = &t;
            break;
        }
    // Also reached when the hot tile is no longer laid out; the card then goes rather than point
    // at nothing.
    if (!hot || !isVisible()) {
        if (m_card)
            m_card->hideCard();
        return;
    }
    // Made when first needed, once the map sits in its window, so it lands on the card layer.
    if (!m_card)
        m_card = new FloatingCard(m_area);
    QString detail;
    // A merged tile names the uses it stands for; a single use shows its requests and share.
    if (hot->of) {
        detail = hot->of->join(QStringLiteral(", "));
    } else {
        detail = requestsText(JSON::object({{QStringLiteral("calls"), hot->calls}}));
        // The share of all surfaces; no share when the total is not positive (negative surfaces).
        if (m_total > 0)
            detail += QStringLiteral(" · ") + percentText(hot->v / m_total);
    }
    ChartCard card;
    card.minWidth = 160;
    card.lines.append({hot->label, 11, QFont::Normal, Palette::textMuted, false, 0, {}, {}});
    card.lines.append({figureText(m_measure, hot->v), 18, QFont::DemiBold, Palette::text, true, 0, {}, {}});
    card.lines.append({detail, 11, QFont::Normal, Palette::textMuted, false, 0, {}, {}});
    const QSizeF size = card.size();
    const double width = m_area->width();
    // Keeps the card's centre 88 away from both sides: on a 600 wide map a tile centred at 50 gets
    // its card at 88, and one centred at 580 at 512. The box is the final one of the layout, so
    // the card does not travel with an easing tile.
    const double cx = std::min(width - 88, std::max(88.0, hot->x + hot->w / 2));
    m_card->showCard(card, QPointF(cx - size.width() / 2, hot->y + 4 - size.height()));
}

} // namespace nolvar::usage

#include "moc_UsesMap.cpp"
