#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace nolvar {

// The one rule for what the user has put into a control and not yet had saved: a control holds while its
// value differs from its baseline, the value it was last given or saved with. A control has no baseline,
// and holds nothing, until the user first works it (a key, a press, a drop): its baseline is then the value
// it read just before. A value its owner gives it afterwards (a load, a draft put back) is a new baseline,
// so it holds nothing; a value the app writes while the user types (a handle made lower case) is part of
// the typing. A save makes the values it sends the baseline as it goes, since it finishes whatever the user
// does next: what is typed after it holds, and a save refused puts the baselines back, so what it sent
// holds again.
//
// A text field counts wherever it is; another control that declares its value (Qt's user property: a
// switch, a picked day, time or option) counts once something watches it (a form whose picks wait for a
// Save, an open dialog) and touches it. A field whose owner keeps its text itself, or whose text is a query
// that loses nothing (a search), never holds.
class TypedInput {
public:
    // What controls read as a save of them went out, and their baselines before it.
    struct Reading {
        QList<QPointer<QWidget>> controls;
        QList<QVariant> values;
        QList<QVariant> before;
    };

    // A key or a press reached `receiver`: the text field it is (or is in) keeps its value from before it.
    static void touchText(QWidget* receiver);
    // A key or a press reached `receiver` under `root`: the controls that declare a value on its way up to
    // `root` keep their values from before it.
    static void touchPicks(QWidget* receiver, const QWidget* root);
    // Whether `control` reads otherwise than its baseline.
    static bool differs(const QWidget* control);
    // The controls under `root` (in its window) that read otherwise than their baselines.
    static QList<QWidget*> heldIn(const QWidget* root);
    // A save of what the controls under `root` read now goes out: what they read is their baseline.
    static Reading sending(const QWidget* root);
    // The save of `reading` was refused: each control whose baseline is still what was sent has its
    // baseline from before back.
    static void refused(const Reading& reading);
    // What is under `root` now reads as its owner holds it (loaded afresh, or given up): nothing there holds.
    static void forget(const QWidget* root);
    // The owner gives `control` (a field, or a row of them) the value it holds now, as every load and reload
    // does: `put` writes it in, and it is the baseline from then on. A control that holds (it, or anything in
    // it, reads otherwise than its baseline: typed or picked since it was last given or saved) keeps what
    // the user put there and its hold, and `put` is not run. True when given.
    static bool give(QWidget* control, const std::function<void()>& put);
    // The text of a field the user can type into; none for anything else.
    static std::optional<QString> textOf(const QWidget* control);
    // Whether `control` is a text field whose text its owner keeps, or a query: it never holds.
    static bool keptByOwner(const QWidget* control);
    // What a person calls `control`: its name, else its placeholder.
    static QString nameOf(const QWidget* control);
};

} // namespace nolvar
