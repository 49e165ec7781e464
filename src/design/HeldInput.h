#pragma once

#include "design/TypedInput.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace nolvar {

// What holds the user's input outside a dialog: while something under the window holds, what would replace
// its screen waits for it, as for a dialog holding typed text. Main thread only.
//
// Every text field the user can type into holds, with no registration, while its text differs from what it
// was last given or saved with (TypedInput's rule, which the dialog host follows too). A form whose picks
// wait for a Save (a select, a day) holds the same way once it is watched. A field says, once where it is
// made, when its owner keeps the text itself across a way out (a chat's unsent words, a search query) or
// saves it as the field is left (an entry's blocks); fields asked for by hand (a question edited in place)
// hold while they are set. A save lets go of what it sent when it lands, not when it goes out: a refused
// save leaves the field holding.
class HeldInput : public QObject {
    Q_OBJECT
public:
    // What the owner of a field does with its text on a way out of the screen.
    enum class Keeping {
        // Nothing: the text is lost, so a way out asks first.
        asks,
        // The owner keeps it (a chat's unsent words), or it is a query that loses nothing: no way out asks.
        byOwner,
        // The owner saves it as the field is left: a way out leaves it first, so that it saves.
        whenLeft,
    };

    static HeldInput& shared();

    // `field` holds the user's input from now on, or no longer; a field that goes is given up.
    void setHeld(QWidget* field, bool held);
    // What the owner of `field` (a text field) does with its text on a way out; `asks` unless said.
    static void setKeeping(QWidget* field, Keeping keeping);
    static Keeping keeping(const QWidget* field);
    // The picks under `form` (a select, a day, a switch) hold from the user's first touch while they read
    // otherwise than before it; its text fields hold as every text field does.
    void watchForm(QWidget* form);
    // What `root` reads now is on its way in `save`, which finishes whatever the user does next: it holds
    // nothing from now on, and holds again when the save is refused.
    void savingIn(const QWidget* root, QCoro::Task<bool> save);

    // A field under `root` that holds the user's input (shown there or hidden with `root` alone); none
    // when none does.
    QWidget* heldIn(const QWidget* root) const;
    // Every field and form under `root` that holds, a form as itself.
    QList<QWidget*> allHeldIn(const QWidget* root) const;
    // The user chose to leave what holds under `root`: every owner ends its edit without keeping what was
    // typed there.
    void giveUpIn(QWidget* root);
    // The user chose to leave `field`: its owner ends the edit without keeping what was typed there.
    void giveUp(QWidget* field);
    // A way out of the screen under `root` is taken: each field there that saves when left is left now, so
    // that its save goes out before what follows (a sign-out's end of the token).
    void leaveIn(const QWidget* root);

    // `field`, which saves as it is left, hands what was typed there to its save: `save` begins the change
    // at once, and the field holds nothing from then on. Refused, the change's toast offers "Edit again",
    // which asks the field's owner (againAsked) to open the field again with `typed` in it, while the field
    // is there.
    void handOver(QWidget* field, const QString& typed, const std::function<void()>& save);
    // The same for a dialog that closes as it saves: "Edit again" runs `back` with `typed` while `owner` is
    // there, which opens the dialog again with the text.
    static void handOver(QObject* owner, const QString& typed, const std::function<void()>& save,
                         std::function<void(const QString&)> back);
    // Puts `typed` into `field` as the user's own typing: it holds, so that leaving it saves or asks again.
    static void putTyped(QWidget* field, const QString& typed);

signals:
    // A field began or stopped holding the user's input (one asked for by hand, or given up).
    void changed();
    // The user chose to leave `field`, what it holds with it.
    void giveUpAsked(QWidget* field);
    // `field`, which saves when left, is to be left now: its owner ends the edit as a loss of the keys does.
    void leaveAsked(QWidget* field);
    // The save of what was typed in `field` was refused and the user asked to edit it again: its owner opens
    // it with `typed` in it (putTyped) and gives it the keys.
    void againAsked(QWidget* field, const QString& typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HeldInput();
    bool inForm(const QWidget* widget) const;

    QList<QPointer<QWidget>> m_fields;
    QList<QPointer<QWidget>> m_forms;
};

} // namespace nolvar
