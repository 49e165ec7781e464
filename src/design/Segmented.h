#pragma once

#include "design/Metrics.h"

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
class Segmented : public QWidget {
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void selectedChanged(int index);
    void valueChanged(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int segmentWidth(int index) const;

    QStringList m_labels;
    QStringList m_values;
    int m_selected;
};

} // namespace nolvar
