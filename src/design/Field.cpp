/*
 * Stacks an optional label, the content and a note line vertically, and gives the content an
 * accessible name. A name taken from what a control shows is also kept in a dynamic property, and
 * comparing the two tells it apart from a name given by someone else. Changes to help or error are
 * stored first, then pass through updateNote, which rereads both.
 */
#include "design/Field.h"

#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/TokenLabel.h"

#include <QVBoxLayout>

namespace nolvar {

namespace {

// The name a control gave itself from what it shows.
constexpr char shownName[] = "nolvarShownName";

// A name equal to the remembered one is replaceable: with "Red" in both places this is false, but
// once a caller sets "Colour" it is true. An empty name is never an own name.
bool hasOwnName(const QWidget* control) {
    const QString name = control->accessibleName();
    return !name.isEmpty() && name != control->property(shownName).toString();
}

bool takesFocus(const QWidget* control) {
    return control->focusProxy() || control->focusPolicy() != Qt::NoFocus;
}

} // namespace

void nameByShown(QWidget* control, const QString& shown) {
    if (hasOwnName(control))
        return;
    // Remembered together with the name, so the next call still sees a replaceable name and can
    // update it.
    control->setProperty(shownName, shown);
    control->setAccessibleName(shown);
}

void nameByLabel(QWidget* control, const QString& label) {
    if (label.isEmpty())
        return;
    if (!hasOwnName(control)) {
        // Forgetting the shown name makes the label count as an own name, even when both have the
        // same text, so nameByShown then leaves it alone.
        control->setProperty(shownName, QVariant());
        control->setAccessibleName(label);
    }
    if (takesFocus(control))
        return;
    // A panel around the control (a prefix and a field, say): the control inside is what the reader meets.
    QWidget* inner = nullptr;
    for (QWidget* child : control->findChildren<QWidget*>()) {
        if (child->focusPolicy() & Qt::TabFocus) {
            if (inner)
                return; // several: each is named by its own caller
            inner = child;
        }
    }
    // The inner control accepts Tab focus, so this recursion ends one level down; a name of its
    // own is kept.
    if (inner)
        nameByLabel(inner, label);
}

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
    if (label)
        nameByLabel(content, *label);
    m_note = new TokenLabel(QString(), systemFont(11), Palette::textMuted, this);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Needs m_note to exist, and hides it when there is no text.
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

// An empty error counts as none: error "" with help "Optional" gives the help.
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

#include "moc_Field.cpp"
