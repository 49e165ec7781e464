#pragma once

#include "client/JSON.h"
#include "design/Palette.h"
#include "usage/FloatingCard.h"
#include "usage/model/Measure.h"

#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace nolvar::usage {

// The last 30 days in the chosen measure: one column per day, stacked by model on a tidy scale, with the
// value axis, the day labels and, for two or more models, a legend. Pointing at a day, clicking it or moving
// to it with the arrow keys opens its card. The bars grow in when first shown (over half a second, or the
// shorter 0.3 s with reduced motion) and ease to new heights when the data or the measure change.
class DaysChart : public QWidget {
    Q_OBJECT
public:
    explicit DaysChart(QWidget* parent = nullptr);
    ~DaysChart() override;

    static constexpr double plotTop = 8;
    static constexpr double plotHeight = 160;
    static constexpr double axisWidth = 40;
    static constexpr double axisGap = 12;

    void setData(JSONArray days, JSONArray models, Measure measure);
    std::optional<int> hot() const { return m_hot; }
    // The plot's width: the chart's width less the axis.
    double plotWidth() const;
    // "Usage by day, last 30 days: 15 Nov, 1,234; …".
    QString accessibilityText() const;
    // The rectangle of a day's column in the chart's coordinates.
    QRectF columnRect(int index) const;
    // The bars' grown share, 0.02 before the first showing and 1 once grown.
    double grown() const;
    // How long the first growth takes.
    int growMs() const { return m_grow.duration(); }
    FloatingCard* floatingCard() const { return m_card; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Segment {
        int day = 0;
        QString model;
        double bottom = 0; // above the plot's bottom edge
        double height = 0;
        Token color;
        bool top = false;
    };
    QList<Segment> layout() const;
    QList<Segment> shownSegments() const;
    void setHot(std::optional<int> hot);
    void placeCard();
    double legendHeight(double width) const;

    JSONArray m_days;
    JSONArray m_models;
    JSONArray m_shown;
    Measure m_measure = Measure::tokens;
    double m_top = 1;
    std::optional<int> m_hot;
    QList<Segment> m_from;
    QList<Segment> m_to;
    QVariantAnimation m_change;
    QVariantAnimation m_grow;
    bool m_grownOnce = false;
    QPointer<FloatingCard> m_card;
};

} // namespace nolvar::usage
