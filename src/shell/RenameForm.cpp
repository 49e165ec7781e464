#include "shell/RenameForm.h"

#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Metrics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nolvar {

RenameForm::RenameForm(const QString& text, QWidget* parent)
    : QWidget(parent), m_field(new InputField),
      m_cancel(new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md)),
      m_save(new MButton(QStringLiteral("Save"), nullptr, ButtonVariant::primary, ControlSize::md)) {
    m_field->setText(text);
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
    connect(m_field, &InputField::submitted, this, &RenameForm::submit);
    connect(m_save, &QAbstractButton::clicked, this, &RenameForm::submit);
    connect(m_cancel, &QAbstractButton::clicked, this, &RenameForm::cancelled);
    updateSave();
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
    const QString title = m_field->text().trimmed();
    if (!title.isEmpty())
        emit saved(title);
}

} // namespace nolvar
