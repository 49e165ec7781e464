#include "workspace/LeavePart.h"

#include "design/Dialog.h"
#include "design/MButton.h"
#include "design/Row.h"
#include "session/AppModel.h"
#include "settings/Quiet.h"
#include "workspace/model/Leaving.h"

#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

LeavePart::LeavePart(AppModel& app, Space space, QWidget* parent)
    : QWidget(parent), m_app(app), m_space(std::move(space)) {
    m_open = new MButton(QStringLiteral("Leave"), nullptr, ButtonVariant::dangerSoft, ControlSize::sm);
    m_open->setAccessibleName(QStringLiteral("Leave ") + m_space.name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Row(QStringLiteral("Leave ") + m_space.name, std::nullopt, nullptr, m_open));

    auto* body = new Quiet(
        QStringLiteral("What you kept in your personal space stays yours. An owner can add you back."));
    auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    m_confirm = new MButton(QStringLiteral("Leave"), nullptr, ButtonVariant::danger, ControlSize::md);
    m_dialog = new Dialog(this, QStringLiteral("Leave ") + m_space.name + QLatin1Char('?'), std::nullopt,
                          false, body, {cancel, m_confirm});
    connect(m_open, &QAbstractButton::clicked, m_dialog, &Dialog::present);
    connect(cancel, &QAbstractButton::clicked, m_dialog, &Dialog::dismiss);
    connect(m_confirm, &QAbstractButton::clicked, this, &LeavePart::leave);
}

void LeavePart::leave() {
    // The dialog stays open while the request runs and closes when it ends, whatever the outcome.
    auto run = [](QPointer<LeavePart> part, QCoro::Task<bool> leaving) -> QCoro::Task<> {
        co_await std::move(leaving);
        if (part)
            part->m_dialog->dismiss();
    };
    run(this, leaveWorkspace(&m_app, m_space));
}

} // namespace nolvar
