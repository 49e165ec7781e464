#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace nolvar {

class DialogCard;
class DialogHost;

// A dialog declared by a screen: title, optional description, width, body and footer buttons, and the
// presented flag, which is the one truth about whether it is open. Presenting shows it through the
// DialogHost of the owner's window; the close button, Escape and a click on the scrim set the flag back
// to false (presentedChanged tells the owner), as does the owner itself, for instance after a save.
// The identity is made once per declaration, so presenting it again is the same dialog.
class Dialog : public QObject {
    Q_OBJECT
public:
    // `owner` is the declaring widget (the dialog lives as long as it); the dialog takes ownership of
    // `body` and `footer`.
    Dialog(QWidget* owner, const QString& title, const std::optional<QString>& description, bool wide,
           QWidget* body, const QList<QWidget*>& footer = {});
    ~Dialog() override;

    // An upper-case UUID without braces.
    QString id() const { return m_id; }
    bool isWide() const { return m_wide; }
    bool isPresented() const { return m_presented; }
    // Opens or closes it; opening does nothing when the owner's window has no dialog host.
    void setPresented(bool presented);
    void present() { setPresented(true); }
    void dismiss() { setPresented(false); }
    // The user took what a question guarding their input offered (its confirming button): it closes, and a
    // change that waited for it may follow. Closed any other way, the question was declined.
    void take();
    // A question that guards what the user typed or asked holds it while it shows, before anything in it
    // was touched: what would replace the screen waits for it. Set before presenting.
    void setHoldsInput(bool holds) { m_holdsInput = holds; }
    // Closed without being taken, it gives the keys back to `widget` rather than to what had them as it
    // opened: a question about a field that holds what was typed, asked by a click or a menu elsewhere,
    // returns to the field once kept. Set before presenting.
    void setKeysBack(QWidget* widget) { m_keysBack = widget; }
    // A wait that no stray click or key ends: a click on the scrim leaves it open, and it opens with the keys
    // on itself rather than on a button, so a Space or Return typed for the page presses nothing. Set before
    // presenting.
    void setWait(bool wait) { m_wait = wait; }

    DialogCard* card() const;

    // The one way a form in a dialog closes on its save: what the controls under `form` read now goes out in
    // the save `save` starts, and once it has saved `close` runs (none: the dialog that shows `form` closes).
    // What was typed or picked in the form meanwhile is the user's next edit: the form stays with it, to be
    // saved in turn. Refused, what the save carried counts as unsaved again and the form stays. True when
    // saved.
    static QCoro::Task<bool> closeAfterSave(QWidget* form, std::function<QCoro::Task<bool>()> save,
                                            std::function<void()> close = {});

    // Closes, as the user would, every dialog declared by `root` or a widget in it, and cancels every dialog
    // window parented there (a file picker): what they were opened for leaves the screen with it.
    static void dismissDeclaredIn(const QWidget* root);

signals:
    void presentedChanged(bool presented);

private:
    QWidget* m_owner;
    QString m_id;
    bool m_wide;
    bool m_presented = false;
    bool m_holdsInput = false;
    QPointer<QWidget> m_keysBack;
    bool m_wait = false;
    bool m_taken = false;
    QPointer<DialogCard> m_card;
    // The host it is presented in.
    QPointer<DialogHost> m_host;
};

} // namespace nolvar
