/*
 * Builds the account settings page and keeps its two lists in step with a KeysAndDevicesModel.
 * Nothing here stores passkeys or devices: loading, adding, removing and signing out are passed to
 * the model, and its signals bring the result back. On listsChanged both lists are emptied and
 * rebuilt from the model's arrays, so a row lives only until the next change. The data is asked
 * for once at construction and again when the window becomes active while the tab is visible.
 */
#include "settings/AccountTab.h"

#include "client/Reading.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Part.h"
#include "design/Row.h"
#include "settings/AnswersPart.h"
#include "settings/PrivacyPart.h"
#include "settings/ProfileCard.h"
#include "settings/kit/Quiet.h"
#include "settings/kit/SettingsLines.h"
#include "settings/model/KeysAndDevicesModel.h"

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

// takeAt hands over the layout item but not its widget, so the two are freed separately. The loop
// ends when takeAt(0) returns null on an empty layout.
void clear(QWidget* box) {
    // Later, not now: the row being cleared may be the one whose signal is being handled.
    while (QLayoutItem* item = box->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater leaves the widget a child of the box until the event loop runs, so it is
            // hidden to keep it from showing beside the new rows.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

AccountTab::AccountTab(AppModel& app, QWidget* parent)
    : QWidget(parent), m_model(new KeysAndDevicesModel(app, this)), m_profile(new ProfileCard(app)),
      m_add(new MButton(QStringLiteral("Add a passkey"), &Lucide::named(u"key-round"),
                        ButtonVariant::secondary, ControlSize::sm)),
      m_passkeyList(listBox()), m_deviceList(listBox()), m_answers(new AnswersPart(app)),
      m_privacy(new PrivacyPart(app)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::xxxl);
    layout->addWidget(m_profile);
    layout->addWidget(new Part(QStringLiteral("Passkeys"), std::nullopt, m_add, m_passkeyList));
    layout->addWidget(new Part(QStringLiteral("Devices"), std::nullopt, nullptr, m_deviceList));
    layout->addWidget(m_answers);
    layout->addWidget(m_privacy);
    layout->addStretch();
    connect(m_add, &QAbstractButton::clicked, this, &AccountTab::addPasskey);
    // The rows are rebuilt before the signal is passed on, so a listener that looks into the lists
    // finds the new ones.
    connect(m_model, &KeysAndDevicesModel::listsChanged, this, [this] {
        showLists();
        emit listsChanged();
    });
    connect(m_model, &KeysAndDevicesModel::addingChanged, this, &AccountTab::showAdding);
    load();
}

const std::optional<JSONArray>& AccountTab::passkeys() const {
    return m_model->passkeys();
}

const std::optional<JSONArray>& AccountTab::devices() const {
    return m_model->devices();
}

bool AccountTab::adding() const {
    return m_model->adding();
}

void AccountTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange arrives when the window stops being active as well as when it becomes
    // active; isActiveWindow keeps only the second case, and isVisible skips the reload while the
    // tab is hidden.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        load();
}

QCoro::Task<> AccountTab::load() {
    return m_model->load();
}

void AccountTab::showLists() {
    clear(m_passkeyList);
    const std::optional<JSONArray>& passkeys = m_model->passkeys();
    // An unset optional gives neither placeholder nor rows; only a list that is present and empty
    // gets the placeholder.
    if (passkeys && passkeys->empty())
        m_passkeyList->layout()->addWidget(new Quiet(QStringLiteral("No passkey yet.")));
    for (const JSON& passkey : passkeys.value_or(JSONArray())) {
        const QString name = readText(passkey.member(QStringLiteral("name")));
        const QString shown = name.isEmpty() ? QStringLiteral("Passkey") : name;
        // A reader moving through the buttons alone hears which passkey each removes.
        auto* remove =
            new IconButton(Lucide::named(u"trash-2"), QStringLiteral("Remove ") + shown, ControlSize::md);
        QPointer<AccountTab> self(this);
        // The capture copies the passkey, because value_or returned a temporary array that is gone
        // once the loop ends.
        connect(remove, &QAbstractButton::clicked, this, [self, passkey] {
            if (self)
                self->removePasskey(passkey);
        });
        m_passkeyList->layout()->addWidget(new Row(shown, passkeySubLine(passkey), nullptr, remove));
    }

    clear(m_deviceList);
    const std::optional<JSONArray>& devices = m_model->devices();
    if (devices && devices->empty())
        m_deviceList->layout()->addWidget(new Quiet(QStringLiteral("No app signed in yet.")));
    for (const JSON& device : devices.value_or(JSONArray())) {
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
    m_model->addPasskey();
}

void AccountTab::showAdding() {
    m_add->setLoading(m_model->adding());
    m_add->setEnabled(!m_model->adding());
}

QCoro::Task<> AccountTab::removePasskey(JSON passkey) {
    return m_model->removePasskey(std::move(passkey));
}

QCoro::Task<> AccountTab::signOutDevice(JSON device) {
    return m_model->signOutDevice(std::move(device));
}

} // namespace nolvar

#include "moc_AccountTab.cpp"
