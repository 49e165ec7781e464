#include "design/InputField.h"

#include "design/Fonts.h"

#include <QEvent>
#include <QLineEdit>

namespace nolvar {

namespace {

// The editor is what takes the focus and what a screen reader announces: it carries the name given to
// its field, read as it comes on screen.
class FieldName : public QObject {
public:
    FieldName(QWidget* field, QWidget* editor) : QObject(editor), m_field(field) {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Polish) {
            auto* editor = static_cast<QWidget*>(watched);
            if (!m_field->accessibleName().isEmpty() && editor->accessibleName() != m_field->accessibleName())
                editor->setAccessibleName(m_field->accessibleName());
        }
        return false;
    }

private:
    QWidget* m_field;
};

} // namespace

void styleEditor(QWidget* editor, int fontSize) {
    editor->setFont(systemFont(fontSize));
    QPalette p;
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    editor->setPalette(p); // only these roles; text and placeholder colours come from the app's palette
    editor->setAutoFillBackground(false);
}

InputField::InputField(const QString& placeholder, bool secure, QWidget* parent)
    : FieldBox(parent, 10, 38), m_edit(new QLineEdit(this)) {
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    styleEditor(m_edit, 15);
    setContent(m_edit, QMargins(12, 0, 12, 0));
    setFocusProxy(m_edit);
    new FieldName(this, m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &InputField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &InputField::submitted);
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
