#pragma once

#include "client/JSON.h"
#include "usage/model/ChartGeometry.h"
#include "usage/model/Measure.h"

#include <QHash>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace nolvar::usage {

// The ring itself: coloured arcs per model around the total and the count of models. It sweeps in
// clockwise when first shown and eases its arcs to new fractions when the measure changes.
class RingFace : public QWidget {
    Q_OBJECT
public:
    explicit RingFace(QWidget* parent = nullptr);

    void present(const JSONArray& models, Measure measure, const QString& noun, bool animate);
    void setHot(const std::optional<QString>& hot);
    double drawn() const;
    // The arcs as drawn now (mid-change they lie between the old and the new).
    QList<RingSlice> shownSlices() const;
    const QList<RingSlice>& slices() const { return m_to; }

    QSize sizeHint() const override { return {192, 192}; }

signals:
    void hovered(const std::optional<QString>& model);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double opacityOf(const QString& model) const;

    QList<RingSlice> m_from;
    QList<RingSlice> m_to;
    QString m_total;
    QString m_count;
    std::optional<QString> m_hot;
    QHash<QString, double> m_fromOpacity;
    bool m_shown = false;
    QVariantAnimation m_sweep;
    QVariantAnimation m_change;
    QVariantAnimation m_fade;
    double m_ringLeft = 0;
};

// One legend row: swatch, name, requests (and tokens in and out with money), figure and share.
class RingLegendRow : public QWidget {
    Q_OBJECT
public:
    RingLegendRow(const JSON& model, QWidget* parent = nullptr);

    const QString& model() const { return m_model; }
    void present(const JSON& entry, Measure measure, double total, bool money);
    void setDim(double opacity);
    double dim() const { return m_dim; }
    QString figure() const { return m_figure; }
    QString share() const { return m_share; }
    QString subLine() const { return m_sub; }

    QSize sizeHint() const override;

signals:
    void hovered(const QString& model, bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_model;
    QString m_label;
    QString m_sub;
    QString m_figure;
    QString m_share;
    int m_slot = 0;
    double m_dim = 1;
};

// The split by model: the ring beside (or, compact, above) its legend. Pointing at an arc or a row, or
// focusing a row, picks that model out.
class ModelsRing : public QWidget {
    Q_OBJECT
public:
    explicit ModelsRing(QWidget* parent = nullptr);

    void setData(JSONArray models, Measure measure, bool money, const QString& noun, bool compact);
    std::optional<QString> hot() const { return m_hot; }
    RingFace* face() const { return m_face; }
    QList<RingLegendRow*> rows() const { return m_rows; }
    // "Sonnet, $12.30, 62%; …": the legend as one text.
    QString legendText() const;

private:
    void setHot(const std::optional<QString>& hot);
    void applyDim();

    RingFace* m_face;
    QWidget* m_ringBox;
    QBoxLayout* m_layout;
    QVBoxLayout* m_legend;
    QList<RingLegendRow*> m_rows;
    JSONArray m_models;
    Measure m_measure = Measure::tokens;
    std::optional<QString> m_hot;
    QHash<QString, double> m_fromDim;
    QVariantAnimation m_fade;
};

} // namespace nolvar::usage
