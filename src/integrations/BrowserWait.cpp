/*
 * Lays out a spinner, a sentence and a Cancel button in one row over a rounded tinted background.
 * A press on Cancel only emits `cancelled`; ending the wait is left to whoever connects to it.
 */
#include "integrations/BrowserWait.h"

#include "design/Fonts.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Spinner.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

BrowserWait::BrowserWait(const QString& label, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::lg, Spacing::smPlus, Spacing::smPlus, Spacing::smPlus);
    row->setSpacing(Spacing::md);
    row->addWidget(new Spinner(14, Palette::textMuted));
    auto* words =
        new TokenLabel(QStringLiteral("Finish connecting ") + label + QStringLiteral(" in your browser…"),
                       systemFont(13), Palette::text);
    words->setWordWrap(true);
    // The stretch gives the sentence the spare width, which keeps the button at the right edge.
    row->addWidget(words, 1);
    m_cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::sm);
    m_cancel->setAccessibleName(QStringLiteral("Stop waiting for the browser"));
    connect(m_cancel, &QAbstractButton::clicked, this, &BrowserWait::cancelled);
    row->addWidget(m_cancel);
    // The whole line is named by its own sentence, so the accessible name cannot drift from the
    // words shown.
    setAccessibleName(words->text());
}

void BrowserWait::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::notice, Radius::notice);
    painter.fillPath(path, Palette::brandSoft.on(this));
}

} // namespace nolvar

#include "moc_BrowserWait.cpp"
