#include "design/Field.h"

#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/TokenLabel.h"

#include <QVBoxLayout>

namespace nolvar {

Field::Field(std::optional<QString> label, QWidget* content, std::optional<QString> help,
             std::optional<QString> error, QWidget* parent)
    : QWidget(parent), m_content(content), m_help(std::move(help)), m_error(std::move(error)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::xsPlus);
    if (label) {
        m_label = new TokenLabel(*label, systemFont(13, semibold), Palette::text, this);
        layout->addWidget(m_label);
    }
    layout->addWidget(content);
    m_note = new TokenLabel(QString(), systemFont(11), Palette::textMuted, this);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    updateNote();
}

void Field::setHelp(std::optional<QString> help) {
    m_help = std::move(help);
    updateNote();
}

void Field::setError(std::optional<QString> error) {
    m_error = std::move(error);
    updateNote();
}

bool Field::showsError() const {
    return m_error && !m_error->isEmpty();
}

std::optional<QString> Field::noteText() const {
    if (showsError())
        return m_error;
    if (m_help && !m_help->isEmpty())
        return m_help;
    return std::nullopt;
}

void Field::updateNote() {
    const auto note = noteText();
    m_note->setText(note.value_or(QString()));
    m_note->setColor(showsError() ? Palette::danger : Palette::textMuted);
    m_note->setVisible(note.has_value());
}

} // namespace nolvar
