#pragma once

#include <QWidget>

#include <optional>

namespace nolvar {

struct Lucide;
class TokenLabel;

// The empty state of a screen or list, centred in all the space it is given: an optional icon on a
// tinted disc, the title, an optional explanation (at most 448 points wide) and an optional action.
class Empty : public QWidget {
    Q_OBJECT
public:
    // `action` may be null; the view takes ownership of it.
    Empty(const Lucide* icon, const QString& title, const std::optional<QString>& text = std::nullopt,
          QWidget* action = nullptr, QWidget* parent = nullptr);

    static constexpr int maxTextWidth = 448;

    TokenLabel* titleLabel() const { return m_title; }
    TokenLabel* textLabel() const { return m_text; }
    QWidget* iconDisc() const { return m_disc; }

private:
    QWidget* m_disc = nullptr;
    TokenLabel* m_title;
    TokenLabel* m_text = nullptr;
};

} // namespace nolvar
