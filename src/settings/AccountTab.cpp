#include "settings/AccountTab.h"

#include "client/API.h"
#include "client/Reading.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Part.h"
#include "design/Row.h"
#include "session/AppModel.h"
#include "session/Passkeys.h"
#include "settings/AnswersPart.h"
#include "settings/PlainToast.h"
#include "settings/PrivacyPart.h"
#include "settings/ProfileCard.h"
#include "settings/Quiet.h"
#include "settings/SettingsLines.h"

#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

QWidget* listBox() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return box;
}

void clear(QWidget* box) {
    // Later, not now: the row being cleared may be the one whose signal is being handled.
    while (QLayoutItem* item = box->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

AccountTab::AccountTab(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_profile(new ProfileCard(app)),
      m_add(new MButton(QStringLiteral("Add a passkey"), &Lucide::named(u"key-round"),
                        ButtonVariant::secondary, ControlSize::sm)),
      m_passkeyList(listBox()), m_deviceList(listBox()), m_answers(new AnswersPart(app)),
      m_privacy(new PrivacyPart(app)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(40);
    layout->addWidget(m_profile);
    layout->addWidget(new Part(QStringLiteral("Passkeys"), std::nullopt, m_add, m_passkeyList));
    layout->addWidget(new Part(QStringLiteral("Devices"), std::nullopt, nullptr, m_deviceList));
    layout->addWidget(m_answers);
    layout->addWidget(m_privacy);
    layout->addStretch();
    connect(m_add, &QAbstractButton::clicked, this, &AccountTab::addPasskey);
    load();
}

QCoro::Task<> AccountTab::load() {
    QPointer<AccountTab> self(this);
    // Both requests run at once.
    QCoro::Task<Result<JSON>> passkeysCall = API(this).get(QStringLiteral("/api/auth/passkeys"));
    QCoro::Task<Result<JSON>> devicesCall = API(this).get(QStringLiteral("/api/devices"));
    Result<JSON> passkeys = co_await std::move(passkeysCall);
    Result<JSON> devices = co_await std::move(devicesCall);
    if (!self)
        co_return;
    // A list that could not be loaded keeps what it showed.
    self->setLists(passkeys ? std::optional(readList(passkeys->member(QStringLiteral("passkeys"))))
                            : m_passkeys,
                   devices ? std::optional(readList(devices->member(QStringLiteral("devices")))) : m_devices);
}

void AccountTab::setLists(std::optional<JSONArray> passkeys, std::optional<JSONArray> devices) {
    if (passkeys == m_passkeys && devices == m_devices)
        return;
    m_passkeys = std::move(passkeys);
    m_devices = std::move(devices);
    showLists();
    emit listsChanged();
}

void AccountTab::showLists() {
    clear(m_passkeyList);
    if (m_passkeys && m_passkeys->empty())
        m_passkeyList->layout()->addWidget(new Quiet(QStringLiteral("No passkey yet.")));
    for (const JSON& passkey : m_passkeys.value_or(JSONArray())) {
        const QString name = readText(passkey.member(QStringLiteral("name")));
        auto* remove = new IconButton(Lucide::named(u"trash-2"), QStringLiteral("Remove"), ControlSize::md);
        QPointer<AccountTab> self(this);
        connect(remove, &QAbstractButton::clicked, this, [self, passkey] {
            if (self)
                self->removePasskey(passkey);
        });
        m_passkeyList->layout()->addWidget(new Row(name.isEmpty() ? QStringLiteral("Passkey") : name,
                                                   passkeySubLine(passkey), nullptr, remove));
    }

    clear(m_deviceList);
    if (m_devices && m_devices->empty())
        m_deviceList->layout()->addWidget(new Quiet(QStringLiteral("No app signed in yet.")));
    for (const JSON& device : m_devices.value_or(JSONArray())) {
        auto* signOut =
            new MButton(QStringLiteral("Sign out"), nullptr, ButtonVariant::ghost, ControlSize::sm);
        QPointer<AccountTab> self(this);
        connect(signOut, &QAbstractButton::clicked, this, [self, device] {
            if (self)
                self->signOutDevice(device);
        });
        m_deviceList->layout()->addWidget(new Row(readText(device.member(QStringLiteral("device_name"))),
                                                  deviceSubLine(device), nullptr, signOut));
    }
}

void AccountTab::addPasskey() {
    if (m_adding)
        return;
    registerPasskey();
}

QCoro::Task<> AccountTab::registerPasskey() {
    QPointer<AccountTab> self(this);
    QPointer<AppModel> app(&m_app);
    m_adding = true;
    m_add->setLoading(true);
    m_add->setEnabled(false);
    auto call = Passkeys::registerPasskey(m_app.pageOpener());
    const auto outcome = co_await std::move(call);
    if (!self || !app)
        co_return;
    if (!outcome) {
        app->toasts().showError(outcome.error());
    } else if (outcome.value()) {
        co_await self->load();
        if (!self || !app)
            co_return;
        showPlain(app->toasts(), QStringLiteral("Passkey added"));
    }
    self->m_adding = false;
    self->m_add->setLoading(false);
    self->m_add->setEnabled(true);
}

QCoro::Task<> AccountTab::removePasskey(JSON passkey) {
    QPointer<AccountTab> self(this);
    QPointer<AppModel> app(&m_app);
    const QString id = readText(passkey.member(QStringLiteral("id")));
    // Without an identifier there is nothing to address; the collection itself is never deleted.
    if (id.isEmpty())
        co_return;
    Result<JSON> reply = co_await API(this).del(QStringLiteral("/api/auth/passkeys/") + API::segment(id));
    if (!self || !app)
        co_return;
    if (!reply) {
        app->toasts().showError(reply.failure());
        co_return;
    }
    co_await self->load();
}

QCoro::Task<> AccountTab::signOutDevice(JSON device) {
    QPointer<AccountTab> self(this);
    QPointer<AppModel> app(&m_app);
    const QString id = readText(device.member(QStringLiteral("id")));
    if (id.isEmpty())
        co_return;
    Result<JSON> reply = co_await API(this).del(QStringLiteral("/api/devices/") + API::segment(id));
    if (!self || !app)
        co_return;
    if (!reply) {
        app->toasts().showError(reply.failure());
        co_return;
    }
    co_await self->load();
    if (!self || !app)
        co_return;
    showPlain(app->toasts(), QStringLiteral("Signed out of that device"));
}

} // namespace nolvar
