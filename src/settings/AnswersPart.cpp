/*
 * Ties a switch to the profile's showModel flag. A click is undone at once and sent as a profile
 * patch; when the app model reports meChanged, the switch is set from the profile again.
 */
#include "settings/AnswersPart.h"

#include "design/MSwitch.h"
#include "design/PressBusy.h"
#include "design/Row.h"
#include "session/AppModel.h"
#include "settings/kit/PlainToast.h"

#include <QPointer>

namespace nolvar {

AnswersPart::AnswersPart(AppModel& app, QWidget* parent)
    : Part(QStringLiteral("Answers"), std::nullopt, nullptr,
           new Row(QStringLiteral("Show the model used"), std::nullopt, nullptr,
                   new MSwitch(QStringLiteral("Show the model used"))),
           parent),
      m_app(app) {
    m_switch = content()->findChild<MSwitch*>();
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        // The switch follows the profile, not the click.
        follow();
        // The clicked value still goes out after follow() has moved the switch back: with the flag
        // off, a click gives on = true, the switch returns to off and the patch carries true.
        setShowModel(on);
    });
    connect(&app, &AppModel::meChanged, this, &AnswersPart::follow);
    follow();
}

void AnswersPart::follow() {
    setVisible(m_app.me().has_value());
    // Without the blocker, setChecked would emit toggled and send another patch.
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(m_app.me() && m_app.me()->account.showModel);
}

void AnswersPart::setShowModel(bool on) {
    PressBusy::during(m_switch, saveProfileFlag(&m_app, JSON::object({{QStringLiteral("show_model"), on}}),
                                                QStringLiteral("Saved"),
                                                QStringLiteral("“Show the model used” wasn't saved.")));
}

QCoro::Task<> saveProfileFlag(AppModel* app, JSON patch, QString saved, QString failed) {
    QPointer<AppModel> model(app);
    const std::optional<Failure> failure = co_await model->updateMe(patch);
    // The AppModel may be gone after the wait; then there is nowhere to show a result.
    if (!model)
        co_return;
    if (failure)
        model->toasts().showError(*failure, failed);
    else
        showPlain(model->toasts(), saved);
}

} // namespace nolvar

#include "moc_AnswersPart.cpp"
