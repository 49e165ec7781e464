#pragma once

#include <QStringList>
#include <QWidget>

namespace nolvar {

// A segmented control: one segment per option, side by side on a subtle fill, the chosen one raised on the
// surface colour. A click on a segment chooses it; the choice is reported only when it changes.
class Segmented : public QWidget {
    Q_OBJECT
public:
    Segmented(const QStringList& labels, int selected = 0, QWidget* parent = nullptr);

    static constexpr int height = 32;
    static constexpr int inset = 3;

    const QStringList& labels() const { return m_labels; }
    int selected() const { return m_selected; }
    void setSelected(int index);
    // A segment's rectangle in the widget.
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void selectedChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int segmentWidth(int index) const;

    QStringList m_labels;
    int m_selected;
};

} // namespace nolvar
