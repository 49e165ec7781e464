#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

namespace nolvar {

class MonthGrid;
class Popover;

// Makes any label a button that opens a MonthGrid in a popover below it and writes the picked day key
// (or the empty text for "Clear") into its value; every choice closes the popover. Return or Space opens
// it with the focus on the grid's day; after a choice or Escape the focus is back on the picker, its ring
// shown when the keyboard was used. Closed, the arrows change the day: Left and Right by a day, Up and Down
// by a week. A screen reader reads the chosen day in words as its value, and is told when it changes.
class DayPicker : public QAbstractButton {
    Q_OBJECT
    // What the user picks: a form's dialog counts a pick as a change.
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    DayPicker(QWidget* label, const QString& value = {}, std::optional<QString> min = std::nullopt,
              std::optional<QString> max = std::nullopt, bool clearable = false, QWidget* parent = nullptr);
    ~DayPicker() override;

    QString value() const { return m_value; }
    void setValue(const QString& value);
    bool isOpen() const;
    // The grid while the popover is open.
    MonthGrid* grid() const;
    Popover* popover() const { return m_popover; }
    // Today's day key; by default that of the current moment in the system's time zone (Today).
    void setTodayProvider(std::function<QString()> today);
    QString today() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void open();
    // The chosen day in words ("Tomorrow", "Friday 20 March"), empty when none.
    QString spokenValue() const;

signals:
    void valueChanged(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    virtual void valueDidChange() {}

private:
    void takeBackFocus();
    // Tells assistive technologies the spoken day changed.
    void tellValue();

    QWidget* m_label;
    QString m_value;
    std::optional<QString> m_min;
    std::optional<QString> m_max;
    bool m_clearable;
    std::function<QString()> m_today;
    QPointer<Popover> m_popover;
};

// The form field for a day: a DayPicker whose label looks like a text field, showing the chosen day in
// words (or the placeholder, faint) and a calendar icon. Days are only ever picked, never typed.
class DateField : public DayPicker {
    Q_OBJECT
public:
    DateField(const QString& value, const QString& placeholder, std::optional<QString> min = std::nullopt,
              std::optional<QString> max = std::nullopt, bool clearable = false, QWidget* parent = nullptr);

    // The text the field shows.
    QString shownText() const;

protected:
    void valueDidChange() override;

private:
    class Face;
    DateField(Face* face, const QString& value, const QString& placeholder, std::optional<QString> min,
              std::optional<QString> max, bool clearable, QWidget* parent);
    Face* m_face;
    QString m_placeholder;
};

} // namespace nolvar
