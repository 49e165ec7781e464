#pragma once

#include "design/Palette.h"

#include <QFont>
#include <QVariantAnimation>
#include <QWidget>

namespace nolvar {

// A one-line text struck through from its leading to its trailing end, in the text's own colour, over
// 0.5 s (ease-out) from the first time it is shown; with reduced motion the struck text fades in over
// 0.3 s with the line already full length.
class ErasingText : public QWidget {
    Q_OBJECT
public:
    ErasingText(const QString& text, const QFont& font, const Token& color, QWidget* parent = nullptr);

    static constexpr int durationMs = 500;
    static constexpr int stillDurationMs = 300;

    struct State {
        double width;   // the drawn fraction of the strike
        double opacity; // of the struck copy
        friend bool operator==(const State&, const State&) = default;
    };
    static State stateAt(double ms, bool still);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    Token m_color;
    bool m_appeared = false;
    bool m_still = false;
    double m_elapsed = 0;
    QVariantAnimation m_clock;
};

} // namespace nolvar
