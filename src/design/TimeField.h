#pragma once

#include "design/FieldBox.h"

#include <QList>
#include <QPointer>

#include <optional>

class QLineEdit;

namespace nolvar {

class IconButton;
class Popover;

// One row of the time list: what picking it stores, what it shows, and a note at the right (a duration).
struct TimeOption {
    QString value;
    QString label;
    QString note;

    friend bool operator==(const TimeOption&, const TimeOption&) = default;
};

// The form field for a clock time ("%02d:%02d", or the empty text for none when `empty` is set): typed and
// read leniently on Return or when the field loses focus, or picked from a list of quarter hours. The list
// opens from its clock button with the keys on the nearest row: Up and Down, Page Up and Down, Home and
// End move, Return or Space picks, Escape closes, and the keys go back to the field.
class TimeField : public FieldBox {
    Q_OBJECT
    // What the user picks or types: a form's dialog counts it as a change.
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    TimeField(const QString& value, std::optional<QString> from = std::nullopt,
              std::optional<QString> empty = std::nullopt, const QString& label = {},
              QWidget* parent = nullptr);
    ~TimeField() override;

    struct Commit {
        QString draft;
        QString value;
        friend bool operator==(const Commit&, const Commit&) = default;
    };
    // What committing `draft` does to the draft and the value.
    static Commit commitDraft(const QString& draft, const QString& value, const std::optional<QString>& from,
                              const std::optional<QString>& empty);
    // The rows of the list.
    static QList<TimeOption> timeOptions(const std::optional<QString>& from,
                                         const std::optional<QString>& empty);
    // The value of the row to scroll to: nearest to the value, else to `from`, else to the current hour on
    // the hour (`currentHour`, 0 to 23).
    static std::optional<QString> nearestTime(const QList<TimeOption>& options, const QString& value,
                                              const std::optional<QString>& from, int currentHour);

    QString value() const { return m_value; }
    void setValue(const QString& value);
    void setFrom(std::optional<QString> from);
    void setEmpty(std::optional<QString> empty);
    QString draft() const;
    QLineEdit* editor() const { return m_edit; }
    IconButton* clockButton() const { return m_clock; }
    bool isOpen() const;
    Popover* popover() const { return m_popover; }

    // Opens the list of times, scrolled to the nearest row.
    void openList();
    // Picks a row of the list.
    void pick(const QString& value);

signals:
    void valueChanged(const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commit();
    // Every change of the value passes here.
    void store(const QString& value);
    void tellValue();
    void syncLook();
    void giveKeysBack();

    QString m_value;
    std::optional<QString> m_from;
    std::optional<QString> m_empty;
    QString m_label;
    QLineEdit* m_edit;
    IconButton* m_clock;
    QPointer<Popover> m_popover;
    // The clock, when the keys opened the list from it: they go back to it once the list closes.
    QPointer<QWidget> m_keysBack;
};

} // namespace nolvar
