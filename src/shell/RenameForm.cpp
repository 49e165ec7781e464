/*
 * Lets the user edit a title and reports the outcome by signals. A change in the field first
 * brings Save's enabled state up to date and is then passed on as textEdited. Save's click goes
 * through submit(), which emits the trimmed title, while Cancel's click is passed straight on.
 */
#include "shell/RenameForm.h"

#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Metrics.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace nolvar {

RenameForm::RenameForm(const QString& text, QWidget* parent)
    : QWidget(parent), m_field(new InputField),
      m_cancel(new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md)),
      m_save(new MButton(QStringLiteral("Save"), nullptr, ButtonVariant::primary, ControlSize::md)) {
    m_field->setText(text);
    m_field->setAccessibleName(QStringLiteral("Title"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::sm);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::lg);
    layout->addWidget(m_field);
    layout->addLayout(buttons);

    connect(m_field, &InputField::textChanged, this, [this](const QString& t) {
        updateSave();
        emit textEdited(t);
    });
    // Return in the title is Save's press.
    m_field->setSubmit(m_save);
    connect(m_save, &QAbstractButton::clicked, this, &RenameForm::submit);
    connect(m_cancel, &QAbstractButton::clicked, this, &RenameForm::cancelled);
    m_field->editor()->installEventFilter(this);
    // The opening text was set before textChanged was connected, so Save's state has to be worked
    // out once here.
    updateSave();
}

bool RenameForm::eventFilter(QObject* watched, QEvent* event) {
    // The dialog may get its focus "by Tab", which makes a line edit select all; the first focus leaves the
    // caret at the end instead, once the field is done taking it.
    if (watched == m_field->editor() && event->type() == QEvent::FocusIn && !m_placed) {
        // Set before the deferred call, so that later focus changes leave the user's caret and
        // selection alone.
        m_placed = true;
        // The form is the timer's context object, so the call is dropped if the form is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            m_field->editor()->deselect();
            m_field->editor()->end(false);
        });
    }
    return QWidget::eventFilter(watched, event);
}

QString RenameForm::text() const {
    return m_field->text();
}

void RenameForm::setText(const QString& text) {
    m_field->setText(text);
}

void RenameForm::updateSave() {
    m_save->setEnabled(!m_field->text().trimmed().isEmpty());
}

void RenameForm::submit() {
    // This is public and can be called without the button, so it checks for a blank itself: "
    // Plans " is saved as "Plans", three spaces emit nothing.
    const QString title = m_field->text().trimmed();
    if (!title.isEmpty())
        emit saved(title);
}

} // namespace nolvar

#include "moc_RenameForm.cpp"
