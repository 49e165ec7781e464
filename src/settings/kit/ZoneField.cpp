/*
 * Offers the time zones in a select field and reports the choice as a zone identifier, the empty
 * string standing for automatic. The options are rebuilt around the current value at construction
 * and in setValue, so a zone the platform does not list can still be shown. The platform's own
 * list is read once and shared by all fields.
 */
#include "settings/kit/ZoneField.h"

#include "settings/model/ProfileModel.h"

#include <QTimeZone>

#include <algorithm>

namespace nolvar {

namespace {

QString zoneLabel(const QString& id) {
    return QString(id).replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

// Plain "UTC" passes, because only the prefixes with a sign are turned away.
bool ZoneField::isSystemZone(const QByteArray& id) {
    // Qt adds offsets of its own ("UTC+01:00"); the system's zones have names.
    return !(id.startsWith("UTC+") || id.startsWith("UTC-"));
}

// The options are built while the base class is initialised, before m_auto has its value, so they
// must use the parameter and not the member.
ZoneField::ZoneField(const QString& label, const QString& value, bool offerAuto, QWidget* parent)
    : Field(label, new SelectField(options(value, offerAuto, systemZone(), knownZones()), value),
            std::nullopt, std::nullopt, parent),
      m_auto(offerAuto) {
    m_select = static_cast<SelectField*>(content());
    m_select->setAccessibleName(label);
    connect(m_select, &SelectField::valueChanged, this,
            [this](const QVariant& chosen) { emit valueChanged(chosen.toString()); });
}

QString ZoneField::value() const {
    return m_select->value().toString();
}

void ZoneField::setValue(const QString& value) {
    // The options come first so that the new value has its row by the time it is selected.
    m_select->setOptions(options(value, m_auto, systemZone(), knownZones()));
    m_select->setValue(value);
}

const QStringList& ZoneField::knownZones() {
    // The static is filled on the first call and never again, so a later change to the platform's
    // zones is not seen until the process restarts.
    static const QStringList zones = [] {
        QStringList ids;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
            if (isSystemZone(id))
                ids.append(QString::fromUtf8(id));
        std::sort(ids.begin(), ids.end());
        return ids;
    }();
    return zones;
}

QString ZoneField::automaticLabel(const QString& zone) {
    // Only the last segment is shown: "America/Argentina/Buenos_Aires" becomes "Automatic (Buenos
    // Aires)".
    const QStringList parts = zone.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString city = parts.isEmpty() ? zone : parts.last();
    return QStringLiteral("Automatic (") + zoneLabel(city) + QLatin1Char(')');
}

QList<SelectOption> ZoneField::options(const QString& value, bool offerAuto, const QString& zone,
                                       const QStringList& known) {
    QList<SelectOption> out;
    if (offerAuto)
        out.append({QString(), automaticLabel(zone)});
    // A stored "UTC+01:00" is filtered out of the known zones, so it gets a row of its own here; a
    // value already known is not listed twice.
    if (!value.isEmpty() && !known.contains(value))
        out.append({value, zoneLabel(value)});
    for (const QString& id : known)
        out.append({id, zoneLabel(id)});
    return out;
}

QString ZoneField::systemZone() {
    return ProfileModel::systemZone();
}

} // namespace nolvar

#include "moc_ZoneField.cpp"
