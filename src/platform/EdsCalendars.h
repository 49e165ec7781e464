#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace nolvar {

// The calendars of the desktop's calendar store (evolution-data-server, which GNOME Calendar, Evolution and
// the online accounts share), read through libecal and never written. Each enabled calendar source is one
// calendar; its events are followed through a live view of the store, so a change made elsewhere arrives
// here within moments. Works on the GLib main context of the thread that made it; when Qt's event loop is
// not GLib's, that context is pumped from a timer.
class EdsCalendars : public QObject {
    Q_OBJECT
public:
    struct Calendar {
        // "eds:" followed by the source's UID.
        QString id;
        QString title;
        // The colour the desktop shows the calendar in; invalid when it has none.
        QColor colour;
        friend bool operator==(const Calendar&, const Calendar&) = default;
    };

    explicit EdsCalendars(QObject* parent = nullptr);
    ~EdsCalendars() override;

    // False when this build was made without libecal.
    static bool built();
    static constexpr QLatin1StringView idPrefix{"eds:"};

    // Reaches the store in the background; a store that is absent or does not answer leaves this empty.
    void start();
    // True once the store's source registry answered.
    bool available() const;

    // The enabled calendars, in the registry's order.
    QList<Calendar> calendars() const;
    // One iCalendar text with every event of the calendar seen in the current window (masters with their
    // rules and their detached occurrences) and the zones they name; empty for an unknown id.
    QByteArray calendarText(const QString& id) const;

    // Events are followed when they touch [from, to], recurring ones whatever their dates; a new window
    // reopens the views.
    void setWindow(const QDateTime& from, const QDateTime& to);
    QDateTime windowStart() const;
    QDateTime windowEnd() const;

signals:
    void availableChanged();
    void calendarsChanged();
    // Events of some calendar were added, changed or removed.
    void eventsChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace nolvar
