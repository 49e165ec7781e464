#pragma once

#include <QWidget>

#include <optional>

namespace nolvar {

class TokenLabel;

// A labelled wrapper around an input: the label above (none when absent; an empty label still takes its
// place), and an error line (danger) or else a help line (muted) under the content.
class Field : public QWidget {
    Q_OBJECT
public:
    Field(std::optional<QString> label, QWidget* content, std::optional<QString> help = std::nullopt,
          std::optional<QString> error = std::nullopt, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    void setHelp(std::optional<QString> help);
    void setError(std::optional<QString> error);
    // The line shown under the content, if any, and whether it is the error.
    std::optional<QString> noteText() const;
    bool showsError() const;
    TokenLabel* labelItem() const { return m_label; }

private:
    void updateNote();

    QWidget* m_content;
    TokenLabel* m_label = nullptr;
    TokenLabel* m_note = nullptr;
    std::optional<QString> m_help;
    std::optional<QString> m_error;
};

} // namespace nolvar
