/*
 * Draws a capsule holding a state dot, a text and, if given, a trailing widget. The tone drives
 * both the dot and the text colour, so setTone() passes each change on to the two children. The
 * dot runs its spinner animation only while it is busy and visible, and each step of the animation
 * stores an angle and asks for a repaint.
 */
#include "design/Settled.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

// The 20-point state dot: a white check on success, the given icon, or a turning spinner.
class Settled::Dot : public QWidget {
public:
    // Only the icon's address is kept, so the icon must outlive the dot. The animation is not
    // started here: a dot that begins busy starts turning in showEvent().
    Dot(Tone tone, const Lucide& icon, QWidget* parent) : QWidget(parent), m_tone(tone), m_icon(&icon) {
        setFixedSize(20, 20);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toDouble();
            update();
        });
    }

    void setTone(Tone tone) {
        m_tone = tone;
        // Needs the new tone already stored, as it decides from m_tone whether to turn.
        syncTurning();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = Appearance::isDark(this);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, 20, 20));
        p.fillPath(circle, (m_tone == Tone::done ? Palette::success : Palette::line).resolve(dark));
        // A 4-point margin on each side leaves 20 - 2 * 4 = 12 points for the glyph, centred in
        // the circle.
        const QRectF inner(4, 4, 12, 12);
        switch (m_tone) {
        case Tone::done:
            paintIcon(p, Lucide::named(u"check"), inner, 2.5, Palette::onBrand.resolve(dark));
            break;
        case Tone::off:
            // The icon given at construction shows for this tone alone; it is kept through the
            // others, so a return to off shows it again.
            paintIcon(p, *m_icon, inner, iconWeight, Palette::textMuted.resolve(dark));
            break;
        case Tone::busy:
            paintSpinner(p, inner, m_angle, Palette::textMuted.resolve(dark));
            break;
        }
    }
    void showEvent(QShowEvent*) override { syncTurning(); }
    void hideEvent(QHideEvent*) override { m_turn.stop(); }

private:
    void syncTurning() {
        // A dot made busy while hidden stays still until showEvent() calls this again, so no timer
        // runs for something unseen.
        if (m_tone == Tone::busy && isVisible())
            m_turn.start();
        else
            m_turn.stop();
    }

    Tone m_tone;
    const Lucide* m_icon;
    SpinnerTurn m_turn;
    double m_angle = 0;
};

Settled::Settled(Tone tone, const Lucide& icon, const QString& text, QWidget* action, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_dot(new Dot(tone, icon, this)),
      m_label(new TokenLabel(text, systemFont(13), tone == Tone::done ? Palette::text : Palette::textMuted,
                             this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Spacing::md, Spacing::xsPlus, Spacing::xsPlus, Spacing::xsPlus);
    layout->setSpacing(Spacing::smPlus);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    layout->addWidget(m_label, 1, Qt::AlignVCenter);
    // The action is optional; adding it to the layout makes it a child of this widget, which then
    // owns it.
    if (action)
        layout->addWidget(action, 0, Qt::AlignVCenter);
    // The pill may shrink below its size hint but does not grow past it in width, and its height
    // stays at the hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void Settled::setTone(Tone tone) {
    m_tone = tone;
    m_dot->setTone(tone);
    // The same choice of colour as in the constructor; the two must stay in step.
    m_label->setColor(tone == Tone::done ? Palette::text : Palette::textMuted);
}

void Settled::setText(const QString& text) {
    m_label->setText(text);
}

QString Settled::text() const {
    return m_label->text();
}

void Settled::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QPainterPath capsule;
    // A radius of half the height makes the ends semicircles: a pill 32 points high gets a radius
    // of 16.
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, Palette::fill.on(this));
}

} // namespace nolvar

#include "moc_Settled.cpp"
