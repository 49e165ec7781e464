#pragma once

#include "design/DrawnTabList.h"
#include "design/ListRows.h"
#include "design/ListView.h"
#include "shell/SearchPalette.h"

#include <QAbstractScrollArea>

namespace nolvar {

// The palette's list: 44-point rows, at most 420 points high, the highlighted row filled, the query's words
// in semibold. Only the rows in view are drawn. The keyboard stays in the search field, which moves the
// highlighted row; a screen reader follows it.
class PaletteList : public ListView {
    Q_OBJECT
public:
    explicit PaletteList(QWidget* parent = nullptr);

    static constexpr int rowHeight = 44;
    static constexpr int padding = 8;
    static constexpr int maxHeight = 420;

    void setRows(QList<SearchPalette::Item> items, const QStringList& words, const QString& emptyText);
    void setLit(int lit, bool scroll);
    const QList<SearchPalette::Item>& rows() const { return m_items; }
    const QString& emptyText() const { return m_empty; }
    // A row's rectangle in the view's coordinates.
    QRect rowRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void hovered(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look : ListDelegate {
        const PaletteList* list = nullptr;
        QList<QRectF> layOut(const QAbstractItemModel& model, int width) const override;
        void paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                   const ListItemState& state, const QWidget* on) const override;
    };

    QList<SearchPalette::Item> m_items;
    QStringList m_words;
    QString m_empty;
    ListRows m_rows;
    Look m_look;
};

// The palette's six tabs as capsules; the selected one filled. One Tab stop: Left and Right (Home, End) pick
// the scope beside.
class PaletteTabs : public QWidget, public DrawnTabList {
    Q_OBJECT
public:
    explicit PaletteTabs(QWidget* parent = nullptr);

    void setSelected(const QString& key);
    const QString& selected() const { return m_selected; }
    int selectedIndex() const;
    QRect tabRect(int index) const override;

    int tabCount() const override;
    QString tabLabel(int index) const override;
    int chosenTab() const override { return selectedIndex(); }
    void pressTab(int index) override;

    QSize sizeHint() const override;

signals:
    void picked(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QString m_selected = QStringLiteral("all");
};

} // namespace nolvar
