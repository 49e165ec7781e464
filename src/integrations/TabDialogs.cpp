/*
 * Makes a new Dialog for each open() and lets it go once it reports that it is no longer
 * presented. Clean-up and the dismissed callback hang on that signal alone, so closing by the user
 * and close() take the same path.
 */
#include "integrations/TabDialogs.h"

#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"

namespace nolvar {

void TabDialog::open(QWidget* owner, const QString& title, bool wide, QWidget* body,
                     const QList<QWidget*>& footer, std::function<void()> dismissed) {
    close();
    auto* dialog = new Dialog(owner, title, std::nullopt, wide, body, footer);
    m_dialog = dialog;
    QObject::connect(dialog, &Dialog::presentedChanged, dialog, [this, dialog, dismissed](bool presented) {
        if (presented)
            return;
        // An old dialog may report its end after open() has stored its successor, which must stay.
        if (m_dialog == dialog)
            m_dialog = nullptr;
        dialog->deleteLater();
        if (dismissed)
            dismissed();
    });
    dialog->present();
}

void TabDialog::setTitle(const QString& title) {
    if (m_dialog && m_dialog->card() && m_dialog->card()->titleLabel()->text() != title)
        m_dialog->card()->titleLabel()->setText(title);
}

void TabDialog::close() {
    if (Dialog* dialog = m_dialog)
        dialog->dismiss();
}

} // namespace nolvar
