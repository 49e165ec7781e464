#pragma once

#include "design/Field.h"
#include "design/SelectField.h"

#include <QStringList>

namespace nolvar {

// A labelled choice of time zone: "Automatic (City)" first when offered (the empty value), the value itself
// when the platform does not know it, then every known zone.
class ZoneField : public Field {
    Q_OBJECT
public:
    ZoneField(const QString& label, const QString& value, bool offerAuto, QWidget* parent = nullptr);

    QString value() const;
    void setValue(const QString& value);
    SelectField* select() const { return m_select; }

    // Whether an identifier names one of the system's zones rather than a bare offset from UTC.
    static bool isSystemZone(const QByteArray& id);
    // The system's zone identifiers, sorted as text; read once per process.
    static const QStringList& knownZones();
    // "Automatic (Paris)" for Europe/Paris, "Automatic (UTC)" for UTC.
    static QString automaticLabel(const QString& systemZone);
    static QList<SelectOption> options(const QString& value, bool offerAuto, const QString& systemZone,
                                       const QStringList& known);
    // This computer's zone identifier; "UTC" when the system names none.
    static QString systemZone();

signals:
    void valueChanged(const QString& value);

private:
    SelectField* m_select;
    bool m_auto;
};

} // namespace nolvar
