#include "design/Dialog.h"

#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/HeldInput.h"
#include "design/TypedInput.h"

#include <QDialog>
#include <QUuid>

namespace nolvar {

Dialog::Dialog(QWidget* owner, const QString& title, const std::optional<QString>& description, bool wide,
               QWidget* body, const QList<QWidget*>& footer)
    : QObject(owner), m_owner(owner), m_id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_wide(wide) {
    m_card = new DialogCard(title, description, body, footer);
    m_card->hide();
    connect(m_card, &DialogCard::closeRequested, this, &Dialog::dismiss);
}

Dialog::~Dialog() {
    if (m_presented && m_host)
        m_host->remove(m_id);
    delete m_card.data();
}

void Dialog::dismissDeclaredIn(const QWidget* root) {
    if (!root)
        return;
    // Closing one may delete another (an owner that ends its forms with its dialog).
    QList<QPointer<Dialog>> declared;
    for (Dialog* dialog : root->findChildren<Dialog*>())
        declared.append(dialog);
    for (const QPointer<Dialog>& dialog : declared)
        if (dialog)
            dialog->dismiss();
    // And the ones in a window of their own (a file picker), cancelled.
    QList<QPointer<QDialog>> windows;
    for (QDialog* window : root->findChildren<QDialog*>())
        if (window->isVisible())
            windows.append(window);
    for (const QPointer<QDialog>& window : windows)
        if (window)
            window->reject();
}

QCoro::Task<bool> Dialog::closeAfterSave(QWidget* form, std::function<QCoro::Task<bool>()> save,
                                         std::function<void()> close) {
    const QPointer<QWidget> self(form);
    // What the form reads is the save's from before it starts: a save that asks first (a leave) finds
    // nothing held in it.
    const TypedInput::Reading sent = TypedInput::sending(form);
    auto saving = save();
    const bool saved = co_await std::move(saving);
    if (!saved) {
        TypedInput::refused(sent);
        emit HeldInput::shared().changed();
        co_return false;
    }
    // Words typed while the save ran are the user's next ones: the form stays with them.
    if (!self || !TypedInput::heldIn(self).isEmpty())
        co_return true;
    if (close) {
        close();
        co_return true;
    }
    for (QWidget* up = self; up; up = up->parentWidget())
        if (auto* card = qobject_cast<DialogCard*>(up)) {
            emit card->closeRequested();
            break;
        }
    co_return true;
}

void Dialog::take() {
    m_taken = true;
    dismiss();
}

DialogCard* Dialog::card() const {
    return m_card;
}

void Dialog::setPresented(bool presented) {
    if (presented == m_presented)
        return;
    if (presented) {
        DialogHost* host = DialogHost::of(m_owner);
        if (!host)
            return;
        m_host = host;
        m_presented = true;
        m_taken = false;
        QPointer<Dialog> self(this);
        host->present(DialogEntry{m_id, m_wide, m_card.data(),
                                  [self] {
                                      if (self)
                                          self->dismiss();
                                  },
                                  m_holdsInput, m_keysBack, m_wait});
    } else {
        m_presented = false;
        if (m_host)
            m_host->remove(m_id, m_taken);
    }
    emit presentedChanged(m_presented);
}

} // namespace nolvar

#include "moc_Dialog.cpp"
