#pragma once

#include "design/Palette.h"

#include <QWidget>

namespace nolvar {

struct Lucide;

// A coloured capsule label, 20 points high: a short text (11 semibold, one line), optionally after an icon.
class Badge : public QWidget {
    Q_OBJECT
public:
    enum class Tone { neutral, brand, success, warning, danger };

    Badge(Tone tone, const QString& text, const Lucide* icon = nullptr, QWidget* parent = nullptr);

    static constexpr int capsuleHeight = 20;

    // Text and icon colour, and capsule fill, of a tone.
    static const Token& foreground(Tone tone);
    static const Token& background(Tone tone);

    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone m_tone;
    QString m_text;
    const Lucide* m_icon;
};

} // namespace nolvar
