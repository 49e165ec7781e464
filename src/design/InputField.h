#pragma once

#include "design/FieldBox.h"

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
    // Whether its owner acts on Return (something listens to submitted()); else a dialog's main action does.
    bool submits() const;

signals:
    void textChanged(const QString& text);
    // Return was pressed in the field.
    void submitted();

private:
    QLineEdit* m_edit;
};

// Makes a native text editor blend into a painted field: no frame, transparent base, the field's font.
void styleEditor(QWidget* editor, int fontSize);

} // namespace nolvar
