/*
 * Lays out a dialog's content as one column: a header with title, optional description and close
 * button, then the body, then a row of footer buttons. The card never closes itself: its close
 * button only emits closeRequested, which Dialog answers by dismissing. Adding the body and
 * buttons to the layouts makes them children of the card's widgets, so they are deleted with it.
 */
#include "design/DialogCard.h"

#include "design/AccessibleRole.h"
#include "design/BrandText.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nolvar {

DialogCard::DialogCard(const QString& title, const std::optional<QString>& description, QWidget* body,
                       const QList<QWidget*>& footer, QWidget* parent)
    : QWidget(parent), m_body(body) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::lg);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xs);
    m_title = new BrandLabel(title, BrandText{TextStep::xl, true, QFont::Normal});
    texts->addWidget(m_title);
    // Only an absent description is skipped; a present but empty one still gets its label.
    if (description) {
        m_description = new TokenLabel(*description, systemFont(13), Palette::textMuted);
        m_description->setWordWrap(true);
        // Read as text of its own, not as a part of the layout.
        setAccessibleRole(m_description, QAccessible::StaticText);
        m_explanation = *description;
        texts->addWidget(m_description);
    }
    // The stretch gives the texts all spare width, which holds the close button at the far edge.
    header->addLayout(texts, 1);
    m_close = new IconButton(Lucide::named(u"x"), tr("Close"), ControlSize::sm, false, ButtonVariant::ghost);
    header->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &IconButton::clicked, this, &DialogCard::closeRequested);
    stack->addLayout(header);
    stack->addSpacing(Spacing::lgPlus);
    if (body)
        stack->addWidget(body);
    // Without buttons neither the gap nor the row is made, so the card ends at its body.
    if (!footer.isEmpty()) {
        stack->addSpacing(Spacing::xl);
        m_footer = new QWidget;
        auto* row = new QHBoxLayout(m_footer);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::sm);
        // The leading stretch pushes the buttons to the trailing edge, in list order.
        row->addStretch();
        for (QWidget* button : footer)
            row->addWidget(button, 0, Qt::AlignVCenter);
        stack->addWidget(m_footer);
    }
}

} // namespace nolvar

#include "moc_DialogCard.cpp"
