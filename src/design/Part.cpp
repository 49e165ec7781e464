/*
 * Builds a page section in one pass: a column with an optional header row and the content under
 * it. The constructor decides what exists, asking countText whether a count is worth a label, and
 * hands the finished widget to Rise. Nothing is rebuilt later, so header() and countLabel() return
 * null for a section made without them.
 */
#include "design/Part.h"

#include "design/BrandText.h"
#include "design/Metrics.h"
#include "design/Rise.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nolvar {

Part::Part(const std::optional<QString>& title, std::optional<int> count, QWidget* action, QWidget* content,
           QWidget* parent)
    : QWidget(parent), m_content(content) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::xl);
    if (title || action) {
        m_header = new QWidget;
        m_header->setMinimumHeight(headerMinHeight);
        auto* row = new QHBoxLayout(m_header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::lg);
        if (title) {
            const BrandText style{TextStep::xl, true, QFont::Normal};
            auto* group = new QHBoxLayout;
            group->setSpacing(Spacing::sm);
            auto* label = new BrandLabel(*title, style);
            label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
            group->addWidget(label, 0, Qt::AlignVCenter);
            // An absent, zero or negative count gives an empty text and so no label: 3 shows "3",
            // 0 shows nothing. A count without a title is not shown either.
            if (const QString number = countText(count); !number.isEmpty()) {
                m_count = new BrandLabel(number, style);
                m_count->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
                m_count->setColor(Palette::textMuted);
                m_count->setWordWrap(false);
                m_count->setTabularDigits(true);
                group->addWidget(m_count, 0, Qt::AlignVCenter);
            }
            row->addLayout(group);
        }
        // Takes up the spare width, which keeps the action at the trailing edge even without a
        // title.
        row->addStretch();
        if (action)
            row->addWidget(action, 0, Qt::AlignVCenter);
        stack->addWidget(m_header);
    }
    if (content)
        stack->addWidget(content);
    Rise::apply(this);
}

QString Part::countText(std::optional<int> count) {
    return count && *count >= 1 ? QString::number(*count) : QString();
}

} // namespace nolvar

#include "moc_Part.cpp"
