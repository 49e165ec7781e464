/*
 * Lays out one input for each field of the connector, then the hook addresses, then Cancel and
 * Save. Pressing Save gathers the inputs through values() and hands them, with the connector, to
 * the save function given to the constructor; run() awaits it and shows the loading state.
 * Dialog::closeAfterSave gets that task together with the step that sends closeRequested.
 */
#include "integrations/ConnectForm.h"

#include "design/Dialog.h"
#include "design/Field.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "integrations/SecretLine.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

ConnectForm::ConnectForm(Connector c, Toasts& toasts, Save save, QWidget* parent)
    : QWidget(parent), m_c(std::move(c)), m_saveAction(std::move(save)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    for (const Connector::FieldSpec& spec : m_c.fields) {
        const QString placeholder = m_c.keeps(spec) ? keptPlaceholder() : spec.placeholder;
        auto* input = new InputField(placeholder, spec.secret);
        input->setAccessibleName(spec.label);
        // Plain fields start with their stored value; a secret always starts empty.
        if (!spec.secret)
            input->setText(m_c.values.value(spec.key));
        // Keyed by field key, so the keys must differ: a second field with the same key would
        // replace the first in this map.
        m_inputs.insert(spec.key, input);
        std::optional<QString> help;
        if (!spec.help.isEmpty())
            help = spec.help;
        column->addWidget(new Field(spec.label, input, help));
    }
    for (const Connector::Hook& hook : m_c.hooks)
        column->addWidget(
            new Field(hook.label, new SecretLine(toasts, hook.url, QStringLiteral("the address"))));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::sm);
    buttons->addStretch(1);
    m_cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    m_save = new MButton(m_c.connected ? QStringLiteral("Save") : QStringLiteral("Connect"), nullptr,
                         ButtonVariant::primary, ControlSize::md);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, &ConnectForm::closeRequested);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        // A press while a save is running is dropped, so it does not start another.
        if (m_save->isLoading())
            return;
        // The save may outlast the form. The pointer turns null when the form is destroyed, and no
        // signal is sent then.
        QPointer<ConnectForm> self(this);
        Dialog::closeAfterSave(
            this, [this] { return run(this, m_saveAction, m_c, values()); },
            [self] {
                if (self)
                    emit self->closeRequested();
            });
    });
}

QMap<QString, QString> ConnectForm::values() const {
    QMap<QString, QString> typed;
    // Blank inputs come along as empty strings; nothing is filtered out here.
    for (auto it = m_inputs.cbegin(); it != m_inputs.cend(); ++it)
        typed.insert(it.key(), it.value()->text());
    return typed;
}

QCoro::Task<bool> ConnectForm::run(QPointer<ConnectForm> self, Save save, Connector c,
                                   QMap<QString, QString> typed) {
    // Calling an empty std::function would throw, so a missing save counts as one that failed.
    if (!self || !save)
        co_return false;
    self->m_save->setLoading(true);
    auto call = save(std::move(c), std::move(typed));
    const bool saved = co_await std::move(call);
    // The form may have been destroyed during the wait, so the pointer is checked again before its
    // button is touched.
    if (self)
        self->m_save->setLoading(false);
    co_return saved;
}

} // namespace nolvar

#include "moc_ConnectForm.cpp"
