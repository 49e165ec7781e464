#pragma once

#include <QWidget>

#include <functional>

namespace nolvar {

class DayPicker;
class TokenLabel;

// The day an entry happened, read as "today", "yesterday" or "on" and the day, picked from a month grid
// that ends today.
class DayBlank : public QWidget {
    Q_OBJECT
public:
    explicit DayBlank(const QString& day, QWidget* parent = nullptr);

    QString day() const;
    void setDay(const QString& day);
    // Today's key; the current day by default.
    void setTodayProvider(std::function<QString()> today);
    bool showsOn() const;
    QString wording() const;
    DayPicker* picker() const { return m_picker; }

    // The label of a day against today: "today", "yesterday", else dayLabel's wording.
    static QString wordingOf(const QString& day, const QString& today);

signals:
    void dayChanged(const QString& day);

private:
    void refresh();

    TokenLabel* m_on;
    TokenLabel* m_label;
    DayPicker* m_picker;
};

} // namespace nolvar
