#pragma once

#include "design/Transition.h"

#include <QWidget>

namespace nolvar {

class AppModel;
class IconButton;
class PlaceScreens;
class PlaceView;
class Rail;

// The signed-in layout of the main window: the sidebar (264 points, unless folded) with its divider, and
// the content area showing the place router. Outside full screen a slim bar over the content holds the
// sidebar toggle (the window's title bar belongs to the window manager); in full screen the sidebar
// carries its own "Hide the sidebar" button and, while folded, "Show the sidebar" floats over the content.
// Folding and unfolding ease over 0.15 s, the sidebar fading as the content takes or gives back its room;
// with reduced motion they happen at once.
class MainView : public QWidget {
    Q_OBJECT
public:
    MainView(AppModel& app, PlaceScreens& screens, QWidget* parent = nullptr);

    static constexpr int railWidth = 264;
    static constexpr int barHeight = 44;

    Rail* rail() const { return m_rail; }
    PlaceView* placeView() const { return m_placeView; }
    IconButton* toggle() const { return m_toggle; }
    IconButton* showButton() const { return m_show; }
    IconButton* hideButton() const { return m_hide; }

    // `animate` false puts the sidebar in place at once (a view made folded).
    void setFolded(bool folded, bool animate = true);
    void setFullScreen(bool fullScreen);
    // The sidebar's column, and how much of it shows: 1 unfolded, 0 folded, between while it moves.
    QWidget* side() const { return m_side; }
    double sideShown() const { return m_sideShown; }
    bool isFolding() const { return m_fold.isRunning(); }

signals:
    void foldRequested(bool folded);
    void searchRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(bool folded, bool fullScreen);
    void setSideShown(double shown);

    QWidget* m_side;
    Rail* m_rail;
    QWidget* m_bar;
    IconButton* m_toggle;
    IconButton* m_hide;
    IconButton* m_show;
    PlaceView* m_placeView;
    QWidget* m_content;
    bool m_folded = false;
    bool m_fullScreen = false;
    double m_sideShown = 1;
    Transition m_fold;
};

} // namespace nolvar
