/*
 * Shows one of four faces under an optional message, chosen afresh from the séance each time one
 * of its signals arrives. refresh() does all the work: it picks the message and the face, shows
 * and hides the widgets, passes live values down and moves the keyboard focus along with the face.
 * The bar acts on nothing itself; its buttons only emit requests. It remembers the last state and
 * face it saw, which is how it tells a real change from a mere tick of the level or the clock.
 */
#include "seance/screens/SeanceBar.h"

#include "design/FadeIn.h"
#include "design/Fonts.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/NoticeLine.h"
#include "design/Palette.h"
#include "design/Presence.h"
#include "design/Spinner.h"
#include "design/TokenLabel.h"
#include "seance/Seance.h"
#include "seance/screens/CenteredColumnLayout.h"
#include "seance/screens/ListeningBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

using C = SeanceState::Case;

SeanceBar::SeanceBar(Seance& seance, QWidget* parent)
    : QWidget(parent), m_seance(seance), m_column(new QWidget(this)),
      m_message(new NoticeLine(systemFont(13), Palette::danger, m_column)),
      m_listening(new ListeningBar(m_column)), m_waiting(new QWidget(m_column)),
      m_spinner(new Spinner(16, Palette::text, m_waiting)),
      m_waitingText(new TokenLabel(QString(), systemFont(13), Palette::textMuted, m_waiting)),
      m_actions(new QWidget(m_column)),
      m_delete(
          new MButton(QStringLiteral("Delete"), nullptr, ButtonVariant::ghost, ControlSize::lg, m_actions)),
      m_send(new MButton(QStringLiteral("Send to Nolvar"), &Lucide::named(u"arrow-up"),
                         ButtonVariant::primary, ControlSize::lg, m_actions)),
      m_start(new MButton(QStringLiteral("Start listening"), &Lucide::named(u"mic"), ButtonVariant::primary,
                          ControlSize::lg, m_column)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* centre = new CenteredColumnLayout(maxWidth + 48, this);
    centre->addWidget(m_column);

    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* waiting = new QHBoxLayout(m_waiting);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(Spacing::md);
    waiting->addWidget(m_spinner, 0, Qt::AlignVCenter);
    waiting->addWidget(m_waitingText, 1, Qt::AlignVCenter);
    m_waiting->setFixedHeight(46);

    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(Spacing::sm);
    actions->addWidget(m_delete);
    actions->addStretch(1);
    actions->addWidget(m_send);

    auto* column = new QVBoxLayout(m_column);
    column->setSpacing(Spacing::sm);
    column->addWidget(m_message);
    column->addWidget(m_listening);
    column->addWidget(m_waiting);
    column->addWidget(m_actions);
    column->addWidget(m_start, 0, Qt::AlignLeft);

    connect(m_listening, &ListeningBar::stopRequested, this, &SeanceBar::stopRequested);
    connect(m_delete, &QAbstractButton::clicked, this, &SeanceBar::deleteRequested);
    connect(m_send, &QAbstractButton::clicked, this, &SeanceBar::sendRequested);
    connect(m_start, &QAbstractButton::clicked, this, &SeanceBar::startRequested);

    connect(&seance, &Seance::stateChanged, this, &SeanceBar::refresh);
    connect(&seance, &Seance::linesChanged, this, &SeanceBar::refresh);
    connect(&seance, &Seance::notesChanged, this, &SeanceBar::refresh);
    connect(&seance, &Seance::interruptedChanged, this, &SeanceBar::refresh);
    connect(&seance, &Seance::elapsedChanged, this, &SeanceBar::refresh);
    connect(&seance, &Seance::levelChanged, this, &SeanceBar::refresh);
    // This also runs the first refresh(), so it has to come after the widgets and the column's
    // layout exist.
    setCompactLook(false);
}

// The error stays until it is replaced or cleared with an empty optional, and it also counts in
// the choice of face.
void SeanceBar::setError(const std::optional<QString>& error) {
    m_error = error;
    refresh();
}

void SeanceBar::setCompactLook(bool compact) {
    m_compact = compact;
    m_column->layout()->setContentsMargins(Spacing::xl, Spacing::md, Spacing::xl,
                                           compact ? Spacing::sm : Spacing::xl);
    m_start->setFull(compact);
    // The constructor gives the column a QVBoxLayout, which this cast relies on.
    auto* column = static_cast<QVBoxLayout*>(m_column->layout());
    // With no alignment the layout stretches the button across the column; aligned left, it keeps
    // its own width.
    column->setAlignment(m_start, compact ? Qt::Alignment() : Qt::AlignLeft);
    refresh();
}

// A failed séance comes first, then the screen's error, then the interruption note, so a failure
// hides the other two.
std::optional<QString> SeanceBar::message() const {
    const SeanceState state = m_seance.state();
    if (state.is(C::failed))
        return state.message();
    if (m_error)
        return m_error;
    return m_seance.interrupted();
}

void SeanceBar::refresh() {
    const SeanceState state = m_seance.state();
    // Compared with the state last seen, so level and time updates do not count. The state is
    // stored even while the bar is hidden, so a change missed then does not fade in later.
    const bool moved = state != m_state && isVisible();
    m_state = state;
    const Face before = m_face;
    // Has to be read before setPresent() changes it.
    const bool hadMessage = !m_message->isHidden();
    const auto text = message();
    setPresent(m_message, text.has_value());
    if (text) {
        m_message->tell(*text);
        // Only the interruption note is a warning; a failure or a send error takes the danger
        // colour.
        const bool warning = !state.is(C::failed) && !m_error;
        m_message->setColor(warning ? Palette::warning : Palette::danger);
    }

    const bool recording = state.is(C::preparing) || state.is(C::listening);
    const bool waiting = state.is(C::finishing) || state.is(C::saving);
    const bool notes = !m_seance.notes().trimmed().isEmpty();
    // Notes alone do not bring up Send: with nothing unsent, they need a failed state or an error
    // beside them. Notes of spaces only count as none, so that case falls back to Start.
    const bool offerSend = m_seance.hasUnsent() || (notes && (state.is(C::failed) || m_error.has_value()));
    m_face = recording ? Face::listening : waiting ? Face::waiting : offerSend ? Face::actions : Face::start;

    // The keys in the face that goes (Start, Stop) or lost with it follow to the face that comes.
    QWidget* focused = QApplication::focusWidget();
    // With a focused widget, the question is whether it sits inside the bar. With none, the bar
    // still claims the keys if a hand-over is pending or its window is the active one.
    const bool keysHere =
        focused ? isAncestorOf(focused) : m_handingKeys || (isVisible() && window()->isActiveWindow());
    if (m_face != before && keysHere) {
        // Stays set over later refreshes until a control has taken the focus.
        m_handingKeys = true;
        // Let go first: a hidden control would hand them along the window's Tab order.
        if (focused)
            focused->clearFocus();
    } else if (!keysHere) {
        // The focus has gone elsewhere meanwhile, so a pending hand-over is dropped rather than
        // pulling it back.
        m_handingKeys = false;
    }
    setPresent(m_listening, m_face == Face::listening);
    setPresent(m_waiting, m_face == Face::waiting);
    setPresent(m_actions, m_face == Face::actions);
    setPresent(m_start, m_face == Face::start);
    if (recording)
        m_listening->set(m_seance.level(), m_seance.elapsed(), state.is(C::preparing));
    if (waiting)
        m_waitingText->setText(state.is(C::finishing) ? QStringLiteral("Finishing the transcript")
                                                      : QStringLiteral("Keeping the séance"));
    // The row itself can hold the focus while waiting, so it carries the text as its name.
    m_waiting->setAccessibleName(m_waitingText->text());
    if (m_handingKeys)
        handKeys();

    // A face or message that changes without a change of state, such as a new send error, appears
    // without a fade.
    if (!moved)
        return;
    if (m_face != before) {
        QWidget* faces[] = {m_listening, m_waiting, m_actions, m_start}; // in the order of Face
        fadeIn(faces[int(m_face)]);
    }
    // A message that was already showing does not fade again, even if its text is new.
    if (text && !hadMessage)
        fadeIn(m_message);
}

void SeanceBar::handKeys() {
    // The new face's main control: Stop while listening, "Send to Nolvar" after, Start when idle. The
    // waiting face has none: its line holds the keys (a reader hears it) until the next face comes.
    QWidget* next = m_face == Face::listening ? static_cast<QWidget*>(m_listening->stopButton())
                    : m_face == Face::actions ? static_cast<QWidget*>(m_send)
                    : m_face == Face::start   ? static_cast<QWidget*>(m_start)
                                              : nullptr;
    // A disabled control is passed over and the flag stays set, so the next refresh() tries again.
    if (next && next->isEnabled()) {
        next->setFocus(Qt::TabFocusReason);
        m_handingKeys = false;
    } else if (m_face == Face::waiting) {
        // The flag is kept here on purpose: the row holds the focus only until a face with a
        // control comes.
        m_waiting->setFocus(Qt::OtherFocusReason);
    }
}

void SeanceBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = Palette::canvas.on(this);
    // Scales the colour's own alpha, so an opaque canvas ends at 0.94 and one at 0.5 would end at
    // 0.47.
    fill.setAlphaF(float(fill.alphaF() * 0.94));
    painter.fillRect(rect(), fill);
}

} // namespace nolvar

#include "moc_SeanceBar.cpp"
