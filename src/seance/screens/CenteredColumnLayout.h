#pragma once

#include <QLayout>

namespace nolvar {

// Holds one widget, at most `maxWidth` wide, centred in the width offered; its height follows the widget's
// height for that width.
class CenteredColumnLayout : public QLayout {
    Q_OBJECT
public:
    explicit CenteredColumnLayout(int maxWidth, QWidget* parent = nullptr);
    ~CenteredColumnLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int columnWidth(int width) const;

    int m_maxWidth;
    QLayoutItem* m_item = nullptr;
};

} // namespace nolvar
