#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QGridLayout;
class QKeyEvent;
class QStackedLayout;

namespace nolvar {

class IconButton;
class MButton;
class Transition;

// The calendar panel, 252 points wide: one month as six weeks from Monday, or the twelve months of a
// year, with arrows to move and a footer with "Today" and "Clear". It owns no value: it shows the value
// it is given and reports a choice through picked(). Days are day keys, compared as text.
// By keyboard the days are one Tab stop, the anchor's cell: Left and Right move it by a day, Up and Down
// by a week, Page Up and Page Down by a month, into the next month when it leaves this one; Return or Space
// picks it.
class MonthGrid : public QWidget {
    Q_OBJECT
public:
    MonthGrid(const QString& value, std::optional<QString> min, std::optional<QString> max, bool clearable,
              const QString& today, QWidget* parent = nullptr);

    // The 42 day keys of the month's grid (Monday first), or an empty list when the month is no date.
    static QStringList monthDays(int year, int month);
    // The key moved by whole months, its day cut to the length of the target month.
    static QString shiftMonths(const QString& key, int delta);
    static int daysInMonth(int year, int month);
    // The month's stand-alone British English name, full ("March") or short; empty outside 1 to 12.
    static QString monthName(int month, bool full);
    static bool outOfBounds(const QString& key, const std::optional<QString>& min,
                            const std::optional<QString>& max);
    // The days an arrow key moves a day: one sideways (mirrored right to left), a week up or down; 0 for
    // any other key or an arrow with a modifier.
    static int arrowDays(const QKeyEvent* event, bool rightToLeft);

    // The key that anchors the shown month, and the shown year and month.
    QString anchor() const;
    int shownYear() const;
    int shownMonth() const;
    bool showsMonths() const { return m_years; }
    QString focusKey() const { return m_focus; }
    QString today() const { return m_today; }
    // A grid left open past midnight learns the new day.
    void setToday(const QString& today);

    // What the header's controls, the cells and the footer do.
    void previous();
    void next();
    void toggleMonths();
    void chooseMonth(int month);
    void chooseDay(const QString& key);
    // Moves the anchor by days, held inside the bounds, and the keyboard's focus with it.
    void moveByDays(int days);
    // Gives the anchor's day cell the focus, from the keyboard (its ring shows if a key was last used).
    void focusAnchor();
    // The day cell of the anchor, the one Tab stop of the days.
    QAbstractButton* anchorCell() const;
    void chooseToday();
    void clear();

    // Widgets of the grid, for tests and the gallery.
    QAbstractButton* titleButton() const;
    IconButton* previousButton() const { return m_previous; }
    IconButton* nextButton() const { return m_next; }
    MButton* todayButton() const { return m_todayButton; }
    MButton* clearButton() const { return m_clearButton; }
    QList<QAbstractButton*> dayCells() const;
    QList<QAbstractButton*> monthCells() const;

signals:
    // A day or "Today" was chosen (its key), or "Clear" (the empty text).
    void picked(const QString& key);

private:
    class DayCell;
    class MonthCell;
    class Title;
    QString clamped(const QString& key) const;
    void refresh(bool animateBody = false);

    QString m_value;
    std::optional<QString> m_min;
    std::optional<QString> m_max;
    bool m_clearable;
    QString m_today;
    QString m_focus;
    bool m_years = false;

    Title* m_title;
    IconButton* m_previous;
    IconButton* m_next;
    QStackedLayout* m_bodies;
    QWidget* m_daysBody;
    QWidget* m_monthsBody;
    QList<DayCell*> m_dayCells;
    QList<MonthCell*> m_monthCells;
    MButton* m_todayButton;
    MButton* m_clearButton;
};

} // namespace nolvar
