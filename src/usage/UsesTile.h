#pragma once

#include "usage/TileConstellation.h"
#include "usage/model/Measure.h"
#include "usage/model/TileLayout.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace nolvar::usage {

// One drawn surface of the map of uses: a rounded tile shaded by its value, with its icon and, when roomy,
// its label and figure. Its widget covers the whole box (gaps included), so hover and clicks land on it; it
// takes the keyboard focus, and focusing it opens its card like hovering does.
class UsesTile : public QWidget {
    Q_OBJECT
public:
    explicit UsesTile(const QString& key, QWidget* parent = nullptr);

    const QString& key() const { return m_key; }
    const Tile& tile() const { return m_tile; }
    // The tile with its box, the largest drawn value, the measure and whether it glows.
    void present(const Tile& tile, double maxV, Measure measure, bool glowing);
    // 1, or 0.6 while another tile is hot.
    void setDim(double opacity);
    double dim() const { return m_dim; }
    double shade() const { return m_shade; }
    TileConstellation* constellation() const { return m_constellation; }

signals:
    void entered(const QString& key);
    void left(const QString& key);
    void tapped(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_key;
    Tile m_tile;
    Measure m_measure = Measure::tokens;
    double m_shade = 100;
    double m_dim = 1;
    bool m_glowing = false;
    QPointer<TileConstellation> m_constellation;
};

} // namespace nolvar::usage
