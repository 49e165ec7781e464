#pragma once

#include <QWidget>

#include <optional>

namespace nolvar {

class TokenLabel;

// One line of a list: a lead view and the title (13 semibold) with an optional quieter sub line, then the
// trailing view at the far edge; 12 points above and below. Texts stay on one line, cut at the end.
class Row : public QWidget {
    Q_OBJECT
public:
    // `lead` and `trailing` may be null; the row takes ownership of both.
    Row(const QString& title, const std::optional<QString>& sub = std::nullopt, QWidget* lead = nullptr,
        QWidget* trailing = nullptr, QWidget* parent = nullptr);

    TokenLabel* titleLabel() const { return m_title; }
    // The sub line; none when `sub` was absent or empty.
    TokenLabel* subLabel() const { return m_sub; }

private:
    TokenLabel* m_title;
    TokenLabel* m_sub = nullptr;
};

} // namespace nolvar
