#include "seance/screens/ApartQuestion.h"

#include "design/Dialog.h"
#include "design/DialogHost.h"
#include "design/MButton.h"
#include "design/wording/Format.h"
#include "seance/Seance.h"

#include <utility>

namespace nolvar {

ApartQuestion::ApartQuestion(Seance& seance, std::function<QWidget*()> window, QObject* parent)
    : QObject(parent), m_seance(seance), m_window(std::move(window)) {
    // Followed once the séance's own step is over: a dialog never comes or goes in the middle of it.
    connect(&m_seance, &Seance::apartQuestionChanged, this, &ApartQuestion::follow, Qt::QueuedConnection);
    follow();
}

ApartQuestion::~ApartQuestion() {
    delete m_confirm.data();
    delete m_dialog.data();
}

QString ApartQuestion::sentence(const QDateTime& at, const QDateTime& now) {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QString day = dayLabel(dayKey(at, zone), dayKey(now, zone));
    // "Today" and "Yesterday" read in the middle of the sentence as any word does.
    if (day == QLatin1String("Today") || day == QLatin1String("Yesterday"))
        day = day.toLower();
    return QStringLiteral("A recording from ") + day +
           QStringLiteral(" was made before its account was known.");
}

void ApartQuestion::follow() {
    const std::optional<Seance::Apart>& asked = m_seance.apartQuestion();
    if (m_dialog && asked && asked->file == m_file)
        return;
    close();
    QWidget* owner = m_window ? m_window() : nullptr;
    if (!asked || !owner || !DialogHost::of(owner))
        return;
    m_file = asked->file;
    // The answer that hands nothing over comes first, where the keys land: a key pressed too soon neither
    // gives the recording to whoever is signed in nor deletes it.
    auto* notNow = new MButton(QStringLiteral("Not now"), nullptr, ButtonVariant::ghost, ControlSize::md);
    m_keep = new MButton(QStringLiteral("Keep it in this account"), nullptr, ButtonVariant::primary,
                         ControlSize::md);
    m_delete = new MButton(QStringLiteral("Delete it"), nullptr, ButtonVariant::dangerSoft, ControlSize::md);
    m_dialog = new Dialog(owner, QStringLiteral("Keep this recording?"),
                          sentence(asked->at, QDateTime::currentDateTime()), false, nullptr,
                          {notNow, m_keep.data(), m_delete.data()});
    const QString file = m_file;
    connect(notNow, &QAbstractButton::clicked, m_dialog, &Dialog::dismiss);
    // The answer lands after the key or click that gives it, never under the button's own event.
    connect(
        m_keep, &QAbstractButton::clicked, this, [this, file] { m_seance.keepApart(file); },
        Qt::QueuedConnection);
    // Deleting is for good: it is asked once more, with the keys on "Cancel", over the question, which comes
    // back when it is not.
    auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    auto* erase = new MButton(QStringLiteral("Delete"), nullptr, ButtonVariant::danger, ControlSize::md);
    m_confirm = new Dialog(owner, QStringLiteral("Delete the recording?"),
                           QStringLiteral("Nothing was sent, and everything recorded is erased now."), false,
                           nullptr, {cancel, erase});
    connect(m_delete, &QAbstractButton::clicked, m_confirm, &Dialog::present);
    connect(cancel, &QAbstractButton::clicked, m_confirm, &Dialog::dismiss);
    connect(
        erase, &QAbstractButton::clicked, this, [this, file] { m_seance.deleteApart(file); },
        Qt::QueuedConnection);
    // Put off, or closed with Escape, the scrim or its close button while still asked: the file waits for
    // the next sign-in. Taken after the host has closed it, so that the next question finds the host at rest.
    connect(
        m_dialog, &Dialog::presentedChanged, this,
        [this, file](bool presented) {
            const std::optional<Seance::Apart>& now = m_seance.apartQuestion();
            if (!presented && now && now->file == file)
                m_seance.putOffApart(file);
        },
        Qt::QueuedConnection);
    m_dialog->present();
}

void ApartQuestion::close() {
    m_file.clear();
    // The question goes first: with the confirmation gone before it, it would show again for a moment.
    Dialog* confirm = std::exchange(m_confirm, nullptr);
    if (Dialog* dialog = std::exchange(m_dialog, nullptr)) {
        m_keep = nullptr;
        m_delete = nullptr;
        dialog->disconnect(this);
        dialog->dismiss();
        dialog->deleteLater();
    }
    if (confirm) {
        confirm->dismiss();
        confirm->deleteLater();
    }
}

} // namespace nolvar

#include "moc_ApartQuestion.cpp"
