/*
 * Puts a confirmation between a request to ask a question again and the loss of the turns after
 * it. Neither path through a dialog blocks: the function returns while the dialog is open, and the
 * action runs later from the confirming button. Callers must therefore not take a return as a sign
 * that the action ran.
 */
#include "ask/views/LaterTurnsAsk.h"

#include "ask/model/Conversation.h"
#include "ask/views/QuestionView.h"
#include "design/Dialog.h"
#include "design/DialogHost.h"
#include "design/MButton.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace nolvar {

QString laterTurnsText(qsizetype later) {
    if (later == 1)
        return QStringLiteral("This removes the question and answer after it.");
    return QStringLiteral("This removes the %1 questions and answers after it.").arg(later);
}

void askBeforeDroppingLater(QWidget* owner, qsizetype later, const QString& title, const QString& action,
                            std::function<void()> go) {
    // With nothing to lose, go runs before this function returns.
    if (later <= 0) {
        go();
        return;
    }
    if (!DialogHost::of(owner)) {
        // A window without in-window dialogs (the quick-ask panel) asks in a box of its own.
        auto* box = new QMessageBox(QMessageBox::Warning, title, laterTurnsText(later), QMessageBox::NoButton,
                                    owner->window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        QPushButton* cancel = box->addButton(QMessageBox::Cancel);
        QPushButton* confirm = box->addButton(action, QMessageBox::DestructiveRole);
        box->setDefaultButton(cancel);
        // Escape and Return both land on Cancel, so dropping turns takes a deliberate press.
        box->setEscapeButton(cancel);
        // With owner as the context, go is not called once owner has been destroyed.
        QObject::connect(confirm, &QAbstractButton::clicked, owner, std::move(go));
        box->open();
        return;
    }
    // Cancel comes first, so the dialog opens with the keys on it and Return keeps the thread.
    auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    auto* confirm = new MButton(action, nullptr, ButtonVariant::danger, ControlSize::md);
    auto* dialog = new Dialog(owner, title, laterTurnsText(later), false, nullptr, {cancel, confirm});
    // It guards the thread and what was typed for it: a change of place waits for the user's word.
    dialog->setHoldsInput(true);
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, &Dialog::dismiss);
    QObject::connect(confirm, &QAbstractButton::clicked, dialog, [dialog, go = std::move(go)] {
        dialog->take();
        go();
    });
    QObject::connect(dialog, &Dialog::presentedChanged, dialog, [dialog](bool presented) {
        // Deletion is deferred because the dialog is still emitting this signal.
        if (!presented)
            dialog->deleteLater();
    });
    dialog->present();
}

bool sendEditedQuestion(QuestionView* view, const QPointer<Conversation>& conversation, qint64 index,
                        const QString& text) {
    // With no conversation left there is nothing to send or confirm, so the caller is told it may
    // finish.
    if (!conversation)
        return true;
    const qsizetype later = conversation->laterQuestions(index);
    if (later == 0) {
        conversation->editAndResend(index, text);
        return true;
    }
    // The answer may come much later, so view and conversation are held by guarded pointers and
    // the text by copy. Each is checked separately: the question is still sent if its view has
    // gone.
    askBeforeDroppingLater(view, later, QStringLiteral("Send the edited question?"), QStringLiteral("Send"),
                           [view = QPointer<QuestionView>(view), conversation, index, text] {
                               if (conversation)
                                   conversation->editAndResend(index, text);
                               if (view)
                                   view->endEditing();
                           });
    // False means the question is still waiting for the user's word; the callback above closes the
    // editor once it is confirmed, and a cancel leaves the draft open.
    return false;
}

} // namespace nolvar
