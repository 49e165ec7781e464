#include "design/HeldInput.h"

#include "design/TypedInput.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <optional>

namespace nolvar {

namespace {

constexpr const char* keepingProperty = "nolvar.keeping";
// The text a field read before the user's first change to it since it was set or saved.
constexpr const char* typedFromProperty = "nolvar.typedFrom";

// The document of a text field the user can type into; none for anything else.
QTextDocument* documentOf(const QObject* object) {
    if (const auto* text = qobject_cast<const QTextEdit*>(object); text && !text->isReadOnly())
        return text->document();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(object); plain && !plain->isReadOnly())
        return plain->document();
    return nullptr;
}

QLineEdit* lineOf(QObject* object) {
    auto* line = qobject_cast<QLineEdit*>(object);
    return line && !line->isReadOnly() ? line : nullptr;
}

// The text of a field the user can type into; none for anything else.
std::optional<QString> typedText(QObject* object) {
    if (const QLineEdit* line = lineOf(object))
        return line->text();
    if (const QTextDocument* document = documentOf(object))
        return document->toPlainText();
    return std::nullopt;
}

// Whether the user changed the field's text since its owner last set or saved it (Qt's own mark).
bool modified(QObject* object) {
    if (const QLineEdit* line = lineOf(object))
        return line->isModified();
    if (const QTextDocument* document = documentOf(object))
        return document->isModified();
    return false;
}

void setUnmodified(QObject* object) {
    if (QLineEdit* line = lineOf(object))
        line->setModified(false);
    else if (QTextDocument* document = documentOf(object))
        document->setModified(false);
    object->setProperty(typedFromProperty, QVariant());
}

// A text field holds what the user typed there and its owner has neither saved nor keeps. Text an owner put
// there by hand (a draft restored) is the owner's.
bool typedHolds(QWidget* field) {
    if (HeldInput::keeping(field) != HeldInput::Keeping::asks || !modified(field))
        return false;
    const QVariant from = field->property(typedFromProperty);
    return from.isValid() && typedText(field) != from.toString();
}

bool shownUnder(const QWidget* root, const QWidget* widget) {
    return root->isAncestorOf(widget) && widget->isVisibleTo(root);
}

// The typed input of each watched form, taken when it was last stored.
QHash<const QWidget*, TypedInput>& formInputs() {
    static QHash<const QWidget*, TypedInput> inputs;
    return inputs;
}

} // namespace

HeldInput::HeldInput() {
    // One filter for the whole app sees every key that may change a field, so no field needs registering.
    if (qApp)
        qApp->installEventFilter(this);
}

HeldInput& HeldInput::shared() {
    static HeldInput held;
    return held;
}

void HeldInput::setHeld(QWidget* field, bool held) {
    m_fields.removeAll(nullptr);
    const bool holds = m_fields.contains(field);
    if (!field || holds == held)
        return;
    if (held) {
        m_fields.append(field);
        connect(field, &QObject::destroyed, this, [this] {
            m_fields.removeAll(nullptr);
            emit changed();
        });
    } else {
        m_fields.removeAll(field);
        disconnect(field, &QObject::destroyed, this, nullptr);
    }
    emit changed();
}

void HeldInput::setKeeping(QWidget* field, Keeping keeping) {
    field->setProperty(keepingProperty, int(keeping));
}

HeldInput::Keeping HeldInput::keeping(const QWidget* field) {
    const QVariant said = field->property(keepingProperty);
    return said.isValid() ? Keeping(said.toInt()) : Keeping::asks;
}

void HeldInput::watchForm(QWidget* form) {
    m_forms.removeAll(nullptr);
    if (!form || m_forms.contains(form))
        return;
    m_forms.append(form);
    formInputs().insert(form, TypedInput(form));
    connect(form, &QObject::destroyed, this, [this, form] {
        formInputs().remove(form);
        m_forms.removeAll(nullptr);
    });
}

void HeldInput::stored(QWidget* root) {
    if (!root)
        return;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (typedText(widget))
            setUnmodified(widget);
    for (const QPointer<QWidget>& form : m_forms)
        if (form && (form == root || root->isAncestorOf(form)))
            formInputs().insert(form, TypedInput(form));
}

bool HeldInput::formHolds(QWidget* form) const {
    const auto input = formInputs().constFind(form);
    return input != formInputs().constEnd() && input->heldIn(form);
}

QList<QWidget*> HeldInput::allHeldIn(const QWidget* root) const {
    QList<QWidget*> held;
    if (!root)
        return held;
    for (const QPointer<QWidget>& field : m_fields)
        if (field && shownUnder(root, field))
            held.append(field);
    for (const QPointer<QWidget>& form : m_forms)
        if (form && shownUnder(root, form) && formHolds(form))
            held.append(form);
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (!held.contains(widget) && typedHolds(widget) && widget->isVisibleTo(root))
            held.append(widget);
    return held;
}

QWidget* HeldInput::heldIn(const QWidget* root) const {
    const QList<QWidget*> held = allHeldIn(root);
    return held.isEmpty() ? nullptr : held.first();
}

void HeldInput::giveUp(QWidget* field) {
    if (!field)
        return;
    emit giveUpAsked(field);
    // What the user chose to lose holds nothing from now on, whoever owns it.
    if (typedText(field))
        setUnmodified(field);
    if (m_forms.contains(field))
        formInputs().insert(field, TypedInput(field));
    emit changed();
}

void HeldInput::giveUpIn(QWidget* root) {
    for (QWidget* field : allHeldIn(root))
        giveUp(field);
}

void HeldInput::leaveIn(const QWidget* root) {
    if (!root)
        return;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (keeping(widget) == Keeping::whenLeft && typedText(widget) && widget->isVisibleTo(root))
            emit leaveAsked(widget);
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A key, a composed character, a paste from the context menu or a drop may change a field's text.
    const bool typing = type == QEvent::KeyPress || type == QEvent::InputMethod || type == QEvent::ContextMenu ||
                        type == QEvent::Drop;
    if (!typing && type != QEvent::MouseButtonPress && type != QEvent::TouchBegin)
        return false;
    if (!watched->isWidgetType())
        return false;
    // Before the key lands: the text it may change is what the field read before the user's first change.
    // A text edit's menu and drops reach its viewport.
    QObject* field = typedText(watched) || !watched->parent() ? watched : watched->parent();
    if (typing && (!modified(field) || !field->property(typedFromProperty).isValid()))
        if (const std::optional<QString> text = typedText(field))
            field->setProperty(typedFromProperty, *text);
    auto* receiver = static_cast<QWidget*>(watched);
    for (const QPointer<QWidget>& form : m_forms)
        if (form && form->isAncestorOf(receiver))
            formInputs()[form].touch(receiver, form);
    return false;
}

} // namespace nolvar

#include "moc_HeldInput.cpp"
