#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace nolvar {

// The transcript's toggle: a chevron that turns half a turn while the transcript shows, then "Hide" or
// "Show the transcript", in the brand's text colour; it dims while pressed. The turn takes 0.15 s, eased out
// (none with reduced motion).
class TranscriptToggle : public QAbstractButton {
public:
    explicit TranscriptToggle(QWidget* parent = nullptr);

    static constexpr int turnMs = 150;

    // Whether the transcript shows; `animated` turns the chevron over turnMs.
    void setShown(bool shown, bool animated);
    bool shown() const { return m_shown; }
    // The chevron's turn, in degrees: 0 while hidden, 180 while shown.
    double angle() const { return m_angle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_shown = false;
    double m_angle = 0;
    QVariantAnimation m_turn;
};

} // namespace nolvar
