#pragma once

#include "design/FieldBox.h"

#include <QPointer>

class QAbstractButton;
class QLineEdit;

namespace nolvar {

// The one-line text input, plain or secure, 38 points high in a FieldBox. Return emits submitted().
class InputField : public FieldBox {
    Q_OBJECT
public:
    explicit InputField(const QString& placeholder = {}, bool secure = false, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* editor() const { return m_edit; }
    // Return in the field presses `button` (its form's Add) while the button is shown and enabled, as a
    // click would: the press is the button's, which goes busy and takes the keys while what it starts runs.
    // submitted() is no longer emitted.
    void setSubmit(QAbstractButton* button);
    // Whether Return in it acts (a button it submits, or something listens to submitted()); else a dialog's
    // main action does.
    bool submits() const;

signals:
    void textChanged(const QString& text);
    // Return was pressed in the field.
    void submitted();

private:
    void returnPressed();

    QLineEdit* m_edit;
    QPointer<QAbstractButton> m_submit;
};

// Makes a native text editor blend into a painted field: no frame, transparent base, the field's font.
void styleEditor(QWidget* editor, int fontSize);

// Return in a plain one-line editor presses `button`, as InputField::setSubmit does for an InputField.
void submitWith(QLineEdit* editor, QAbstractButton* button);

} // namespace nolvar
