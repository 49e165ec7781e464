#pragma once

#include "shell/SearchPalette.h"

#include <QPointer>
#include <QWidget>

namespace nolvar {

class AppModel;
class SearchPalette;

// The palette's layer over the main window: while open, a scrim over the whole window (a click on it
// closes) and the palette 16 points from the sides and 12 % of the height from the top. A new palette is
// made at each opening and dropped at each closing, so every opening starts afresh.
class SearchPaletteLayer : public QWidget {
    Q_OBJECT
public:
    explicit SearchPaletteLayer(AppModel& app, QWidget* parent = nullptr);

    bool isOpen() const { return m_palette != nullptr; }
    void setOpen(bool open);
    SearchPalette* palette() const { return m_palette; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    AppModel& m_app;
    QPointer<SearchPalette> m_palette;
};

} // namespace nolvar
