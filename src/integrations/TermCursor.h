#pragma once

#include "design/Palette.h"

#include <QTimer>
#include <QWidget>

namespace nolvar {

// The terminal's block cursor: on for 0.55 s and off for 0.55 s in phase with the clock, so every cursor
// on screen blinks together; steady while the app's reduced motion is on.
class TermCursor : public QWidget {
    Q_OBJECT
public:
    explicit TermCursor(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {9, 18}; }
    // Whether the block shows at this moment (ms since the epoch).
    static bool litAt(qint64 msSinceEpoch, bool still);
    bool lit() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    QTimer m_tick;
};

// A 14-point glass bead of the window buttons.
class GlassBead : public QWidget {
    Q_OBJECT
public:
    GlassBead(const Token& color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {18, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Token& m_color;
};

} // namespace nolvar
