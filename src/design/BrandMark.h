#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>

namespace nolvar {

// The brand mark as one outline in a 100 × 100 box (origin top left): an outer shape and a rounded square
// hole, symmetric about (50, 50). Fill it with the even-odd rule (the path carries that rule).
const QPainterPath& brandMarkPath();

// The mark in white on a rounded square of `square`, with a light rim that keeps the square's edge visible
// on a dark panel: the app's icon and tray icon on the dark square.
QImage markOnSquare(int side, const QColor& square);
inline constexpr QRgb appIconSquare = 0x1c1c22;

// The mark as a picture, fitted into a square of `size` points, in the brand's own colour.
class Mark : public QWidget {
    Q_OBJECT
public:
    explicit Mark(int size, bool small = false, QWidget* parent = nullptr);

    bool isSmall() const { return m_small; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    bool m_small;
};

} // namespace nolvar
