#include "shell/NewWorkspaceForm.h"

#include "design/Dialog.h"
#include "design/Field.h"
#include "design/FieldBox.h"
#include "design/Fonts.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/PressBusy.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

NewWorkspaceForm::NewWorkspaceForm(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_nameField(new InputField), m_handleEdit(new QLineEdit),
      m_cancel(new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md)),
      m_create(new MButton(QStringLiteral("Create"), nullptr, ButtonVariant::primary, ControlSize::md)) {
    auto* handleBox = new FieldBox(nullptr, Radius::control, 38);
    handleBox->setFocusedOverride(false);
    auto* handleRow = new QWidget;
    auto* row = new QHBoxLayout(handleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new TokenLabel(QStringLiteral("/"), systemFont(15), Palette::textMuted));
    m_handleEdit->setFrame(false);
    m_handleEdit->setAccessibleName(QStringLiteral("Handle"));
    styleEditor(m_handleEdit, 15);
    row->addWidget(m_handleEdit, 1);
    handleBox->setContent(handleRow, QMargins(Spacing::md, 0, Spacing::md, 0));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::sm);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::lg);
    layout->addWidget(new Field(QStringLiteral("Name"), m_nameField));
    layout->addWidget(new Field(QStringLiteral("Handle"), handleBox));
    layout->addSpacing(Spacing::sm);
    layout->addLayout(buttons);

    connect(m_nameField->editor(), &QLineEdit::textEdited, this, &NewWorkspaceForm::editName);
    connect(m_handleEdit, &QLineEdit::textEdited, this, &NewWorkspaceForm::editHandle);
    // Return in either field is Create's press: Create goes busy with the keys, and a second Return or a
    // click on it does nothing while the creation runs.
    m_nameField->setSubmit(m_create);
    submitWith(m_handleEdit, m_create);
    connect(m_cancel, &QAbstractButton::clicked, this, &NewWorkspaceForm::closeRequested);
    connect(m_create, &QAbstractButton::clicked, this, &NewWorkspaceForm::create);
    updateCreate();
}

void NewWorkspaceForm::editName(const QString& text) {
    m_name = text;
    if (m_nameField->text() != text)
        m_nameField->setText(text);
    if (!m_typed) {
        m_handle = makeHandle(text);
        m_handleEdit->setText(m_handle);
    }
    updateCreate();
}

void NewWorkspaceForm::editHandle(const QString& text) {
    m_typed = true;
    m_handle = makeHandle(text);
    if (m_handleEdit->text() != m_handle) {
        m_handleEdit->setText(m_handle);
        m_handleEdit->setCursorPosition(int(m_handle.size()));
    }
}

void NewWorkspaceForm::updateCreate() {
    m_create->setEnabled(!m_name.trimmed().isEmpty());
}

bool NewWorkspaceForm::busy() const {
    return PressBusy::isBusy(m_create);
}

void NewWorkspaceForm::create() {
    const QString name = m_name.trimmed();
    // Create busy with a creation takes no press; one made some other way meanwhile does nothing either.
    if (name.isEmpty() || busy())
        return;
    // What the form reads goes with the creation, so it holds nothing meanwhile: the leave the creation
    // passes asks only about what holds elsewhere. Not made (refused, or the user kept their edit), it holds
    // again; made, the form closes unless something was typed in it meanwhile.
    const QPointer<NewWorkspaceForm> self(this);
    Dialog::closeAfterSave(
        this,
        [self, app = QPointer<AppModel>(&m_app), name, handle = m_handle] {
            return created(self, app, name, handle);
        },
        [self] {
            if (self)
                emit self->closeRequested();
        });
}

QCoro::Task<bool> NewWorkspaceForm::created(QPointer<NewWorkspaceForm> self, QPointer<AppModel> app,
                                            QString name, QString handle) {
    if (!app || !self)
        co_return false;
    // Create is busy from the press to the end, the question the creation may ask first included: the
    // request goes out only once that is answered, after the press is over.
    auto creating = PressBusy::during(self->m_create, app->createWorkspace(name, handle));
    const std::optional<Failure> failure = co_await std::move(creating);
    // The error is the app's to show: it still shows when the form was closed meanwhile.
    if (failure && app)
        app->toasts().showError(*failure);
    co_return !failure;
}

} // namespace nolvar

#include "moc_NewWorkspaceForm.cpp"
