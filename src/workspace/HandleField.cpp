/*
 * Wraps a line edit so that its text is turned into a handle by makeHandle. Edits by the user go
 * through normalise, which also puts the cursor back, while setText converts before it writes. An
 * event filter on the editor tracks input method composition in m_composing; normalise does
 * nothing while that is set and is run again once the composition ends.
 */
#include "workspace/HandleField.h"

#include "design/Fonts.h"
#include "design/InputField.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace nolvar {

HandleField::HandleField(QWidget* parent) : FieldBox(parent, Radius::control, 38), m_edit(new QLineEdit) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* slash = new TokenLabel(QStringLiteral("/"), systemFont(15), Palette::textMuted);
    layout->addWidget(slash);
    m_edit->setFrame(false);
    styleEditor(m_edit, 15);
    m_edit->setAccessibleName(QStringLiteral("Handle"));
    layout->addWidget(m_edit, 1);
    setContent(row, QMargins(Spacing::md, 0, Spacing::md, 0));
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    // textEdited comes only from edits by the user, so the setText inside normalise does not call
    // it again. textChanged, passed on below, reports both.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { normalise(); });
    connect(m_edit, &QLineEdit::textChanged, this, &HandleField::textChanged);
}

QString HandleField::text() const {
    return m_edit->text();
}

void HandleField::setText(const QString& text) {
    const QString handle = makeHandle(text);
    // Equal text is not set again, because QLineEdit::setText moves the cursor to the end.
    if (handle != m_edit->text())
        m_edit->setText(handle);
}

// Measures the handle made from the text left of the cursor. That piece alone can come out longer
// than the whole handle: 5 characters against a handle of 4 puts the cursor at 4.
int HandleField::cursorAfter(const QString& typed, int cursor, const QString& handle) {
    const int at = int(makeHandle(typed.left(cursor)).size());
    return std::clamp(at, 0, int(handle.size()));
}

bool HandleField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        const bool composing = !input->preeditString().isEmpty();
        if (m_composing && !composing) {
            // The composition ended: what it committed is normalised once the editor has taken it.
            m_composing = false;
            // The filter sees the event before the editor does, so the committed text is not in it
            // yet; a zero timer waits for the next turn of the event loop. With `this` as context,
            // the call is dropped if the field is destroyed first.
            QTimer::singleShot(0, this, [this] { normalise(); });
        }
        m_composing = composing;
    }
    return FieldBox::eventFilter(watched, event);
}

void HandleField::normalise() {
    if (m_composing)
        return;
    const QString typed = m_edit->text();
    const QString handle = makeHandle(typed);
    if (handle == typed)
        return;
    // Worked out before the text is replaced, since setText would lose the old cursor position.
    const int cursor = cursorAfter(typed, m_edit->cursorPosition(), handle);
    m_edit->setText(handle);
    m_edit->setCursorPosition(cursor);
}

} // namespace nolvar

#include "moc_HandleField.cpp"
