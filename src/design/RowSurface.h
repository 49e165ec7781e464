#pragma once

#include <QAbstractButton>

namespace nolvar {

// A pressable row on a soft surface (radius 14): a small number badge and one line of text. Hover and
// press deepen the fill. Used for quick replies and numbered pickers.
class RowSurface : public QAbstractButton {
    Q_OBJECT
public:
    RowSurface(const QString& badge, const QString& text, QWidget* parent = nullptr);

    QString badge() const { return m_badge; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_badge;
};

} // namespace nolvar
