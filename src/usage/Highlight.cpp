#include "usage/Highlight.h"

#include "design/BrandText.h"

#include "usage/TextLine.h"

#include <QVBoxLayout>

namespace nolvar::usage {

Highlight::Highlight(const QString& label, const QString& value, const std::optional<QString>& sub,
                     QWidget* parent)
    : QWidget(parent), m_value(new BrandLabel(value, BrandText{TextStep::lg, true, QFont::Normal})) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(textLine(label));
    column->addSpacing(4);
    m_value->setWordWrap(false);
    column->addWidget(m_value);
    if (sub) {
        column->addSpacing(2);
        m_sub = textLine(*sub);
        column->addWidget(m_sub);
    }
    setAccessibleName(label + QStringLiteral(": ") + value + (sub ? QStringLiteral(", ") + *sub : QString()));
}

QString Highlight::value() const {
    return m_value->text();
}

std::optional<QString> Highlight::sub() const {
    if (!m_sub)
        return std::nullopt;
    return m_sub->text();
}

} // namespace nolvar::usage
