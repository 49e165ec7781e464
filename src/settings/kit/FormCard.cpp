/*
 * Stacks a heading and the given content in one plain widget and hands that to the base card,
 * adding no state of its own.
 */
#include "settings/kit/FormCard.h"

#include "design/BrandText.h"
#include "design/Metrics.h"

#include <QVBoxLayout>

namespace nolvar {

namespace {

QWidget* column(const QString& title, QWidget* content) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* heading = new BrandLabel(title, BrandText{TextStep::xl, true});
    heading->setColor(Palette::text);
    layout->addWidget(heading);
    layout->addSpacing(Spacing::lgPlus);
    layout->addWidget(content);
    // Takes up spare height, so the heading and fields stay at the top of a taller card.
    layout->addStretch();
    return box;
}

} // namespace

FormCard::FormCard(const QString& title, QWidget* content, QWidget* parent)
    : MCard(20, column(title, content), parent) {}

} // namespace nolvar

#include "moc_FormCard.cpp"
