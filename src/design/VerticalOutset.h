#pragma once

#include <QPointer>
#include <QWidget>

namespace nolvar {

// Holds one widget that reaches `outset` points beyond it at the top and at the bottom: the content is laid
// out that much taller and placed that much higher, and the holder asks for the content's height less
// both. A stack of rows whose padding should reach into its part's margin stands in one (Qt reads a
// negative layout margin as the style's own).
class VerticalOutset : public QWidget {
    Q_OBJECT
public:
    VerticalOutset(QWidget* content, int outset, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    int outset() const { return m_outset; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_content;
    int m_outset;
};

} // namespace nolvar
