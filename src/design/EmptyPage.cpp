/*
 * Shows one muted title in the middle of the page: equal stretches centre the label vertically,
 * and its own alignment centres the text.
 */
#include "design/EmptyPage.h"

#include "design/BrandText.h"
#include "design/Metrics.h"
#include "design/TokenLabel.h"

#include <QVBoxLayout>

namespace nolvar {

EmptyPage::EmptyPage(const QString& title, QWidget* parent)
    : QWidget(parent),
      m_title(new TokenLabel(title, BrandText{TextStep::xl, true}.font(), Palette::textMuted)) {
    m_title->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addStretch();
}

// The label holds the only copy of the title, so reading and setting both go through it.
QString EmptyPage::title() const {
    return m_title->text();
}

void EmptyPage::setTitle(const QString& title) {
    m_title->setText(title);
}

} // namespace nolvar

#include "moc_EmptyPage.cpp"
