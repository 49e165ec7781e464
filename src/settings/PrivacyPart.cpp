/*
 * Turns two consent switches and a button into saves of the profile. A toggle first runs follow(),
 * which sets the switches back to the stored profile, and then starts the save with the value the
 * user asked for. The switch therefore moves to its new position when meChanged brings a profile
 * that has it. Both saves run under PressBusy on their own switch, and the button goes through the
 * same save as the second switch.
 */
#include "settings/PrivacyPart.h"

#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/PressBusy.h"
#include "design/Row.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"
#include "settings/AnswersPart.h"
#include "settings/kit/PlainToast.h"
#include "settings/kit/SettingsLines.h"

#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

QCoro::Task<> saveConsent(AppModel* app, bool on) {
    QPointer<AppModel> model(app);
    // Named values: g++ 12 destroys a conditional's temporaries in an awaited call twice.
    const QString answer = on ? QStringLiteral("yes") : QStringLiteral("no");
    const QString from = QStringLiteral("settings");
    const std::optional<Failure> failure = co_await model->setAnalytics(answer, from);
    // The wait may outlast the app model; the guarded pointer is then null and there is nowhere
    // left to show a toast.
    if (!model)
        co_return;
    if (failure)
        model->toasts().showError(*failure, QStringLiteral("Your cookie choice wasn't saved."));
    else
        showPlain(model->toasts(), on ? QStringLiteral("Thank you") : QStringLiteral("Saved"));
}

} // namespace

PrivacyPart::PrivacyPart(AppModel& app, QWidget* parent)
    : Part(QStringLiteral("Privacy"), std::nullopt, nullptr, new QWidget, parent), m_app(app),
      m_cookies(new MSwitch(QStringLiteral("Cookies"))),
      m_improve(new MSwitch(QStringLiteral("Improve Nolvar for everyone"))),
      m_takeBack(
          new MButton(QStringLiteral("Take them back"), nullptr, ButtonVariant::ghost, ControlSize::sm)) {
    auto* rows = new QVBoxLayout(content());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new Row(QStringLiteral("Cookies"),
                            QStringLiteral("We use cookies to improve your experience."), nullptr,
                            m_cookies));
    rows->addWidget(
        new Row(QStringLiteral("Improve Nolvar for everyone"),
                QStringLiteral("Share the chats you rate to make Nolvar better for you and everyone "
                               "who uses him."),
                nullptr, m_improve));
    m_shared = new Row(QStringLiteral("Chats you shared"), QStringLiteral("One chat"), nullptr, m_takeBack);
    rows->addWidget(m_shared);

    // The wanted value is the argument, so resetting the switch first doesn't lose it: with "no"
    // stored, a click gives on = true, follow() shows off again and "yes" is sent.
    connect(m_cookies, &QAbstractButton::toggled, this, [this](bool on) {
        follow();
        setCookies(on);
    });
    connect(m_improve, &QAbstractButton::toggled, this, [this](bool on) {
        follow();
        setImprove(on);
    });
    connect(m_takeBack, &QAbstractButton::clicked, this, &PrivacyPart::takeBack);
    connect(&app, &AppModel::meChanged, this, &PrivacyPart::follow);
    follow();
}

// Only the exact answer "yes" counts as on; no profile, an empty answer or any other text reads as
// off.
bool PrivacyPart::cookiesOn() const {
    return m_app.me() && m_app.me()->account.analytics == QLatin1String("yes");
}

void PrivacyPart::follow() {
    setVisible(m_app.me().has_value());
    if (!m_app.me())
        return;
    const Me::Account& account = m_app.me()->account;
    {
        // Without the blockers setChecked() would emit toggled, and merely showing a new profile
        // would start a save.
        const QSignalBlocker a(m_cookies);
        const QSignalBlocker b(m_improve);
        m_cookies->setChecked(cookiesOn());
        m_improve->setChecked(account.improve);
    }
    // With 3 shared chats the row shows while improve is off and hides while it is on; with 0 it
    // stays hidden either way.
    m_shared->setVisible(account.shared >= 1 && !account.improve);
    if (m_shared->subLabel())
        m_shared->subLabel()->setText(sharedChatsText(account.shared));
}

void PrivacyPart::setCookies(bool on) {
    PressBusy::during(m_cookies, saveConsent(&m_app, on));
}

void PrivacyPart::setImprove(bool on, std::optional<QString> toast) {
    const QString saved = toast.value_or(on ? QStringLiteral("Thank you") : QStringLiteral("Saved"));
    PressBusy::during(m_improve,
                      saveProfileFlag(&m_app, JSON::object({{QStringLiteral("improve"), on}}), saved,
                                      QStringLiteral("“Improve Nolvar for everyone” wasn't saved.")));
}

// The row with this button shows only while improve is already off, so this normally sends false
// again rather than moving the switch.
void PrivacyPart::takeBack() {
    setImprove(false, QStringLiteral("Forgotten"));
}

} // namespace nolvar

#include "moc_PrivacyPart.cpp"
