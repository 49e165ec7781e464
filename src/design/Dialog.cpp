#include "design/Dialog.h"

#include "design/DialogCard.h"
#include "design/DialogHost.h"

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
