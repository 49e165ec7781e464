#pragma once

#include <QWidget>

#include <optional>

namespace nolvar {

class TokenLabel;

// A labelled wrapper around an input: the label above (none when absent; an empty label still takes its
// place), and an error line (danger) or else a help line (muted) under the content. The label names the
// content for assistive technologies (see nameByLabel), so no form leaves a field unnamed.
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

// A control's accessible name. A control that names itself by what it shows (a select by its choice, a day
// field by its day) does so with nameByShown; a label or its caller's own name takes over from that name,
// and nameByShown never replaces theirs.
void nameByShown(QWidget* control, const QString& shown);
// Names `control` by its label unless its caller gave it a name: a field's editor, or, when the control
// takes no focus itself, the one control inside it that does.
void nameByLabel(QWidget* control, const QString& label);

} // namespace nolvar
