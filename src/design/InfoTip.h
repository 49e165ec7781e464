#pragma once

#include "design/PressStyle.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace nolvar {

class Popover;

// A small "info" icon that opens a list of short points: on hover after 0.2 s (closing 0.15 s after the
// pointer leaves), or at once on click, where a click pins it open. Pressed from the keys (Space, Return),
// it opens with the keys in the points, each a stop read as text, and Escape gives them back to the icon.
// With no items it shows nothing.
class InfoTip : public QAbstractButton {
    Q_OBJECT
public:
    InfoTip(const QString& label, const QStringList& items, QWidget* parent = nullptr);
    ~InfoTip() override;

    bool isOpen() const { return m_open; }
    bool isPinned() const { return m_pinned; }
    QStringList items() const { return m_items; }
    // The popover while the tip is open (for tests and the gallery).
    Popover* popover() const { return m_popover; }

    QSize sizeHint() const override;

    // What a click on the trigger and the pointer entering (true) or leaving (false) do.
    void trigger();
    void hoverChanged(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // `keys`: the popover takes the keys into the points.
    void setOpen(bool open, bool keys = false);

    QStringList m_items;
    bool m_open = false;
    bool m_pinned = false;
    bool m_pendingOpen = false;
    // A key is pressing the icon now.
    bool m_byKeys = false;
    // The open popover holds the keys.
    bool m_keysInside = false;
    QTimer m_hovering;
    PressStyle m_press;
    QPointer<Popover> m_popover;
};

} // namespace nolvar
