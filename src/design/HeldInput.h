#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace nolvar {

// The fields outside a dialog that hold what the user is writing (a question edited in place): while one
// holds, what would replace its screen waits for it, as for a dialog holding typed text. Main thread only.
class HeldInput : public QObject {
    Q_OBJECT
public:
    static HeldInput& shared();

    // `field` holds the user's input from now on, or no longer; a field that goes is given up.
    void setHeld(QWidget* field, bool held);
    // The field under `root` that holds the user's input (shown there or hidden with `root` alone); none
    // when none does.
    QWidget* heldIn(const QWidget* root) const;
    // The user chose to leave `field`: its owner ends the edit without keeping what was typed there.
    void giveUp(QWidget* field) { emit giveUpAsked(field); }

signals:
    // A field began or stopped holding the user's input.
    void changed();
    // The user chose to leave `field`, what it holds with it.
    void giveUpAsked(QWidget* field);

private:
    QList<QPointer<QWidget>> m_fields;
};

} // namespace nolvar
