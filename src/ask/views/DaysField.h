#pragma once

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace nolvar {

class PressStyle;

// The editor of a set of weekdays: seven round chips, Monday first, that toggle their day. The value is
// the days as numbers (0 = Sunday ... 6 = Saturday) in ascending order joined by "," without spaces.
// A value from elsewhere is kept as it stands until a chip is pressed; then pieces that are not numbers
// are dropped, duplicates collapse and numbers without a chip are kept.
class DaysField : public QWidget {
    Q_OBJECT
public:
    DaysField(const QString& value, const QString& lang, QWidget* parent = nullptr);

    QString value() const { return m_value; }
    void setValue(const QString& value);
    // The chip of day 0 to 6; null for any other number.
    QAbstractButton* chip(int day) const;

    // The selected day numbers of `value`, ascending, each once.
    static QList<qint64> chips(const QString& value);
    // What pressing the chip of `day` writes.
    static QString toggled(const QString& value, int day);
    // Chip letters and full names by day number, in French for "fr" and in English otherwise.
    static const QStringList& letters(const QString& lang);
    static const QStringList& dayNames(const QString& lang);

signals:
    void valueChanged(const QString& value);

private:
    void sync();

    QString m_value;
    QList<QAbstractButton*> m_chips; // indexed by day number
};

} // namespace nolvar
