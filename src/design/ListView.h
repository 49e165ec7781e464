#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QAccessibleInterface;
class QModelIndex;
class QPainter;
class QPainterPath;
class QScrollBar;

namespace nolvar {

// What a row of a painted list shows of the pointer and the keyboard.
struct ListItemState {
    bool hover = false;
    bool pressed = false;
    // The row the keyboard is on.
    bool current = false;
    // The keyboard focus ring is drawn around it: the list took the focus from the keyboard, or a key moved
    // it.
    bool ring = false;
};

// The look of a painted list: where each row lies at a width and how one is drawn. A row whose model flags
// lack Qt::ItemIsEnabled (a section header) takes no hover, press, keyboard or activation.
class ListDelegate {
public:
    virtual ~ListDelegate() = default;
    // One rectangle per model row, in content coordinates. Rows go top to bottom: a row's top is never above
    // the one before it (the cards of one line of a grid share their top).
    virtual QList<QRectF> layOut(const QAbstractItemModel& model, int width) const = 0;
    virtual void paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                       const ListItemState& state, const QWidget* on) const = 0;
    // The keyboard focus ring around a row.
    virtual QPainterPath ring(const QModelIndex& index, const QRectF& rect) const;
};

// One list of painted rows for every list of the app: a model gives the rows and their text, a delegate lays
// them out and draws them, and the view gives hover, press, the keyboard (arrows by the rows' geometry, so a
// grid moves by lines, Home/End, Page Up/Down, Return, Enter and Space to activate), a focus ring only when
// the keyboard brought the focus, and an accessible list whose items are the rows, named by their text.
// A paint draws only the rows in the exposed part (a binary search over their tops); there are no widgets per
// row. It either scrolls itself or is as tall as its rows inside a page's scroll area, which it scrolls to
// keep the keyboard's row in view. A list with no row to go to is no Tab stop until rows come.
class ListView : public QWidget {
    Q_OBJECT
public:
    // A control drawn inside a row (a tick, an options button): assistive technologies see it as a button of
    // its own, in the row's item, and pressing it there does what a click on it does.
    struct RowControl {
        QString name;
        QRect rect; // in the view's coordinates
        std::function<void()> press;
        bool enabled = true;
        // A tick: its press sets the other state, which a reader hears as checked or not.
        bool checkable = false;
        bool checked = false;
    };

    enum class Sizing { scrolls, fitsRows };
    explicit ListView(Sizing sizing, QWidget* parent = nullptr);
    ~ListView() override;

    // Neither is owned; the model's changes lay the rows out again.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_model; }
    void setDelegate(const ListDelegate* delegate);
    const ListDelegate* delegate() const { return m_delegate; }

    // Lays the rows out again: the model's signals do it; a delegate whose sizes changed calls it.
    void relayout();
    int rowCount() const { return int(m_rects.size()); }
    bool isEnabledRow(int row) const;
    double contentHeight() const { return m_height; }
    // A row's rectangle in the view's coordinates (scrolled); empty when there is none.
    QRectF itemRect(int row) const;
    // The row under a point of the view; -1 when none.
    int rowAt(const QPointF& point) const;
    int hoveredRow() const { return m_hover; }
    int pressedRow() const { return m_pressed; }
    // The row the keyboard is on; -1 when none.
    int currentRow() const { return m_current; }
    // Whether assistive technologies read a row as selected: by default the keyboard's row.
    virtual bool isSelectedRow(int row) const { return row >= 0 && row == m_current; }
    // Moves the keyboard's row (a disabled row or -1 clears it) and scrolls it into view when asked.
    void setCurrentRow(int row, bool reveal = true);
    bool ringShown() const;
    // How many rows the last paint drew.
    int paintedRows() const { return m_painted; }
    void updateRow(int row);
    // A list that scrolls itself: its scroll bar (hidden unless `showsScrollBar`) and scrolling a row into
    // view, or to the middle.
    QScrollBar* verticalScrollBar() const { return m_bar; }
    void setShowsScrollBar(bool shows);
    void scrollToRow(int row, bool centre = false);
    // The widget the rows are drawn on: the view itself.
    QWidget* viewport() { return this; }
    // Room below the last row.
    void setTrailingSpace(int space) { m_trailing = space; }
    // The pointer shape over an enabled row.
    void setRowCursor(Qt::CursorShape shape) { m_rowCursor = shape; }
    // Activates a row as a click or Return would.
    void activateRow(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QAccessibleInterface* rowInterface(int row);
    // The keyboard stays in `field` (a search field over the list), whose arrows move the current row:
    // while the field has the focus, a move by its arrows is told as a focus on the row and a change of the
    // list's active descendant. A row made current as typing changes the rows is told as the list's
    // selection only: a reader stays at the caret, and is brought back there by a key typed after the
    // arrows.
    void setKeysFrom(QWidget* field);
    // The list or the field it takes its keys from has the focus.
    bool hasKeys() const;
    // The controls drawn in a row, in reading order; none by default.
    virtual QList<RowControl> rowControls(int row) const;

signals:
    // A click released on the row it pressed, or Return, Enter or Space on the keyboard's row. A double click
    // is one click: its second press activates nothing.
    void activated(int row);
    void currentRowChanged(int row);
    void hoveredRowChanged(int row);

protected:
    // A click released on the row it pressed, at a point of the view; the default activates the row.
    virtual void clickRow(int row, const QPointF& at);
    // The context menu of a row (right click or the menu key), at a point of the view.
    virtual void openRowMenu(int row, const QPoint& at);
    // Delete on the keyboard's row: what its menu's Delete does. False when the row has none.
    virtual bool deleteRow(int row);
    // Tells assistive technologies that a row's selected state may have changed.
    void tellSelection(int row);
    // The width the rows are laid out at.
    int layoutWidth() const;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHover(int row);
    int offset() const;
    void updateBar();
    void reveal(int row);
    int step(int from, int key) const;
    int firstEnabled(int from, int direction) const;
    // After the rows changed under the keyboard's row.
    void keepKeyboardRow();
    int nearestEnabledTo(double y) const;
    double pageHeight() const;
    // Forgets the rows' accessible items; `keepTold` keeps the one a reader was last told has the keys.
    void forgetRowInterfaces(bool keepTold = false);
    // Whether the row a reader was last told has the keys is still the keyboard's row, unchanged.
    bool toldRowStands() const;
    // Tells assistive technologies that the keyboard is on a row: focused while the list has the keys.
    void tellRow(int row);
    // A reader taken to a row while the field keeps the keys goes back to the field.
    void readerToField();
    // Once what changes the rows is done, tells a reader which row has the keys if it was told another.
    void tellKeysLater();
    // An arrow pressed in the field that keeps the list's keys takes a reader to the keyboard's row, also
    // when the row did not move (a list of one, or the end of a list that does not wrap).
    void tellArrowedRow();
    // An empty list is no stop: Tab passes it by, and keys it still has once the rows have settled empty
    // land in its place.
    void updateStop();

    Sizing m_sizing;
    QPointer<QAbstractItemModel> m_model;
    const ListDelegate* m_delegate = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    QScrollBar* m_bar = nullptr;
    bool m_showsBar = false;
    QList<QRectF> m_rects;
    // The lowest bottom of the rows up to each one: rises, so the first row in an area is a binary search.
    QList<double> m_reach;
    double m_height = 0;
    int m_trailing = 0;
    int m_laidWidth = -1;
    int m_hover = -1;
    int m_pressed = -1;
    // The press under way is the second of a double click: the first click acted for both.
    bool m_secondPress = false;
    int m_current = -1;
    // The keyboard's row of a list emptied while it had the keys, found again once rows come back.
    int m_lostRow = -1;
    bool m_keyboard = false;
    int m_painted = 0;
    std::optional<Qt::CursorShape> m_rowCursor;
    QHash<int, unsigned> m_rowInterfaces;
    QPointer<QWidget> m_keysFrom;
    // The last key the field took moved the current row (an arrow), rather than typed.
    bool m_keysMoveRow = false;
    // A reader was taken to a row while the field kept the keys, and is there still.
    bool m_readerOnRow = false;
    // The row item a reader was last told has the focus (0 when none, or when another object took it since),
    // its row and its words then.
    unsigned m_toldId = 0;
    int m_toldRow = -1;
    QString m_toldWords;
    bool m_tellingLater = false;
    // The owner's focus policy, kept while the list is empty and takes no keys.
    Qt::FocusPolicy m_stopPolicy = Qt::StrongFocus;
    bool m_noStop = false;
    bool m_lettingGo = false;
};

} // namespace nolvar
