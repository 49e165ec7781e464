/*
 * Draws a connector as a card and turns presses on it into signals that carry the connector. The
 * constructor builds the content once from its own copy, with statusOf, noteOf and firstButtonOf
 * deciding the badge, the note and the first button; a changed connector needs a new card. Mouse,
 * keyboard and assistive presses meet in open(), which sends openRequested for a card that opens
 * options. A factory installed with the first card gives such cards the role of a button. The logo
 * widget paints a product's mark or a generic tile.
 */
#include "integrations/ConnectorCard.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/Badge.h"
#include "design/BrandText.h"
#include "design/Decorative.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/InfoTip.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Popover.h"
#include "design/ProductLogo.h"
#include "design/ShadowToken.h"
#include "design/TokenLabel.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <mutex>

namespace nolvar {

namespace {

// Maps the model's tone to the badge's. Neutral leaves the switch and shares the return below;
// without a default label, a compiler can warn about a tone added later.
Badge::Tone toneOf(ConnectorStatus::Tone tone) {
    switch (tone) {
    case ConnectorStatus::Tone::success:
        return Badge::Tone::success;
    case ConnectorStatus::Tone::warning:
        return Badge::Tone::warning;
    case ConnectorStatus::Tone::neutral:
        break;
    }
    return Badge::Tone::neutral;
}

// A card that opens its options reads as a button, which a press opens like a click; the others keep the
// look of a plain panel holding their controls.
class OpeningCardAccessible : public QAccessibleWidget {
public:
    explicit OpeningCardAccessible(ConnectorCard* card) : QAccessibleWidget(card, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Other action names are ignored, and a disabled card does not answer, just as Qt gives it
        // no mouse or key input.
        if (name == pressAction() && widget()->isEnabled())
            static_cast<ConnectorCard*>(widget())->open();
    }
};

// Qt asks the installed factories for an object's interface by class name. Returning null leaves
// the object to Qt's other handling, so other widgets and cards that open nothing keep their
// standard interface.
QAccessibleInterface* cardFactory(const QString& className, QObject* object) {
    // The name is spelled with its namespace, as Qt's meta-object reports it. These checks are
    // what make the static_cast below valid.
    if (className != QLatin1String("nolvar::ConnectorCard") || !object || !object->isWidgetType())
        return nullptr;
    auto* card = static_cast<ConnectorCard*>(object);
    return card->opens() ? new OpeningCardAccessible(card) : nullptr;
}

} // namespace

ConnectorCard::ConnectorCard(Connector c, QWidget* calendarList, bool opens, QWidget* parent)
    : QWidget(parent), m_c(std::move(c)), m_opens(opens) {
    static std::once_flag once;
    // Runs for the first card built, before that card's accessible name is set, so the factory is
    // in place when Qt asks for the card's interface.
    std::call_once(once, [] { QAccessible::installFactory(cardFactory); });
    setAttribute(Qt::WA_Hover);
    setAccessibleName(m_c.label);
    // A reader hears the card's state after its name, as the badge and the note under it show it.
    QStringList said{statusOf(m_c).text};
    // An account name equal to the label would be heard twice, so it is left out, as it is in the
    // titles below.
    if (m_c.connected && !m_c.name.isEmpty() && m_c.name != m_c.label)
        said.append(m_c.name);
    if (const QString note = noteOf(m_c); !note.isEmpty())
        said.append(note);
    if (m_opens) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        said.append(QStringLiteral("Opens its options"));
    }
    setAccessibleDescription(said.join(QStringLiteral(" · ")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::lgPlus, Spacing::lgPlus, Spacing::lgPlus, Spacing::lgPlus);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::md);
    header->addWidget(new ConnectorLogo(m_c.kind));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(Spacing::xs);
    auto* title = new BrandLabel(m_c.label, BrandText{TextStep::lg, true, QFont::Normal});
    title->setWordWrap(false);
    titleLine->addWidget(title);
    if (!m_c.can.isEmpty())
        titleLine->addWidget(
            new InfoTip(QStringLiteral("What ") + m_c.label + QStringLiteral(" can do"), m_c.can));
    titleLine->addStretch(1);
    titles->addLayout(titleLine);
    if (m_c.connected && !m_c.name.isEmpty() && m_c.name != m_c.label)
        titles->addWidget(new TokenLabel(m_c.name, systemFont(11), Palette::textMuted));
    header->addLayout(titles, 1);
    const ConnectorStatus status = statusOf(m_c);
    auto* badge = new Badge(toneOf(status.tone), status.text);
    if (m_opens) {
        badge->setAccessibleName(QStringLiteral("Status: ") + status.text);
    } else {
        // The card is no stop of its own, and its buttons (none, or one disabled) do not say how it is:
        // the badge is the stop that does, with the note as why.
        badge->setFocusPolicy(Qt::TabFocus);
        setAccessibleRole(badge, QAccessible::StaticText);
        badge->setAccessibleName(m_c.label + QStringLiteral(": ") + status.text);
        badge->setAccessibleDescription(noteOf(m_c));
    }
    header->addWidget(badge, 0, Qt::AlignVCenter);
    column->addLayout(header);

    if (m_c.connected && calendarList) {
        column->addSpacing(Spacing::lg);
        column->addWidget(calendarList);
    } else {
        // The card owns the list even when it does not show it. No layout takes it on this path,
        // so it is deleted here; for a null list the delete does nothing.
        delete calendarList;
    }
    // Pushes the note and the buttons to the bottom, so cards of unequal content line up there
    // when a grid row gives them the same height.
    column->addStretch(1);

    const QString note = noteOf(m_c);
    if (!note.isEmpty()) {
        column->addSpacing(Spacing::sm);
        auto* noteLabel = new TokenLabel(note, systemFont(11), Palette::warning);
        noteLabel->setWordWrap(true);
        column->addWidget(noteLabel);
    }

    if (m_c.canEdit) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(Spacing::sm);
        // Having no first button is a normal answer: m_first then stays null, and firstButton()
        // returns null to its callers.
        if (const auto first = firstButtonOf(m_c)) {
            m_first = new MButton(first->title, nullptr,
                                  first->outline ? ButtonVariant::outline : ButtonVariant::secondary,
                                  ControlSize::sm);
            // Several cards can show the same button title; adding the label tells them apart for
            // a screen reader.
            m_first->setAccessibleName(first->title + QLatin1Char(' ') + m_c.label);
            m_first->setEnabled(m_c.available);
            // The signal passes a reference to the card's own connector, so the card must stay
            // alive until directly connected receivers return.
            connect(m_first, &QAbstractButton::clicked, this, [this] { emit connectRequested(m_c); });
            buttons->addWidget(m_first);
        }
        if (m_c.connected) {
            m_off = new MButton(QStringLiteral("Disconnect"), nullptr, ButtonVariant::ghost, ControlSize::sm);
            m_off->setAccessibleName(QStringLiteral("Disconnect ") + m_c.label);
            connect(m_off, &QAbstractButton::clicked, this, [this] { emit disconnectRequested(m_c); });
            buttons->addWidget(m_off);
        }
        buttons->addStretch(1);
        column->addSpacing(Spacing::lg);
        column->addLayout(buttons);
    }
}

void ConnectorCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves room inside the widget for the outline and the shadow, with one unit more at the
    // bottom: a 200 by 100 card paints a shape of 198 by 97 starting at (1, 1).
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -2);
    paintShadow(painter, shape, Radius::card, ShadowToken::sm, Appearance::isDark(this));
    QPainterPath path;
    path.addRoundedRect(shape, Radius::card, Radius::card);
    painter.fillPath(path, Palette::surface.on(this));
    // On a card that opens nothing, a stronger outline would promise a press that has no effect.
    const bool strong = m_opens && (m_hover || hasFocus());
    painter.setPen(QPen(strong ? Palette::lineStrong.on(this) : Palette::line.on(this), 1));
    painter.drawPath(path);
}

void ConnectorCard::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void ConnectorCard::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

// The check on m_opens sits here, so the release handler and the assistive press can call this
// without one of their own.
void ConnectorCard::open() {
    if (m_opens)
        emit openRequested(m_c);
}

void ConnectorCard::mousePressEvent(QMouseEvent* event) {
    // Taking the press is what brings the release here.
    if (m_opens && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ConnectorCard::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the card cancels the press, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    QWidget::mouseReleaseEvent(event);
}

void ConnectorCard::keyPressEvent(QKeyEvent* event) {
    if (m_opens &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

ConnectorLogo::ConnectorLogo(QString kind, QWidget* parent) : QWidget(parent), m_kind(std::move(kind)) {
    setFixedSize(40, 40);
    // The card beside it carries the service's name.
    setDecorative(this);
}

const QStringList& ConnectorLogo::productKinds() {
    static const QStringList kinds = {QStringLiteral("slack"),   QStringLiteral("notion"),
                                      QStringLiteral("figma"),   QStringLiteral("veskan"),
                                      QStringLiteral("tidwelt"), QStringLiteral("google"),
                                      QStringLiteral("caldav")};
    return kinds;
}

void ConnectorLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, 40, 40);
    QPainterPath clip;
    clip.addRoundedRect(box, Radius::control, Radius::control);
    // The clip rounds the corners of what is painted after it, the product logo included.
    painter.setClipPath(clip);
    // The match is exact: "Slack" with a capital would get the generic tile.
    if (productKinds().contains(m_kind)) {
        ProductLogo{m_kind, 40}.paint(painter, box, this);
        return;
    }
    painter.fillPath(clip, Palette::fill.on(this));
    // 18 wide at offset 11 is centred in the logo: 11 + 18 + 11 = 40.
    paintIcon(painter, Lucide::named(u"blocks"), QRectF(11, 11, 18, 18), iconWeight,
              Palette::textMuted.on(this));
}

} // namespace nolvar

#include "moc_ConnectorCard.cpp"
