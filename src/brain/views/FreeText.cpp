#include "brain/views/FreeText.h"

#include "brain/views/EditStop.h"
#include "brain/views/PlainEditors.h"
#include "design/HeldInput.h"
#include "design/Markdown.h"
#include "design/RunLabel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTextCursor>
#include <QVBoxLayout>

namespace nolvar {

BrandText FreeText::style(const Options& options) {
    if (options.heading)
        return BrandText{TextStep::xxxl, true};
    return BrandText{options.step};
}

FreeText::FreeText(const QString& value, Options options, QWidget* parent)
    : QWidget(parent), m_value(value), m_options(std::move(options)) {
    const BrandText look = style(m_options);
    const Token& color = (!m_options.heading && m_options.muted) ? Palette::textMuted : Palette::text;
    m_display = new RunLabel({}, look, color, this);
    if (m_options.can)
        EditStop::make(
            m_display, [this] { return m_value.isEmpty() ? m_options.label : m_value; }, m_options.label,
            [this] {
                // What is typed over text selected in the block replaces it, as in a field.
                const auto [anchor, caret] = m_display->selection();
                beginEditing(anchor, caret);
            });
    m_display->setAccessibleName(m_options.label);
    m_display->installEventFilter(this);
    if (m_options.can)
        m_display->setCursor(Qt::IBeamCursor);
    m_editor = new GrowingEdit(look.font(), color, this);
    m_editor->setReturnSubmits(m_options.single);
    m_editor->setAccessibleName(m_options.label);
    m_editor->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_display);
    column->addWidget(m_editor);
    connect(m_editor, &GrowingEdit::returnPressed, this, &FreeText::endByKeys);
    connect(m_editor, &GrowingEdit::escaped, this, [this] {
        m_editor->setText(m_value);
        endByKeys();
    });
    connect(m_editor, &GrowingEdit::focusLost, this, &FreeText::commit);
    // An edit saves as it is left, so a way out leaves it first (a sign-out while the token is stored).
    HeldInput::setKeeping(m_editor, HeldInput::Keeping::whenLeft);
    connect(&HeldInput::shared(), &HeldInput::leaveAsked, this, [this](QWidget* field) {
        if (field == m_editor)
            commit();
    });
    // Its save refused, the edit opens again on what was typed.
    connect(&HeldInput::shared(), &HeldInput::againAsked, this, [this](QWidget* field, const QString& typed) {
        if (field != m_editor)
            return;
        beginEditing();
        TypedInput::touchText(m_editor);
        m_editor->setText(typed);
        m_editor->moveCursor(QTextCursor::End);
        m_editor->setFocus(Qt::OtherFocusReason);
    });
    m_editor->setText(m_value);
    refresh();
}

QString FreeText::draft() const {
    return m_editor->text();
}

void FreeText::setValue(const QString& value) {
    if (value == m_value)
        return;
    m_value = value;
    // What the user typed stays; an editor that reads as it was given shows the newest value, focused or not.
    TypedInput::give(m_editor, [&] { m_editor->setText(value); });
    refresh();
}

void FreeText::refresh() {
    // An empty value keeps one line's height and something to click.
    m_display->setRuns({{m_value.isEmpty() ? QStringLiteral(" ") : m_value, false}});
    m_display->setAccessibleDescription(m_value);
    const bool editor = m_options.can && m_editing;
    if (!editor && m_editorShown && QGuiApplication::mouseButtons() != Qt::NoButton) {
        if (!std::exchange(m_refreshOnRelease, true))
            qApp->installEventFilter(this);
        return;
    }
    m_editorShown = editor;
    m_display->setVisible(!editor);
    m_editor->setVisible(editor);
    updateGeometry();
}

int FreeText::heightForWidth(int width) const {
    return m_editorShown ? m_editor->heightForWidth(width) : m_display->heightForWidth(width);
}

QSize FreeText::minimumSizeHint() const {
    // The height the current width needs: the block is fixed to its ideal height.
    return {40, heightForWidth(std::max(40, width()))};
}

void FreeText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void FreeText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // An edit begun before the block was first shown keeps what was typed.
    if (!m_editing)
        m_editor->setText(m_value);
    if (m_options.autoFocus)
        beginEditing(m_options.startAt.first, m_options.startAt.second);
}

void FreeText::beginEditing(int anchor, int caret) {
    if (!m_options.can || m_editing)
        return;
    m_editor->setText(m_value);
    m_editing = true;
    refresh();
    m_editor->setFocus(Qt::OtherFocusReason);
    // The editor keeps its text, and so its caret, from an earlier edit of the same value.
    const auto inside = [this](int at) { return at >= 0 && at <= m_value.size(); };
    QTextCursor at = m_editor->textCursor();
    if (inside(anchor) && inside(caret)) {
        at.setPosition(anchor);
        at.setPosition(caret, QTextCursor::KeepAnchor);
    } else if (caret >= 0 && caret < m_value.size()) {
        at.setPosition(caret);
    } else {
        at.movePosition(QTextCursor::End);
    }
    m_editor->setTextCursor(at);
}

bool FreeText::eventFilter(QObject* watched, QEvent* event) {
    if (m_refreshOnRelease && event->type() == QEvent::MouseButtonRelease) {
        m_refreshOnRelease = false;
        qApp->removeEventFilter(this);
        // Once the release has reached its control.
        QMetaObject::invokeMethod(this, &FreeText::refresh, Qt::QueuedConnection);
    }
    if (watched == m_display && m_options.can) {
        if (event->type() == QEvent::MouseButtonPress)
            m_pressAt = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A click anywhere on the block opens the editor with the caret where the click was, beside a
        // short line at its end; a drag selects text as usual.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            if ((at - m_pressAt).manhattanLength() < 4)
                beginEditing(m_value.isEmpty() ? -1 : m_display->positionAt(at));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FreeText::endByKeys() {
    // The text takes the focus back from its editor, which ends the edit as any loss of the focus does.
    if (!m_options.can) {
        m_editor->clearFocus();
        return;
    }
    m_display->show();
    EditStop::focus(m_display);
}

void FreeText::commit() {
    if (!m_editing)
        return;
    m_editing = false;
    QString typed = m_editor->text();
    if (m_options.single)
        typed.replace(QLatin1Char('\n'), QLatin1Char(' '));
    typed = typed.trimmed();
    if (typed != m_value.trimmed()) {
        // The holder's queue has the edit from now on; the draft stays as typed until the new value comes in.
        HeldInput::shared().handOver(m_editor, typed, [&] { emit saved(typed); });
    } else {
        m_editor->setText(m_value);
    }
    refresh();
    emit done();
}

} // namespace nolvar

#include "moc_FreeText.cpp"
