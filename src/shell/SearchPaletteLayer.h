#pragma once

#include "design/KeysLanding.h"
#include "design/Transition.h"
#include "shell/SearchPalette.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace nolvar {

class AppModel;
class SearchPalette;

// The palette's layer over the main window: while open, a scrim over the whole window (a click on it
// closes) and the palette 16 points from the sides and 12 % of the height from the top. A new palette is
// made at each opening and dropped at each closing, so every opening starts afresh. Scrim and palette fade
// in and out over 0.15 s (at once with reduced motion); a closing palette fades as a picture, taking no
// clicks and no keys.
class SearchPaletteLayer : public QWidget {
    Q_OBJECT
public:
    explicit SearchPaletteLayer(AppModel& app, QWidget* parent = nullptr);

    bool isOpen() const { return m_palette != nullptr; }
    void setOpen(bool open);
    SearchPalette* palette() const { return m_palette; }
    // How far the layer has faded in: 0 gone, 1 fully shown.
    double level() const { return m_level; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void fadeTo(double target);
    void setLevel(double level);

    AppModel& m_app;
    QPointer<SearchPalette> m_palette;
    // What had the keys when the palette opened; they go back there, or to its place, when it closes.
    KeySpot m_returnFocus;
    Transition m_fade;
    double m_level = 0;
    // The closed palette as it last looked, while it fades out.
    QPixmap m_leaving;
    QRect m_leavingAt;
};

} // namespace nolvar
