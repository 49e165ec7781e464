#pragma once

#include "widgets/model/Placements.h"
#include "widgets/model/TimelineRunner.h"

#include <QCoroTask>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace nolvar {

class TokenLabel;
class WidgetFaceView;

// One placed widget: its timeline and the face of the entry shown now. On the desktop it is a window of its
// own, without a frame, below other windows, on every desktop and off the task bar, moved by dragging; on
// the board it is one tile among the others. A click that is not a drag opens the link under it; the
// context menu offers the kind's sizes and Remove.
class PlacedWidget : public QWidget {
    Q_OBJECT
public:
    PlacedWidget(Placement placement, const AppGroup& group, TimelineRunner::Clock clock, bool onDesktop,
                 QWidget* parent = nullptr);

    const Placement& placement() const { return m_placement; }
    void setFamily(WidgetFamily family);
    TimelineRunner& runner() { return m_runner; }
    WidgetFaceView* face() const { return m_face; }
    // Draws the shown entry again (a new entry, or the appearance changed).
    void rebuild();
    // Shows it where its placement says (on the desktop), asking the window manager to keep it below.
    void place();
    // The menu the context menu shows, for tests.
    QMenu* makeMenu();

    // Says `text` over the widget's face for a few seconds.
    void showNotice(const QString& text);
    // The notice shown now; empty when none.
    QString notice() const;

    // The host's opener of tapped links: through the desktop; when that fails, the widget tapped says so.
    static void openThroughDesktop(const QString& link, QWidget* from);
    static constexpr int noticeMs = 6000;

signals:
    void familyChosen(const QString& id, nolvar::WidgetFamily family);
    void removeChosen(const QString& id);
    void moved(const QString& id, const QPoint& topLeft);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> openAndTell(QString link, QPointer<PlacedWidget> placed);
    void placeNotice();

    Placement m_placement;
    bool m_onDesktop;
    TimelineRunner m_runner;
    WidgetFaceView* m_face = nullptr;
    QPointer<QWidget> m_notice;
    QPoint m_pressGlobal;
    QPoint m_pressTopLeft;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace nolvar
