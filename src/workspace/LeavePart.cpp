#include "workspace/LeavePart.h"

#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/PressBusy.h"
#include "design/Row.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"
#include "settings/kit/Quiet.h"
#include "workspace/model/Leaving.h"

#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

LeavePart::LeavePart(AppModel& app, Space space, QWidget* parent)
    : QWidget(parent), m_app(app), m_space(std::move(space)) {
    m_open = new MButton(QStringLiteral("Leave"), nullptr, ButtonVariant::dangerSoft, ControlSize::sm);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_row = new Row(QString(), std::nullopt, nullptr, m_open);
    // The row's padding reaches into the part's margin above and below.
    layout->addWidget(Outset::vertical(m_row, Spacing::md));
    connect(m_open, &QAbstractButton::clicked, this, &LeavePart::ask);
    // A workspace renamed on this tab is left under its new name.
    connect(&app, &AppModel::meChanged, this, &LeavePart::follow);
    follow();
}

Space LeavePart::shown() const {
    if (m_app.me())
        for (const Space& space : m_app.me()->workspaces)
            if (space.id == m_space.id)
                return space;
    return m_space;
}

void LeavePart::follow() {
    const QString name = shown().name;
    m_row->titleLabel()->setText(QStringLiteral("Leave ") + name);
    m_open->setAccessibleName(QStringLiteral("Leave ") + name);
}

void LeavePart::ask() {
    const Space space = shown();
    delete m_dialog.data();
    const QString explains =
        QStringLiteral("What you kept in your personal space stays yours. An owner can add you back.");
    auto* body = new Quiet(explains);
    auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    m_confirm = new MButton(QStringLiteral("Leave"), nullptr, ButtonVariant::danger, ControlSize::md);
    m_dialog = new Dialog(this, QStringLiteral("Leave ") + space.name + QLatin1Char('?'), std::nullopt, false,
                          body, {cancel, m_confirm});
    // Its body says what leaving keeps: a reader hears that with the title.
    m_dialog->card()->setExplanation(explains);
    connect(cancel, &QAbstractButton::clicked, m_dialog, &Dialog::dismiss);
    connect(m_confirm, &QAbstractButton::clicked, this, &LeavePart::leave);
    m_dialog->present();
}

void LeavePart::leave() {
    // The dialog stays open while the leave runs and closes when it ends, whatever the outcome. Its Leave is
    // busy for all of it, the move to the personal space after the reply included: pressed again then, it
    // would leave a space the account is no longer in.
    auto run = [](QPointer<LeavePart> part, QCoro::Task<bool> leaving) -> QCoro::Task<> {
        co_await std::move(leaving);
        if (part && part->m_dialog)
            part->m_dialog->dismiss();
    };
    run(this, PressBusy::during(m_confirm, leaveWorkspace(&m_app, shown())));
}

} // namespace nolvar

#include "moc_LeavePart.cpp"
