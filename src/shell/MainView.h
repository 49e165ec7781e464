#pragma once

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

    void setFolded(bool folded);
    void setFullScreen(bool fullScreen);

signals:
    void foldRequested(bool folded);
    void searchRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(bool folded, bool fullScreen);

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
};

} // namespace nolvar
