#include "design/InputField.h"

#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/PressBusy.h"

#include <QAbstractButton>

#include <QLineEdit>
#include <QMetaMethod>

namespace nolvar {

namespace {

// Return in a field as the press of its form's button: while the button is shown and enabled it is
// clicked, and the press being handled is handed to it, so it is the button that goes busy. A busy button
// takes the Return for nothing.
void pressFromField(QAbstractButton* button) {
    if (button && button->isVisible() && button->isEnabled() && PressBusy::handTo(button))
        button->click();
}

} // namespace

void submitWith(QLineEdit* editor, QAbstractButton* button) {
    QObject::connect(editor, &QLineEdit::returnPressed, button,
                     [button = QPointer<QAbstractButton>(button)] { pressFromField(button); });
}

void styleEditor(QWidget* editor, int fontSize) {
    editor->setFont(systemFont(fontSize));
    QPalette p;
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    editor->setPalette(p); // only these roles; text and placeholder colours come from the app's palette
    editor->setAutoFillBackground(false);
}

InputField::InputField(const QString& placeholder, bool secure, QWidget* parent)
    : FieldBox(parent, Radius::control, 38), m_edit(new QLineEdit(this)) {
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    styleEditor(m_edit, 15);
    setContent(m_edit, QMargins(Spacing::md, 0, Spacing::md, 0));
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &InputField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &InputField::returnPressed);
}

void InputField::setSubmit(QAbstractButton* button) {
    m_submit = button;
}

void InputField::returnPressed() {
    if (!m_submit) {
        emit submitted();
        return;
    }
    pressFromField(m_submit);
}

bool InputField::submits() const {
    return m_submit || isSignalConnected(QMetaMethod::fromSignal(&InputField::submitted));
}

QString InputField::text() const {
    return m_edit->text();
}

void InputField::setText(const QString& text) {
    m_edit->setText(text);
    // A value put in from outside reads from its start, not from the end where the caret would be.
    m_edit->setCursorPosition(0);
}

} // namespace nolvar

#include "moc_InputField.cpp"
