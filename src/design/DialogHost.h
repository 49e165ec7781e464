#pragma once

#include "design/DialogEntry.h"
#include "design/KeysLanding.h"
#include "design/Metrics.h"
#include "design/TypedInput.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace nolvar {

// The window's overlay for in-window dialogs. It draws the last presented dialog as a card (448 points
// wide, 672 when wide, less when the window is narrower) over a scrim that dims the whole window; the
// dialogs presented before it wait underneath and come back when it closes. Escape, a click on the scrim
// and the card's close button close the top dialog only; a click on the card does nothing, and neither does
// one on the scrim while the dialog holds changes: what was typed, picked or switched in it since it opened
// (TypedInput's rule), or is kept on the scrim (a wait). A click or key that began before the card was drawn
// (made as it came, or waiting while the app was busy) does nothing in the dialog. With no dialog the host is
// hidden and every click reaches the window. Cards and scrim come and go with the standard ease.
//
// The top dialog holds the keys: it opens with the focus on its first field (else its first control),
// Tab and Shift+Tab go round its controls only, Return in a one-line field that has no action of its own
// presses the card's primary button, and closing gives the focus back to what had it when it opened.
//
// Screens present through Dialog (a declaration kept by the screen); the host is found from any widget
// through its window.
class DialogHost : public QWidget {
    Q_OBJECT
public:
    // Installs the host over `window` (normally the main window's root widget), above its other children.
    explicit DialogHost(QWidget* window);

    // The host of the window that `widget` belongs to; none when that window has none.
    static DialogHost* of(const QWidget* widget);

    static constexpr int narrowWidth = 448;
    static constexpr int wideWidth = 672;
    static constexpr int cardPadding = Spacing::xl;
    static constexpr int windowMargin = Spacing::lg;
    static constexpr double cardRadius = Radius::sheet;

    // Shows `entry` on top; an entry with the same id already presented moves to the top.
    void present(const DialogEntry& entry);
    // Takes the entry away (its content goes back to no parent, hidden); nothing when it is not presented.
    // `taken`: the user took what it offered (a question guarding their input confirmed).
    void remove(const QString& id, bool taken = false);
    // Closes, as the user would, each dialog that holds what was typed, picked or switched in it, the top
    // one first: the user chose to leave it.
    void giveUpChanges();
    // Closes the top dialog as the user would (its entry's dismiss).
    void dismissTop();
    // Puts the keys where the window has them when no dialog is there (the shown screen's first field). A
    // dialog that closes with nothing earlier to give them back to gives them there, not to whatever
    // control follows it in the window's chain.
    void setHome(std::function<void()> home) { m_home = std::move(home); }

    const QList<DialogEntry>& entries() const { return m_entries; }
    // The id of the dialog drawn now; empty when none.
    QString topId() const;
    // The card's frame in host coordinates (empty when none).
    QRect cardRect() const;
    // The top card's Tab stops, in Tab order.
    QList<QWidget*> stops() const;
    // Whether a presented dialog holds what the user typed, picked or switched in it since it opened, or
    // is a question that guards what the user typed or asked.
    bool holdsChanges() const;
    // What a person calls each control that holds what was typed, picked or switched in a presented dialog.
    QStringList heldNames() const;

signals:
    // A dialog was presented or taken away.
    void entriesChanged();
    // A question guarding the user's input closed without its offer taken.
    void guardDeclined();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class Frame;
    // What had the focus before a dialog opened, and whether it had it from the keyboard.
    struct Opener {
        QPointer<QWidget> widget;
        bool byKeyboard = false;
        // Where it stood: a page built again while the dialog was open has it in its place.
        KeySpot spot;
    };
    // Where the keys go back as a dialog closes: to its opener, or, closed without being taken, to the
    // widget it asked about.
    struct Return {
        Opener opener;
        QPointer<QWidget> asked;
        KeySpot askedSpot;
    };
    bool isStop(const QWidget* widget) const;
    // Whether `event`, on its way to `watched`, is a press on the host that began before the top card showed:
    // one aimed at what lay there before (made as the card came, or waiting while the app was busy).
    bool pressBeforeShown(QObject* watched, QEvent* event) const;
    // Whether `event` is the second press of a double click whose first press came before the top card was
    // drawn: it was aimed at what lay there, as the first was.
    bool pairedBeforeShown(QObject* watched, QEvent* event) const;
    // Whether `widget` lies in the window under the host, where the scrim covers it.
    bool covers(const QWidget* widget) const;
    void focusFirst();
    void pressMainAction();
    // Whether the top dialog's controls read otherwise than the user found them.
    bool holdsTypedInput() const;
    static bool holdsTyped(const DialogEntry& entry);
    void showTop();
    void place();
    void release(QWidget* content);
    void updateVisibility();
    int cardWidth() const;

    QList<DialogEntry> m_entries;
    QString m_shownId;
    Frame* m_frame;
    QScrollArea* m_scroll;
    // The scrim's presence, and the card's entrance (or the old card's exit picture).
    QVariantAnimation m_scrim;
    QVariantAnimation m_card;
    QVariantAnimation m_leave;
    QPixmap m_leaving;
    QPoint m_leavingAt;
    double m_scrimLevel = 0;
    bool m_pressOnScrim = false;
    // When the top card was first drawn, on the clock the window system stamps input with; none till then.
    std::optional<quint32> m_shownAt;
    QHash<QString, Return> m_openers;
    std::function<void()> m_home;
};

} // namespace nolvar
