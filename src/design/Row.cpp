/*
 * Builds a list row from nested layouts: the lead and a column of texts form one group, and the
 * trailing widget follows it.
 */
#include "design/Row.h"

#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nolvar {

Row::Row(const QString& title, const std::optional<QString>& sub, QWidget* lead, QWidget* trailing,
         QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, Spacing::md, 0, Spacing::md);
    row->setSpacing(Spacing::xl);
    auto* leadGroup = new QHBoxLayout;
    leadGroup->setSpacing(Spacing::md);
    if (lead)
        leadGroup->addWidget(lead, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    m_title = new TokenLabel(title, systemFont(13, semibold), Palette::text);
    texts->addWidget(m_title);
    // An empty sub line counts as absent, so no blank label takes up height.
    if (sub && !sub->isEmpty()) {
        m_sub = new TokenLabel(*sub, systemFont(13), Palette::textMuted);
        texts->addWidget(m_sub);
    }
    leadGroup->addLayout(texts, 1);
    // The group takes all spare width, which pushes `trailing` to the far edge. Joining the row's
    // layout also makes the group's widgets children of this row.
    row->addLayout(leadGroup, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

} // namespace nolvar

#include "moc_Row.cpp"
