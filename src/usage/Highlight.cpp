/*
 * Stacks a label, a figure and an optional line, and reads them out as one accessible name. The
 * constructor builds the column and fills it through set(), as later changes do, so texts,
 * visibility and name stay in step.
 */
#include "usage/Highlight.h"

#include "design/BrandText.h"
#include "design/Metrics.h"

#include "usage/TextLine.h"

#include <QVBoxLayout>

namespace nolvar::usage {

Highlight::Highlight(const QString& label, const QString& value, const std::optional<QString>& sub,
                     QWidget* parent)
    : QWidget(parent), m_label(label), m_subGap(new QWidget), m_sub(textLine({})),
      m_value(new BrandLabel(value, BrandText{TextStep::lg, true, QFont::Normal})) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(textLine(label));
    column->addSpacing(Spacing::xs);
    m_value->setWordWrap(false);
    m_value->setTabularDigits(true);
    column->addWidget(m_value);
    // A widget instead of layout spacing, so that the gap can be hidden together with the line.
    m_subGap->setFixedHeight(2);
    column->addWidget(m_subGap);
    column->addWidget(m_sub);
    set(value, sub);
}

void Highlight::set(const QString& value, const std::optional<QString>& sub) {
    m_value->setText(value);
    m_sub->setText(sub.value_or(QString()));
    m_sub->setVisible(sub.has_value());
    m_subGap->setVisible(sub.has_value());
    setAccessibleName(m_label + QStringLiteral(": ") + value +
                      (sub ? QStringLiteral(", ") + *sub : QString()));
}

QString Highlight::value() const {
    return m_value->text();
}

std::optional<QString> Highlight::sub() const {
    // Asks for the explicit hidden state: isVisible() would also be false while the window has not
    // been shown, and the line would seem absent.
    if (m_sub->isHidden())
        return std::nullopt;
    return m_sub->text();
}

} // namespace nolvar::usage

#include "moc_Highlight.cpp"
