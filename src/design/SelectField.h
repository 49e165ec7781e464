#pragma once

#include "design/FieldBox.h"
#include "design/wording/ShareExpiry.h"

#include <QList>
#include <QVariant>

namespace nolvar {

struct SelectOption {
    QVariant value;
    QString label;

    friend bool operator==(const SelectOption&, const SelectOption&) = default;
};

// A shared link's expiry choices as a select's options.
QList<SelectOption> expiryOptions(const QList<ShareExpiry>& choices);

// The choice of one value from a list through a menu. The face shows the label of the first option whose
// value equals the current one (empty when none does) and a chevron.
class SelectField : public FieldBox {
    Q_OBJECT
    // What the user picks: a form's dialog counts a pick as a change.
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit SelectField(QList<SelectOption> options = {}, QVariant value = {}, bool small = false,
                         QWidget* parent = nullptr);

    QVariant value() const { return m_value; }
    void setValue(const QVariant& value);
    QList<SelectOption> options() const { return m_options; }
    void setOptions(QList<SelectOption> options);
    // The label shown on the face for the current value.
    QString currentLabel() const;

    // Opens the menu of options under the field.
    void openMenu();

    // A field that stands for a value kept elsewhere (on the service): a choice from the menu leaves the
    // face as it is and is only reported through picked(); the owner moves the face with setValue() once
    // the value it stands for has changed.
    void setHeld(bool held) { m_held = held; }
    bool isHeld() const { return m_held; }

signals:
    void valueChanged(const QVariant& value);
    // Every choice made in the menu, also one equal to the value shown.
    void picked(const QVariant& value);

private:
    void followLabel();

    class Face;
    QList<SelectOption> m_options;
    QVariant m_value;
    bool m_small;
    bool m_held = false;
    Face* m_face;
};

} // namespace nolvar
