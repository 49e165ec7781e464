/*
 * Builds the app's links as text: the scheme, a host, then percent-encoded pairs of name and
 * value. widgetLink takes its pairs from a map, hence in key order, while seanceLink lists its own
 * to keep uid and title ahead of start. Links without variable parts are built on the first call
 * and reused.
 */
#include "client/WidgetLinks.h"

#include "client/LinkComponents.h"

#include <QList>
#include <QPair>

namespace nolvar {

namespace {

QString link(const QString& host, const QList<QPair<QString, QString>>& items) {
    QString text = QLatin1String(appLinkScheme) + QStringLiteral("://") + host;
    for (qsizetype i = 0; i < items.size(); ++i) {
        text += i == 0 ? QLatin1Char('?') : QLatin1Char('&');
        // Encoding each name and value apart from the separators keeps a "&" inside a value from
        // starting a new item: the title "Q&A" becomes title=Q%26A.
        text += QString::fromLatin1(items[i].first.toUtf8().toPercentEncoding());
        text += QLatin1Char('=');
        text += QString::fromLatin1(items[i].second.toUtf8().toPercentEncoding());
    }
    return text;
}

} // namespace

QString widgetLink(const QString& host, const QMap<QString, QString>& query) {
    QList<QPair<QString, QString>> items;
    // QMap iterates in ascending order of its keys.
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        items.append({it.key(), it.value()});
    return link(host, items);
}

QString tasksLink() {
    static const QString made = widgetLink(QStringLiteral("tasks"));
    return made;
}

QString brainLink() {
    static const QString made = widgetLink(QStringLiteral("brain"));
    return made;
}

QString seanceLink(const std::optional<UpcomingMeeting>& meeting, bool start) {
    QList<QPair<QString, QString>> items;
    if (meeting) {
        // An empty uid is still sent, as "uid=".
        items.append({QStringLiteral("uid"), meeting->uid});
        items.append({QStringLiteral("title"), meeting->title});
    }
    if (start)
        items.append({QStringLiteral("start"), QStringLiteral("1")});
    return link(QStringLiteral("seance"), items);
}

QString deviceSettingsLink() {
    static const QString made = QStringLiteral("tesquaar://settings?tab=device");
    return made;
}

} // namespace nolvar
