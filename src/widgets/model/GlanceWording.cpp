/*
 * Turns days, times and progress figures into the short texts the widgets show, and makes the
 * sample data for previews. Each day text is read by parseDay and compared with the local day of
 * the instant passed in. No function here reads the clock or keeps state, so a text can be worded
 * for a future moment as well as for now. The sample days are offsets from that same instant,
 * written in the form parseDay reads.
 */
#include "widgets/model/GlanceWording.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace nolvar {

// A piece that is no integer is left out and the count of three then decides: "2024-3-7T10:00" is
// cut to "2024-3-7T1", whose last piece fails, so it gives none.
std::optional<QDate> parseDay(const QString& text) {
    const QStringList pieces = text.left(10).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    QList<int> numbers;
    for (const QString& piece : pieces) {
        bool ok = false;
        const int number = piece.toInt(&ok, 10);
        if (ok)
            numbers.append(number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    // Three integers can still name no day, as 2024-02-30 does; isValid refuses those.
    const QDate day(numbers[0], numbers[1], numbers[2]);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

QDate localDay(const QDateTime& instant) {
    return instant.toLocalTime().date();
}

QString dueText(const QString& due, const QDateTime& now) {
    const std::optional<QDate> day = parseDay(due);
    if (!day)
        return {};
    const QDate today = localDay(now);
    // On Sunday the 10th, the 9th reads "Late", the 11th "Tomorrow", and the 12th goes on to the
    // weekday form, "Tue 12" in English.
    if (*day < today)
        return QStringLiteral("Late");
    if (*day == today)
        return QStringLiteral("Today");
    if (*day == today.addDays(1))
        return QStringLiteral("Tomorrow");
    return QLocale().toString(*day, QStringLiteral("ddd d"));
}

bool isLate(const QString& due, const QDateTime& now) {
    const std::optional<QDate> day = parseDay(due);
    return day && *day < localDay(now);
}

QString entryDayText(const QString& day, const QDateTime& now) {
    const std::optional<QDate> parsed = parseDay(day);
    if (!parsed)
        return {};
    const QDate today = localDay(now);
    if (*parsed == today)
        return QStringLiteral("Today");
    if (*parsed == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // The locale's own order of month and day, from its short date form.
    const QLocale locale;
    // "M/d/yy" has M at 0 and d at 2, so the month leads; "dd/MM/yyyy" has them at 3 and 0, so the
    // day does. A form lacking either letter gives -1 and puts the day first.
    const QString shortForm = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = shortForm.indexOf(QLatin1Char('M'));
    const qsizetype dayAt = shortForm.indexOf(QLatin1Char('d'));
    const bool monthFirst = month >= 0 && dayAt >= 0 && month < dayAt;
    return locale.toString(*parsed, monthFirst ? QStringLiteral("MMM d") : QStringLiteral("d MMM"));
}

QString sampleDayKey(qint64 days, const QDateTime& now) {
    return localDay(now).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
}

Glance sampleGlance(const QDateTime& now) {
    Glance glance;
    // The due days run through each wording of dueText: late, today, tomorrow, a weekday and, with
    // no day, an empty text.
    glance.tasks = {
        {QStringLiteral("s1"), QStringLiteral("Send the Acme pitch deck"), sampleDayKey(-2, now), {}},
        {QStringLiteral("s2"),
         QStringLiteral("Book the casting room for Thursday"),
         sampleDayKey(0, now),
         {}},
        {QStringLiteral("s3"),
         QStringLiteral("Call the editor about the new ending"),
         sampleDayKey(1, now),
         {}},
        {QStringLiteral("s4"), QStringLiteral("Choose the music"), sampleDayKey(4, now), {}},
        {QStringLiteral("s5"), QStringLiteral("Thank Orlaine"), {}, {}},
    };
    GlanceEntry pitch;
    pitch.id = QStringLiteral("s1");
    pitch.title = QStringLiteral("Acme pitch");
    pitch.kind = QStringLiteral("seance");
    pitch.day = sampleDayKey(0, now);
    pitch.state = QStringLiteral("pending");
    pitch.progressDone = 1;
    pitch.progressTotal = 3;
    // One step of three done and ten seconds of creep: summaryPercent at now gives (1 + 0.333) /
    // 3, shown as 44.
    pitch.progressAt = now.addSecs(-10);
    GlanceEntry casting;
    casting.id = QStringLiteral("s2");
    casting.title = QStringLiteral("Casting review");
    casting.kind = QStringLiteral("seance");
    casting.day = sampleDayKey(-1, now);
    casting.summary =
        QStringLiteral("Three names kept for the lead, a second call on Monday, and the budget holds.");
    casting.progressTotal = 1;
    GlanceEntry poster;
    poster.id = QStringLiteral("s3");
    poster.title = QStringLiteral("Ideas for the poster");
    poster.kind = QStringLiteral("note");
    poster.day = sampleDayKey(-3, now);
    poster.summary = QStringLiteral("A single face, the title in the brand's serif, no tagline.");
    poster.progressTotal = 1;
    glance.entries = {pitch, casting, poster};
    glance.chats = {
        {QStringLiteral("s1"), QStringLiteral("Casting for the Acme spot")},
        {QStringLiteral("s2"), QStringLiteral("This week's shoots")},
        {QStringLiteral("s3"), QStringLiteral("Budget questions")},
    };
    return glance;
}

UpcomingMeeting sampleMeeting(const QDateTime& now) {
    return {QStringLiteral("sample"), QString(), QStringLiteral("Weekly sync"), now.addSecs(720),
            now.addSecs(4320)};
}

int summaryPercent(const GlanceEntry& entry, const QDateTime& date) {
    const double elapsed = entry.progressAt ? double(entry.progressAt->msecsTo(date)) / 1000.0 : 0.0;
    // A total below 2 counts as one step, which also keeps the division below from meeting zero.
    const double total = entry.progressTotal < 2 ? 1.0 : double(entry.progressTotal);
    const double done = std::min(double(entry.progressDone), total);
    const double creep = elapsed >= 0 ? std::min(elapsed / 30.0, 0.9) : 0.0;
    // Two steps of four, 15 s after the report: (2 + 0.5) / 4 = 0.625, which rounds to 63.
    double fraction = (done + creep) / total;
    // A negative count or an unreadable figure never becomes an integer out of range.
    if (!std::isfinite(fraction) || fraction < 0)
        fraction = 0;
    fraction = std::min(fraction, 0.99);
    return int(std::lround(fraction * 100.0));
}

QString startingSoonText() {
    return QStringLiteral("Starting now");
}

bool isUnderWay(const UpcomingMeeting& meeting, const QDateTime& date) {
    return meeting.start <= date && meeting.end > date;
}

QString shortTimeText(const QDateTime& instant) {
    return QLocale().toString(instant.toLocalTime().time(), QLocale::ShortFormat);
}

QString meetingTimeText(const UpcomingMeeting& meeting, const QDateTime& date) {
    if (isUnderWay(meeting, date))
        return QStringLiteral("Now, until ") + shortTimeText(meeting.end);
    // Whole minutes, rounded up, in integers: an instant far away gives a large count, never an overflow.
    const qint64 ms = date.msecsTo(meeting.start);
    // 60,001 ms round up to 2 and read "In 2 min"; 60,000 ms make 1 and get the about-to-start
    // text.
    const qint64 minutes = ms > 0 ? (ms + 59999) / 60000 : -((-ms) / 60000);
    if (minutes < 2)
        return startingSoonText();
    // Checked before the day, so at 23:40 a meeting at 00:30 reads "In 50 min" and not "Tomorrow".
    if (minutes <= 59)
        return QStringLiteral("In %1 min").arg(minutes);
    if (localDay(meeting.start) == localDay(date))
        return QStringLiteral("At ") + shortTimeText(meeting.start);
    return QStringLiteral("Tomorrow at ") + shortTimeText(meeting.start);
}

} // namespace nolvar
