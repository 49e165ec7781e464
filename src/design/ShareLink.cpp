/*
 * Builds the two rows of a share form and switches them between having a link and having none.
 * Both constructors end by calling their own setter with the empty state, so that state is defined
 * in one place. The rows carry out nothing themselves: the link row emits a signal for Copy, and
 * the buttons are reached through their accessors.
 */
#include "design/ShareLink.h"

#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Presence.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>

namespace nolvar {

ShareLinkRow::ShareLinkRow(QWidget* parent) : RoundedFill(Radius::control, Palette::fill, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
    row->setSpacing(Spacing::sm);
    m_link = new TokenLabel(QString(), systemFont(13), Palette::textMuted, this);
    m_link->setElideMode(Qt::ElideMiddle);
    row->addWidget(m_link, 1);
    m_copy = new IconButton(Lucide::named(u"copy"), QStringLiteral("Copy"), ControlSize::sm, false,
                            ButtonVariant::ghost, this);
    row->addWidget(m_copy);
    connect(m_copy, &QAbstractButton::clicked, this, &ShareLinkRow::copyRequested);
    // Must come after the label exists, since setLink() writes to it; the row starts out without a
    // link.
    setLink(QString());
}

void ShareLinkRow::setLink(const QString& link) {
    m_link->setText(link);
    // An empty link takes the row away, and the next non-empty one brings it back.
    setPresent(this, !link.isEmpty());
}

QString ShareLinkRow::link() const {
    // The label is the only place the link is kept.
    return m_link->text();
}

ShareButtons::ShareButtons(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, Spacing::sm, 0, 0);
    row->setSpacing(Spacing::sm);
    m_remove =
        new MButton(QStringLiteral("Remove the link"), nullptr, ButtonVariant::ghost, ControlSize::md, this);
    m_remove->setTint(Palette::danger);
    m_save = new MButton(QStringLiteral("Make a link"), &Lucide::named(u"link-2"), ButtonVariant::primary,
                         ControlSize::md, this);
    row->addWidget(m_remove);
    // The stretch holds the main button at the far end even while the remove button is hidden.
    row->addStretch(1);
    row->addWidget(m_save);
    setHasLink(false);
}

void ShareButtons::setHasLink(bool hasLink) {
    m_remove->setVisible(hasLink);
    m_save->setText(hasLink ? QStringLiteral("Save and copy") : QStringLiteral("Make a link"));
}

} // namespace nolvar

#include "moc_ShareLink.cpp"
