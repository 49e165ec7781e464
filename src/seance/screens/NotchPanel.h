#pragma once

#include <QWidget>

#include <functional>

namespace nolvar {

class NotchModel;
class NotchPillView;
class Seance;

// The pill's window: frameless, kept above every other window and panel, on every desktop, never taking
// the keyboard focus nor activating the app, with a clear background. It tells `onHover` when the pointer
// enters (true) or leaves (false) it. Its frame is set by the controller alone.
class NotchPanel : public QWidget {
    Q_OBJECT
public:
    NotchPanel(NotchModel& model, Seance& seance);

    NotchPillView* pill() const { return m_pill; }
    std::function<void(bool)> onHover;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    NotchPillView* m_pill;
};

} // namespace nolvar
