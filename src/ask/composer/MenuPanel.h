#pragma once

#include "ask/composer/ComposerMenu.h"

#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QAccessibleInterface;

namespace nolvar {

// The floating menu of the composer: its subject or scope rows on a raised surface, laid over the window
// above the box. It never takes the keyboard focus, so the field keeps it; the pointer moves the highlight
// and a click picks. Readers find it as a list of its rows, the highlighted one selected; a highlight the
// arrows move is focused for them, as a list that takes its keys from a field does, while rows that typing
// changes leave them at the caret.
class MenuPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    static constexpr int maxHeight = 288;

    MenuPanel(ComposerMenu& menu, QWidget* window);
    ~MenuPanel() override;

    // Rebuilds the rows from the menu; placed with its bottom edge `bottomGap` above `anchorTop` (in the
    // window's coordinates), spanning `left` to `right`.
    void place(int left, int right, int anchorTop);
    void refresh();
    // Hides the panel; its last picture fades out where it stood (at once with reduced motion).
    void dismiss();
    int rowCount() const;
    // The frame of a row in the panel's coordinates.
    QRect rowRect(int index) const;
    const QList<MenuRow>& rows() const { return m_rows; }
    int lit() const { return m_lit; }
    // Picks a row as a click does.
    void pick(int index);
    // The accessible item of a row, made once per row while the rows stay.
    QAccessibleInterface* rowInterface(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int rowAt(const QPoint& point) const;
    // Forgets the rows' accessible items.
    void forgetRows();

    ComposerMenu& m_menu;
    QList<MenuRow> m_rows;
    int m_lit = 0;
    QList<QWidget*> m_leads;
    QVariantAnimation m_fade;
    int m_left = 0;
    int m_right = 0;
    int m_anchorTop = 0;
    QHash<int, unsigned> m_rowIds;
    // The field that had the keys as the list opened.
    QPointer<QWidget> m_keysAt;
};

} // namespace nolvar
