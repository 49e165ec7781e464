#pragma once

#include "brain/Memory.h"

#include <QHash>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

namespace nolvar {

// The mind map of an entry's analysis, laid out and painted as one widget (one element for assistive
// technologies): the centre in a filled box; even branches to its right and odd ones to its left, each with
// its leaves outside it; curved connectors in the series colours over the nodes. In a compact layout the
// map is an indented outline with elbow connectors.
class MindMapView : public QWidget {
    Q_OBJECT
public:
    explicit MindMapView(const MindMap& map, QWidget* parent = nullptr);

    // A node of the map: the centre (branch −1), a branch (leaf −1) or a leaf.
    struct Node {
        int branch = -1;
        int leaf = -1;
        friend bool operator==(const Node&, const Node&) = default;
    };
    // Every node's rectangle at `width`, in the widget's coordinates, and the height the map takes.
    struct Layout {
        QHash<quint64, QRectF> frames; // by key()
        double height = 0;
    };
    static quint64 key(Node node) {
        return (quint64(quint32(node.branch + 1)) << 32) | quint32(node.leaf + 1);
    }

    const MindMap& map() const { return m_map; }
    void setMap(const MindMap& map);
    Layout layoutAt(double width, bool compact) const;

    // The connector from a parent's rectangle to a child's: a horizontal S to a child at the side, an
    // elbow with a corner of up to 6 points to a child below.
    static QPainterPath connector(const QRectF& parent, const QRectF& child);
    // Which side a branch stands on in the normal layout: even numbers right, odd left.
    static bool onRight(int branch) { return branch % 2 == 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MindMap m_map;
};

} // namespace nolvar
