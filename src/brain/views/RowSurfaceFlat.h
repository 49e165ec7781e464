#pragma once

#include <QAbstractButton>

namespace nolvar {

// A row-like button that lights a rounded surface (radius 10) under its label while the pointer is over
// it or it is pressed; no padding, no animation. The label's widgets let clicks through to the row.
class RowSurfaceFlat : public QAbstractButton {
    Q_OBJECT
public:
    // The row takes ownership of `label`.
    explicit RowSurfaceFlat(QWidget* label, QWidget* parent = nullptr);
    bool isLit() const { return m_hover || isDown(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_label;
    bool m_hover = false;
};

} // namespace nolvar
