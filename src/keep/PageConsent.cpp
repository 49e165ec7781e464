/*
 * Asks the user whether pages may be read through accessibility and remembers the answer.
 * trusted() is the way in: after a stored yes it reports whether the bus is on, otherwise it may
 * put up the question and returns false without waiting. The reply arrives later in answer(),
 * which stores it, takes the dialog down and emits answered().
 */
#include "keep/PageConsent.h"

#include "client/Settings.h"
#include "design/Dialog.h"
#include "design/DialogHost.h"
#include "design/MButton.h"
#include "platform/AccessibilityBus.h"

#include <optional>

namespace nolvar {

PageConsent::PageConsent(QDBusConnection session, QObject* parent)
    : QObject(parent), m_session(std::move(session)) {}

PageConsent::~PageConsent() {
    // The dialog is built on the owner's window and not on this object, so it is taken down here.
    delete m_dialog.data();
}

Dialog* PageConsent::dialog() const {
    return m_dialog;
}

MButton* PageConsent::allowButton() const {
    return m_allow;
}

MButton* PageConsent::declineButton() const {
    return m_decline;
}

QCoro::Task<bool> PageConsent::trusted() {
    if (settings::pageConsentAllowed.read()) {
        // Only the bus is used after the wait: this object may be gone by then.
        const QDBusConnection session = m_session;
        const std::optional<bool> on = co_await AccessibilityBus::isOn(session);
        // An empty result counts as off.
        co_return on.value_or(false);
    }
    // Once the question has been shown it is not put again, whatever the answer was.
    if (settings::pageConsentAsked.read() || m_dialog)
        co_return false;
    // A question that could not be shown (no window yet) is asked again next time.
    if (ask())
        settings::pageConsentAsked.write(true);
    co_return false;
}

bool PageConsent::ask() {
    QWidget* owner = m_window ? m_window() : nullptr;
    if (!owner || !DialogHost::of(owner))
        return false;
    m_decline = new MButton(QStringLiteral("Leave it off"), nullptr, ButtonVariant::ghost, ControlSize::md);
    m_allow = new MButton(QStringLiteral("Turn it on"), nullptr, ButtonVariant::primary, ControlSize::md);
    m_dialog = new Dialog(owner, QStringLiteral("Read the page you keep?"),
                          QStringLiteral("When you keep part of a browser window, Nolvar can add the page's "
                                         "address and title. To read them it needs this computer's "
                                         "accessibility turned on, which lets the programs you run read what "
                                         "other windows show. A browser that is already open may need a "
                                         "restart first."),
                          false, nullptr, {m_decline.data(), m_allow.data()});
    // The answer lands after the click that gives it, never under the button's own event.
    connect(
        m_allow, &QAbstractButton::clicked, this, [this] { answer(true); }, Qt::QueuedConnection);
    connect(
        m_decline, &QAbstractButton::clicked, this, [this] { answer(false); }, Qt::QueuedConnection);
    // Closed with Escape, the scrim or its close button: a no.
    connect(m_dialog, &Dialog::presentedChanged, this, [this](bool presented) {
        if (!presented)
            answer(false);
    });
    m_dialog->present();
    if (m_dialog->isPresented())
        return true;
    // Returning false leaves pageConsentAsked unwritten, so a later trusted() can try again.
    delete m_dialog.data();
    return false;
}

void PageConsent::answer(bool yes) {
    if (!m_dialog)
        return;
    settings::pageConsentAllowed.write(yes);
    Dialog* dialog = m_dialog;
    // Cleared before dismiss(), whose presentedChanged would call answer(false) again and
    // overwrite a yes; the check at the top now stops that call.
    m_dialog = nullptr;
    dialog->dismiss();
    // This can run inside the dialog's own signal, so the deletion waits until that returns.
    dialog->deleteLater();
    // Not awaited, so answered() may go out before the bus is on.
    if (yes)
        switchOn(m_session);
    emit answered(yes);
}

// The session is taken by value, so the coroutine keeps its own copy across the wait and needs no
// member. The result is dropped because trusted() asks the bus afresh.
QCoro::Task<> PageConsent::switchOn(QDBusConnection session) {
    const bool done = co_await AccessibilityBus::switchOn(session);
    (void)done;
}

} // namespace nolvar

#include "moc_PageConsent.cpp"
