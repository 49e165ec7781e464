/*
 * Makes the texts of a person's card and narrows the directory to a search. The functions share no
 * data and leave their arguments unchanged, so a caller can run them again on the same rows.
 */
#include "people/PeopleText.h"

#include <QRegularExpression>
#include <QStringList>

namespace nolvar {

QString roleLine(const PersonRow& person) {
    QStringList parts;
    if (!person.role.isEmpty())
        parts.append(person.role);
    if (!person.company.isEmpty())
        parts.append(person.company);
    return parts.isEmpty() ? QStringLiteral("No role yet") : parts.join(QStringLiteral(" \u00B7 "));
}

QString linkText(const QString& link) {
    static const QRegularExpression scheme(QStringLiteral("^https?://"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression www(QStringLiteral("^www\\."), QRegularExpression::CaseInsensitiveOption);
    QString text = link;
    text.remove(scheme);
    text.remove(www);
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QList<PersonRow> filterPeople(const QList<PersonRow>& people, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return people;
    QList<PersonRow> out;
    for (const PersonRow& person : people) {
        // The joined fields let a query run across neighbours: role "Cook" and company "Mill"
        // match "cook mill". An empty field between two others leaves two spaces, which a query
        // with one space does not match.
        const QString haystack = QStringList{person.name, person.role, person.company, person.notes}
                                     .join(QLatin1Char(' '))
                                     .toLower();
        if (haystack.contains(q))
            out.append(person);
    }
    return out;
}

} // namespace nolvar
