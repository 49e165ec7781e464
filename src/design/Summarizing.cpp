/*
 * Paints a waiting picture with a title and a changing caption, and tells its owner when to move
 * on. Each paint has the model draw itself at the seconds elapsed since construction, then lays
 * the text over it. A timer steps the captions, and an animation's progress places the old or the
 * new one. Marking the view done fades the text, stops that timer and lands the model, whose
 * flags, read back while painting, become the two signals. With reduced motion the signals come
 * straight from that call instead.
 */
#include "design/Summarizing.h"

#include "design/Appearance.h"
#include "design/Ease.h"
#include "design/Fonts.h"
#include "design/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nolvar {

namespace {

QFont titleFont() {
    return systemFont(15, semibold);
}

QFont captionFont() {
    return systemFont(13);
}

} // namespace

const QStringList& Summarizing::captions() {
    static const QStringList texts = {
        QStringLiteral("Reading the transcript"),
        QStringLiteral("Telling who said what"),
        QStringLiteral("Finding the decisions"),
        QStringLiteral("Writing the action points"),
        QStringLiteral("Keeping the figures word for word"),
    };
    return texts;
}

Summarizing::Summarizing(QWidget* parent) : QWidget(parent), m_model(800) {
    m_began.start();
    setFixedHeight(viewHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(tr("Nolvar is summarizing"));
    m_steps.setInterval(stepMs);
    connect(&m_steps, &QTimer::timeout, this, &Summarizing::advanceStep);
    const Ease& ease = standardEase();
    for (QVariantAnimation* a : {&m_captionChange, &m_titleFade}) {
        setEase(*a, ease);
        connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_captionChange.setStartValue(0.0);
    m_captionChange.setEndValue(1.0);
    m_titleFade.setStartValue(1.0);
    m_titleFade.setEndValue(1.0);
    m_steps.start();
}

double Summarizing::elapsed() const {
    return double(m_began.elapsed()) / 1000.0;
}

void Summarizing::advanceStep() {
    m_previousStep = m_step;
    // The index wraps, so step 4, the last of the five captions, is followed by 0. The step left
    // behind is kept because the first half of the change still draws it.
    m_step = (m_step + 1) % int(captions().size());
    m_captionChange.start();
    update();
}

void Summarizing::setDone(bool done) {
    if (done == m_done)
        return;
    m_done = done;
    // A fade under way is taken over where it stands: undone at 0.4, the text climbs from 0.4 to 1
    // without a jump. At rest the level is that of the state being left, hence 1 when done turns
    // true.
    const double level = m_titleFade.state() == QAbstractAnimation::Running
                             ? m_titleFade.currentValue().toDouble()
                             : (done ? 1.0 : 0.0);
    m_titleFade.stop();
    m_titleFade.setStartValue(level);
    m_titleFade.setEndValue(done ? 0.0 : 1.0);
    m_titleFade.start();
    if (!done) {
        m_steps.start(); // the captions come back; the picture stays as the landing left it
        return;
    }
    m_steps.stop();
    if (Appearance::shared().reducedMotion()) {
        emit writing();
        emit gone();
        return;
    }
    m_model.land(elapsed());
}

void Summarizing::showEvent(QShowEvent*) {
    m_frames.follow();
}

void Summarizing::hideEvent(QHideEvent*) {
    m_frames.stop();
}

void Summarizing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool reduced = Appearance::shared().reducedMotion();
    const double t = elapsed();
    const ConstellationModel::Flags flags = m_model.draw(p, reduced, width(), height(), t, topReserve);
    // The owner hears of it after this frame, never from inside the drawing.
    if (flags.writing && !m_wrote) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Several frames may each queue this call before the first one is delivered, so
                // the flag is tested again here and the later calls do nothing.
                if (m_wrote)
                    return;
                m_wrote = true;
                emit writing();
            },
            Qt::QueuedConnection);
    }
    if (flags.gone && !m_left) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_left)
                    return;
                m_left = true;
                emit gone();
            },
            Qt::QueuedConnection);
    }

    const double titleLevel = m_titleFade.state() == QAbstractAnimation::Running
                                  ? m_titleFade.currentValue().toDouble()
                                  : (m_done ? 0.0 : 1.0);
    if (titleLevel <= 0)
        return;
    p.setOpacity(titleLevel);
    const QFont title = titleFont();
    const QFontMetricsF titleMetrics(title);
    const QString text = tr("Nolvar is summarizing");
    QPainterPath path;
    path.addText(QPointF(0, titleMetrics.ascent()), title, text);
    const QList<QColor> colors = m_model.textGradient(reduced, t);
    QLinearGradient gradient(QPointF(0, 0), QPointF(titleMetrics.horizontalAdvance(text), 0));
    gradient.setColorAt(0, colors[0]);
    gradient.setColorAt(0.5, colors[1]);
    gradient.setColorAt(1, colors[2]);
    p.fillPath(path, gradient);

    const QFont caption = captionFont();
    const QFontMetricsF captionMetrics(caption);
    p.setFont(caption);
    const QColor muted = Palette::textMuted.on(this);
    const double baseline = titleMetrics.height() + captionMetrics.ascent();
    const double change = m_captionChange.state() == QAbstractAnimation::Running
                              ? m_captionChange.currentValue().toDouble()
                              : 1.0;
    const CaptionPlace place = captionPlace(change, m_previousStep >= 0);
    p.setPen(muted);
    // setOpacity replaces the painter's opacity instead of multiplying it, so the two levels are
    // combined by hand: a title at 0.5 and a caption at 0.5 give 0.25.
    p.setOpacity(titleLevel * place.opacity);
    p.drawText(QPointF(0, baseline + place.offset), captions()[place.leaving ? m_previousStep : m_step]);
}

// With a previous caption the change is split in halves. At 0.25 the old one has opacity 0.5 and
// offset 4; at 0.5 the new one begins at opacity 0 and offset 8; at 0.75 it has reached 0.5 and 4.
// Without a previous caption the whole change brings in the new one. A change of 1 leaves it at
// opacity 1 and offset 0.
Summarizing::CaptionPlace Summarizing::captionPlace(double change, bool hasPrevious) {
    // One caption at a time, so the two never stand over each other.
    if (hasPrevious && change < 0.5) {
        const double out = change * 2;
        return {true, 1 - out, 8 * out};
    }
    const double in = hasPrevious ? std::clamp((change - 0.5) * 2, 0.0, 1.0) : change;
    return {false, in, 8 * (1 - in)};
}

} // namespace nolvar

#include "moc_Summarizing.cpp"
