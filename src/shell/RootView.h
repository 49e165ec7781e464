#pragma once

#include <QPointer>
#include <QWidget>

namespace nolvar {

class AppModel;
class MainView;
class PlaceScreens;
class SearchPaletteLayer;
class SignInScreen;

// The root view of the main window: a waiting mark while the app model is launching, the sign-in screen
// when signed out, and the main view when signed in; over them the search palette, the toasts and the
// dialogs, in that order. It keeps the sidebar's fold in the setting settings::railFolded and toggles the
// palette on "nolvar.search" while signed in. The window makes a new root each time it is shown.
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(AppModel& app, PlaceScreens& screens, QWidget* parent = nullptr);

    bool folded() const { return m_folded; }
    void setFolded(bool folded);
    bool searching() const { return m_searching; }
    void setSearching(bool searching);
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool fullScreen);

    // The content shown for the phase.
    QWidget* content() const { return m_content; }
    SignInScreen* signInScreen() const;
    MainView* mainView() const;
    SearchPaletteLayer* paletteLayer() const { return m_palette; }
    // The toast host (above the palette) and the dialog host (above everything).
    QWidget* toastHost() const { return m_toasts; }
    QWidget* dialogHost() const { return m_dialogs; }

signals:
    void searchingChanged(bool searching);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPhase();
    // Gives the keys to the phase's screen as it takes them when it comes.
    void focusHome();
    void toggleSearch();
    void placeOverlays();

    AppModel& m_app;
    PlaceScreens& m_screens;
    QPointer<QWidget> m_content;
    SearchPaletteLayer* m_palette;
    QWidget* m_toasts;
    QWidget* m_dialogs;
    bool m_folded;
    bool m_searching = false;
    bool m_fullScreen = false;
};

} // namespace nolvar
