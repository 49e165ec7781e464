#pragma once

#include "client/Card.h"

#include <QWidget>

class QLineEdit;

namespace nolvar {

struct Token;

// The editor of one action-card field, chosen by the field's edit kind: a select, a day, a clock time,
// a set of weekdays, a long text, or one line of text for any other kind. It starts from the value the card
// holds and reports every change as text in the field's wire form; showing a value never rewrites it, so a
// value the editor cannot read goes back to the service unchanged unless the user edits it. A text too long
// to show whole shows its beginning and cannot be edited, so it goes back whole.
class CardFieldInput : public QWidget {
    Q_OBJECT
public:
    CardFieldInput(const Card::Field& field, const QString& lang, const QString& value,
                   QWidget* parent = nullptr);
    ~CardFieldInput() override;

    QString value() const { return m_value; }
    // The control that edits the value (SelectField, DateField, TimeField, DaysField, TextArea or a
    // QLineEdit's frame).
    QWidget* control() const { return m_control; }
    // The one-line editor, for the kinds that use it; null otherwise.
    QLineEdit* lineEdit() const { return m_line; }

    // The one-line editor's border: the accent while focused, the line colour while hovered, else none.
    static const Token* textBorder(bool focused, bool hover);

signals:
    void valueChanged(const QString& value);

private:
    void write(const QString& value);
    QWidget* withSuffix(QWidget* control, const QString& suffix);

    QString m_value;
    QWidget* m_control = nullptr;
    QLineEdit* m_line = nullptr;
};

} // namespace nolvar
