#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace nolvar {

class TokenLabel;

// The "x" that takes a guest off: the icon at 12 points, faint, in a 20-point square. A Tab stop; Return or
// Space presses it.
class ChipRemoveButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChipRemoveButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// One person of the guest field: a capsule with the label and, when it can be taken off, its remove button
// ("Take <label> off").
class GuestChip : public QWidget {
    Q_OBJECT
public:
    GuestChip(const QString& label, bool removable, QWidget* parent = nullptr);

    QString label() const;
    // None for a chip that cannot be taken off.
    ChipRemoveButton* removeButton() const { return m_remove; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TokenLabel* m_label;
    ChipRemoveButton* m_remove = nullptr;
};

} // namespace nolvar
