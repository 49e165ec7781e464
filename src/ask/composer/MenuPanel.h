#pragma once

#include "ask/composer/ComposerMenu.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace nolvar {

// The floating menu of the composer: its subject or scope rows on a raised surface, laid over the window
// above the box. It never takes the keyboard focus, so the field keeps it; the pointer moves the highlight
// and a click picks.
class MenuPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    static constexpr int maxHeight = 288;

    MenuPanel(ComposerMenu& menu, QWidget* window);

    // Rebuilds the rows from the menu; placed with its bottom edge `bottomGap` above `anchorTop` (in the
    // window's coordinates), spanning `left` to `right`.
    void place(int left, int right, int anchorTop);
    void refresh();
    // Hides the panel; its last picture fades out where it stood (at once with reduced motion).
    void dismiss();
    int rowCount() const;
    // The frame of a row in the panel's coordinates.
    QRect rowRect(int index) const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int rowAt(const QPoint& point) const;

    ComposerMenu& m_menu;
    QList<MenuRow> m_rows;
    int m_lit = 0;
    QList<QWidget*> m_leads;
    QVariantAnimation m_fade;
    int m_left = 0;
    int m_right = 0;
    int m_anchorTop = 0;
};

} // namespace nolvar
