#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QWidget;

namespace nolvar {

// Where a control that has the keys stands: its kind, its name, its place in its window and the parts
// around it (the nearest first), to find its place again once it is gone.
struct KeySpot {
    QPointer<QWidget> widget;
    QByteArray kind;
    QString name;
    QPoint centre;
    QPointer<QWidget> window;
    QList<QPointer<QWidget>> parts;
    // The parts' kinds, to find one built again in the place of one that went.
    QList<QByteArray> partKinds;
    // Its middle in each of the parts, in the part's own coordinates.
    QList<QPoint> within;
    // The keys stood on the stop in the place of a control its own press left done: the spot is that
    // control's, and the keys come back to its place while it stays done.
    bool done = false;
    // The thing the control acts on (a record in a list, a card; see KeysLanding::markThing) and the things
    // beside it in the same list, the nearest first: where the keys go once the thing is gone.
    QString thing;
    QStringList thingsAfter;
    QStringList thingsBefore;
    // A part around the control on its way out, still shown while its successor is built beside it: it
    // counts as gone, and nothing in it takes the keys.
    QPointer<QWidget> leaving;

    // The spot of `control`; of the control a stop stands for, done, when it is one.
    static KeySpot of(QWidget* control);
    // The name a reader hears for `control`, by which a control built again is known.
    static QString nameOf(QWidget* control);
    // Whether `widget` can take the keys for the spot: a shown, enabled Tab stop of its window that keeps its
    // keys, outside the part on its way out.
    bool takes(QWidget* widget) const;
    // The control to take the keys in the spot's place: the same control built again there (same kind,
    // same name), else the nearest shown control in the nearest part that stays; none when no part stays.
    // A control that acts on a thing finds its place by the thing first: the same control built again in
    // it, else the thing's own stop; once the thing is gone, the stop of the thing after it (else before
    // it) in its list, never a control that acts on that one, else what stands in for the thing gone.
    QWidget* landing() const;
    // The same control built again in a part that stays, shown but still disabled: busy with the same press.
    QWidget* heir() const;
    // The same control built again in a part that stays (same kind, same name), enabled or not, not hidden
    // (it may wait for its first show).
    QWidget* rebuilt() const;
    // A control of the same kind built in the spot's very place, shown and disabled: the control in the state
    // its press left it in for good ("Kept").
    QWidget* successor() const;
    // The control itself while it stands and can take the keys, else its landing.
    QWidget* back() const;
    // Where the keys go by the thing the control acts on; null when that says nothing.
    QWidget* byThing() const;
};

// Where the keys go when the control that has them goes away: hidden, taken out, deleted or disabled, often
// because the part around it is built again (a row after an undo, a page after a reload). Qt would hand them
// to the next control of the window's chain, wherever it is, or to nothing; here they go to the spot's
// landing. Nothing moves when code puts the keys somewhere itself. A landing due while the window is
// inactive or a popup is open waits until the window has the keys again, unless the user clicks a control
// to bring the window back.
//
// A control the user pressed (by key or by pointer) that is disabled for that press, or by what the press did
// (kept, sent, added), whatever control it is, keeps the keys by a claim of its own until it is enabled again
// (they come back to it), or leaves (they land in its place, and a control built again there, still disabled,
// keeps them the same way): its neighbour would take the next key meant for it. Meanwhile they are on a stop
// in its place that reads as the control, unavailable, where Return does nothing; Tab goes on from there (a
// button spinning while busy claims them by claim() instead, with nothing focused, until it stops spinning).
// One claim holds at a time: a new one ends the one before. The claim ends as the keys go on from the stop,
// but the stop stays a place of its own while its control stands disabled: Tab comes back to it, and whatever
// gives the keys back (a dialog or the palette closing, a menu escaped, the window active again) gives them
// to it, by giveBack() or by the window's own memory of its control.
class KeysLanding : public QObject {
    Q_OBJECT
public:
    // Starts watching the application's focus (once).
    static void install();
    // Marks `widget` as the thing `key` (a record's row, a card), unique in its window: a control inside
    // it acts on it. Things that share a parent are a list, in the order they are laid out. When `widget`
    // takes Tab, it is the thing's own stop, which reads as the thing and acts on nothing.
    static void markThing(QWidget* widget, const QString& key);
    // `widget` takes the keys of a control of the thing `key` once that thing is gone with no thing beside
    // it (a card closed by its own button hands them to the field it stood over); inside the thing, it
    // takes them for a control of the thing that went while the thing stays or is built again (an edited
    // question's Send hands them to its Edit).
    static void landsFor(QWidget* widget, const QString& key);
    // The control the user pressed last, by key or by pointer, while the keys stay with it; null when none.
    static QWidget* lastPressed();
    // A control that lets go of the keys for a while (a button busy with its answer) keeps its claim on
    // them: meanwhile they land nowhere else, Tab goes on from its place and the other keys go to what holds
    // it. Once the claim ends, keys still with nothing go back to it, or land in its place when it cannot
    // take them.
    static void claim(QWidget* control, bool claimed);
    // The control that claims the keys while they are with nothing; null when none does.
    static QWidget* claimant();
    // Whether `control` claims the keys.
    static bool claims(const QWidget* control);
    // For a window, or a part that leads Tab round itself, as Qt asks it for the next control because the one
    // with the keys was disabled: a control the user pressed, disabled for that press, holds them instead,
    // and no neighbour takes them even for a moment. True when it does.
    static bool holdForPress();
    // Gives `control` the keys back after something held them for a while (a dialog, a toast): a control
    // that picks a part of itself as the keys come in (a list's row) keeps the part it had.
    static void giveBack(QWidget* control, Qt::FocusReason reason);
    // Gives the keys back to where `spot` stood: the control itself when it can take them; for a done spot,
    // the stop in its place, or in the place of the same control built again there, or of the control built
    // there in the state its press left; else the nearest control in its place.
    static void giveBack(const KeySpot& spot, Qt::FocusReason reason);
    // Where giveBack() gives the keys for `spot`; null when nothing there takes them.
    static QWidget* placeOf(const KeySpot& spot);
    // Whether the keys being given now come back to where they were.
    static bool givingBack();
    // The control whose place `widget` keeps when it is the stop that has the keys for a claim; else null.
    static QWidget* standsFor(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeysLanding(QObject* parent);
    void lost();
    void landLater();
    void land();
    // Where keys given back to `spot` go; `back`: to the control whose claim ended, or its place when it is
    // done, else to its neighbour.
    QWidget* place(const KeySpot& spot, bool back);
    // A key pressed (or a shortcut tried) while the keys are with nothing and their landing is due: they
    // land now, and the key goes to where they landed.
    bool keyAfterLanding(QKeyEvent* key);
    // A key pressed while the keys are with nothing and the control that lost them claims them.
    bool keyForClaim(QWidget* window, QKeyEvent* key);
    // The window of a waiting landing has the keys again: they land unless the window kept a control.
    void resume();
    // Whether the user's last press was on `control`.
    bool pressedFor(const QWidget* control) const;
    void notePress(QObject* watched, QEvent* event);
    // The control of `spot`, pressed and disabled, holds the keys till it is done.
    void hold(const KeySpot& spot);
    void endHold();
    // Ends the claim of `control` without landing the keys anywhere: another claim took over.
    void release(QWidget* control);
    // Keys with nothing while the held control claims them go to a stop in its place.
    void standInLater();
    void standIn();
    // The stop in the place of `control`: the one laid before, else a new one; null when no part there takes
    // keys.
    QWidget* layStop(QWidget* control);
    // The keys came to `stop`: its control claims them again.
    void holdAt(QWidget* stop);
    // The keys went on from `stop` to another control: its control's claim ends, the stop stays.
    void leftStop(QWidget* stop);
    // Takes the stop away; keys on it are left with nothing.
    void dropStop();
    // The keys `from` took while a claim holds them (the window coming back) return to the claim, and a
    // reader hears the control that claims them.
    void takeBack(QWidget* from);

    KeySpot m_holder;
    // The holder lost the keys to nothing and they have not landed yet.
    KeySpot m_lost;
    bool m_pending = false;
    // The keys go back to the control that lost them, which claimed them till now.
    bool m_back = false;
    // A key for a claim is on its way to what holds the control.
    bool m_forwarding = false;
    // The landing waits for its window to be active with no popup open.
    bool m_waiting = false;
    // The window became active again with no control kept while a landing was due: the control it hands
    // the keys to is nobody's choice.
    bool m_activationHands = false;
    QPointer<QWidget> m_handedOnActivation;
    // The control the user pressed last, while the keys stay on it.
    QPointer<QWidget> m_pressed;
    const QEvent* m_pressEvent = nullptr;
    // Pointer presses so far: one after a waiting landing resumed is the user's own choice.
    quint64 m_clicks = 0;
    // The pressed control that holds the keys by a claim made here.
    QPointer<QWidget> m_held;
    // The control Qt handed the keys to as the held control was disabled.
    QPointer<QWidget> m_handedTo;
    // The control whose claim holds now.
    QPointer<QWidget> m_claimed;
    // The stop that has the keys in the held control's place.
    QPointer<QWidget> m_stop;
};

} // namespace nolvar
