/*
 * Shows a secret on one rounded line, shortened for display, beside a button that copies the full
 * text. The label names the secret for accessibility, completes the button's wording and opens the
 * toast that follows a copy.
 */
#include "integrations/SecretLine.h"

#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "platform/SecretClipboard.h"
#include "session/Toasts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

SecretLine::SecretLine(Toasts& toasts, QString text, QString label, QWidget* parent)
    : QWidget(parent), m_toasts(toasts), m_text(std::move(text)), m_label(std::move(label)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, Spacing::xs, Spacing::xs, Spacing::xs);
    row->setSpacing(Spacing::sm);
    auto* shown = new QLabel;
    // Plain text keeps QLabel from reading characters of the secret as markup.
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(monoFont(TextStep::sm));
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text is cut once, to 360, with the font set above, so that font must come first.
    // Selecting with the mouse yields this shortened text, while the button copies m_text.
    shown->setText(shown->fontMetrics().elidedText(m_text, Qt::ElideMiddle, 360));
    shown->setToolTip(QString());
    shown->setAccessibleName(m_label);
    row->addWidget(shown, 1);
    m_button = new IconButton(Lucide::named(u"copy"), QStringLiteral("Copy ") + m_label);
    connect(m_button, &QAbstractButton::clicked, this, &SecretLine::copy);
    row->addWidget(m_button);
}

void SecretLine::copy() {
    copySecret(m_text);
    QString words = m_label;
    // Indexing an empty string is out of range, hence the check. A label "access key" gives
    // "Access key copied".
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    m_toasts.present(words + QStringLiteral(" copied"));
}

void SecretLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radius::control, Radius::control);
    painter.fillPath(path, Palette::fill.on(this));
}

} // namespace nolvar

#include "moc_SecretLine.cpp"
