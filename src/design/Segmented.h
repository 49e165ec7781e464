#pragma once

#include "design/DrawnTabList.h"
#include "design/Metrics.h"
#include "design/Transition.h"

#include <QStringList>
#include <QWidget>

namespace nolvar {

// One segment of a picker over text values: the value it selects and the text it shows.
struct SegmentOption {
    QString value;
    QString text;
    friend bool operator==(const SegmentOption&, const SegmentOption&) = default;
};

// A segmented control: one segment per option, side by side on a subtle fill, the chosen one raised on the
// surface colour. A click on a segment chooses it; the choice is reported only when it changes. Texts wider
// than 160 points are cut. Made over values, a value that matches no option leaves every segment unchosen.
// A pressed segment dims; a choice the user makes eases the raised pill, the weight and the colour over to
// the new segment (at once with reduced motion). Assistive technologies see a page tab list, which its
// caller names after what it picks, with a page tab per segment, the chosen one selected.
class Segmented : public QWidget, public DrawnTabList {
    Q_OBJECT
public:
    Segmented(const QStringList& labels, int selected = 0, QWidget* parent = nullptr);
    Segmented(const QList<SegmentOption>& options, const QString& value, QWidget* parent = nullptr);

    static constexpr int height = 38;
    static constexpr int inset = Spacing::xs;
    static constexpr int maxTextWidth = 160;

    const QStringList& labels() const { return m_labels; }
    // -1 when no segment is chosen.
    int selected() const { return m_selected; }
    void setSelected(int index);
    // The chosen option's value (options made over values only); empty when none is chosen.
    QString value() const;
    void setValue(const QString& value);
    // A segment's rectangle in the widget.
    QRect segmentRect(int index) const;
    // How far the choice has moved from the segment chosen before to the chosen one, from 0 to 1.
    double choiceProgress() const { return m_move.value(); }
    // How opaque a segment is drawn: dimmed while pressed.
    double segmentOpacity(int index) const;
    // Chooses a segment as the user does: eased, and reported to assistive technologies.
    void choose(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    int tabCount() const override { return int(m_labels.size()); }
    QString tabLabel(int index) const override { return m_labels.value(index); }
    QRect tabRect(int index) const override { return segmentRect(index); }
    int chosenTab() const override { return m_selected; }
    void pressTab(int index) override { choose(index); }

signals:
    void selectedChanged(int index);
    void valueChanged(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int segmentWidth(int index) const;
    int segmentAt(const QPoint& point) const;
    // How chosen a segment looks while the choice moves, from 0 to 1.
    double chosenness(int index) const;

    QStringList m_labels;
    QStringList m_values;
    int m_selected;
    // The segment chosen before the last choice, where the pill comes from.
    int m_previous = -1;
    Transition m_move;
    int m_pressed = -1;
    Transition m_press;
};

} // namespace nolvar
