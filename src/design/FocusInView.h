#pragma once

#include <QObject>

namespace nolvar {

// A control that takes the keys inside a scroll area by the keyboard (Tab, a shortcut, or a landing after a
// rebuild, which lands as Tab does) is scrolled fully into view, with a margin for its ring, in every scroll
// area around it (the innermost first). A click, or code giving the keys back after one, leaves the view
// where it is.
class FocusInView : public QObject {
    Q_OBJECT
public:
    // Starts watching the application's focus (once).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusInView(QObject* parent);
};

} // namespace nolvar
