#pragma once

#include "brain/AnalysisText.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace nolvar {

// A chain of at least three steps in an analysis, painted as one widget (one element, read as "Plan: a,
// then b, …"): the label, then step cards joined by arrows that wrap like words, or stand one under the
// other with downward arrows in a compact layout. Its text is copied from its context menu.
class FlowView : public QWidget {
    Q_OBJECT
public:
    explicit FlowView(const analysis::Flow& flow, QWidget* parent = nullptr);

    const analysis::Flow& flow() const { return m_flow; }

    // The frames of the label (empty when none), of each card and of each arrow at `width`.
    struct Layout {
        QRectF label;
        QList<QRectF> cards;
        QList<QRectF> arrows;
        double height = 0;
    };
    Layout layoutAt(double width, bool compact) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QSizeF cardSize(const analysis::Step& step, double maxWidth) const;
    analysis::Flow m_flow;
};

// A link from one thing to another in an analysis, painted as one widget (read as "A to B: what"): two
// chips joined by an arrow, the caption under them.
class LinkLine : public QWidget {
    Q_OBJECT
public:
    explicit LinkLine(const analysis::Link& link, QWidget* parent = nullptr);

    const analysis::Link& link() const { return m_link; }

    struct Layout {
        QRectF from, arrow, to, caption;
        double height = 0;
    };
    Layout layoutAt(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    analysis::Link m_link;
};

} // namespace nolvar
