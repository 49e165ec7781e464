/*
 * Stacks sections in one column; the constructor and later callers both go through addPart, which
 * relies on the layout being a QVBoxLayout.
 */
#include "design/Parts.h"

#include "design/Metrics.h"

#include <QVBoxLayout>

namespace nolvar {

Parts::Parts(const QList<QWidget*>& parts, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::x4);
    for (QWidget* part : parts)
        addPart(part);
}

void Parts::addPart(QWidget* part) {
    static_cast<QVBoxLayout*>(layout())->addWidget(part);
}

} // namespace nolvar

#include "moc_Parts.cpp"
