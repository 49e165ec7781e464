#include "ask/views/Choices.h"

#include "design/RowSurface.h"

#include <QVBoxLayout>

namespace nolvar {

Choices::Choices(const QStringList& choices, std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent), m_choices(choices) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (int i = 0; i < choices.size(); ++i) {
        auto* row = new RowSurface(QString::number(i + 1), choices[i], this);
        const QString text = choices[i];
        connect(row, &QAbstractButton::clicked, this, [onPick, text] {
            if (onPick)
                onPick(text);
        });
        column->addWidget(row);
        m_rows << row;
    }
}

} // namespace nolvar
