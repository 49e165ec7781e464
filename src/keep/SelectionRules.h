#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace nolvar {

// A window the region picker can pick: its frame in global logical coordinates, its application's name
// and process, and the window itself (its X id). The picker's own process never appears.
struct PickableWindow {
    QRectF frame;
    QString app;
    qint32 pid = 0;
    quint32 window = 0;
    friend bool operator==(const PickableWindow&, const PickableWindow&) = default;
};

// What the picker gives: the chosen rectangle and the application that owns it, with the window it was
// picked in (pid and window 0 when no window holds it).
struct Picked {
    QRectF rect;
    QString app;
    qint32 pid = 0;
    quint32 window = 0;
    friend bool operator==(const Picked&, const Picked&) = default;
};

// The picker's decisions, without windows: what a drag draws, what a release picks, the size label.
struct SelectionRules {
    static constexpr double minSide = 12;
    static constexpr double minWindow = 40;

    // The dragged rectangle between two pointer positions, with non-negative sides.
    static QRectF dragged(QPointF start, QPointF now);
    // The front-most window whose frame holds the point.
    static std::optional<PickableWindow> windowAt(QPointF point, const QList<PickableWindow>& windows);
    // The pick at a release: a region of at least 12 × 12 with the window at its centre (or the app that
    // was in front, pid 0); anything smaller is a click, which picks the window under the pointer, or
    // nothing (the shade stays up).
    static std::optional<Picked> release(const std::optional<QRectF>& region, QPointF point,
                                         const QList<PickableWindow>& windows, const QString& frontApp);
    // "W × H", each side truncated to whole points.
    static QString sizeLabel(const QRectF& region);
    // The pill behind that label, for a label of `text` size under `region`: 6 points of room either side
    // and 3 above and below, right-aligned with the region, its top 4 points under the region's bottom.
    static QRectF sizePill(const QRectF& region, const QSizeF& text);
};

} // namespace nolvar
