#include "design/HeldInput.h"

#include "design/TypedInput.h"

#include "client/TypedBack.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace nolvar {

namespace {

constexpr const char* keepingProperty = "nolvar.keeping";

bool shownUnder(const QWidget* root, const QWidget* widget) {
    return root->isAncestorOf(widget) && widget->isVisibleTo(root);
}

// A text field the user can type into whose owner asks before its text is lost.
bool asksForText(const QWidget* widget) {
    return TypedInput::textOf(widget) && HeldInput::keeping(widget) == HeldInput::Keeping::asks;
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
}

void HeldInput::savingIn(const QWidget* root, QCoro::Task<bool> save) {
    [](TypedInput::Reading reading, QCoro::Task<bool> saving) -> QCoro::Task<> {
        const bool saved = co_await std::move(saving);
        if (!saved) {
            TypedInput::refused(reading);
            emit shared().changed();
        }
    }(TypedInput::sending(root), std::move(save));
    emit changed();
}

QList<QWidget*> HeldInput::allHeldIn(const QWidget* root) const {
    QList<QWidget*> held;
    if (!root)
        return held;
    for (const QPointer<QWidget>& field : m_fields)
        if (field && shownUnder(root, field))
            held.append(field);
    for (QWidget* widget : TypedInput::heldIn(root)) {
        if (held.contains(widget) || !widget->isVisibleTo(root))
            continue;
        // A text field that saves as it is left is left, not asked about; a pick holds only in a form
        // whose picks wait for its Save.
        const bool text = TypedInput::textOf(widget).has_value();
        if (text ? asksForText(widget) : inForm(widget))
            held.append(widget);
    }
    return held;
}

QWidget* HeldInput::heldIn(const QWidget* root) const {
    const QList<QWidget*> held = allHeldIn(root);
    return held.isEmpty() ? nullptr : held.first();
}

bool HeldInput::inForm(const QWidget* widget) const {
    return std::any_of(m_forms.begin(), m_forms.end(), [widget](const QPointer<QWidget>& form) {
        return form && form->isAncestorOf(widget);
    });
}

void HeldInput::giveUp(QWidget* field) {
    if (!field)
        return;
    emit giveUpAsked(field);
    // What the user chose to lose holds nothing from now on, whoever owns it.
    TypedInput::forget(field);
    emit changed();
}

void HeldInput::giveUpIn(QWidget* root) {
    for (QWidget* field : allHeldIn(root))
        giveUp(field);
}

void HeldInput::leaveIn(const QWidget* root) {
    if (!root)
        return;
    // Only a field whose text differs from what it was given or saved has anything to save; one hidden
    // within an edit under way (a point the user went on from to the next) has it too. A field's owner may
    // build its fields again as it saves.
    QList<QPointer<QWidget>> fields;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (keeping(widget) == Keeping::whenLeft)
            fields.append(widget);
    for (const QPointer<QWidget>& field : fields)
        if (field && TypedInput::differs(field))
            emit leaveAsked(field);
}

namespace {

// The field a screen made again in the place of `field` (a page built anew when its entry reloads): under
// the nearest of its first few ancestors that is still there, the one shown field of its kind and name at
// its depth. None when the screen itself went.
class SameField {
public:
    explicit SameField(QWidget* field)
        : m_class(field->metaObject()->className()), m_name(field->accessibleName()) {
        for (QWidget* up = field; up && m_ups.size() <= maxDepth; up = up->parentWidget())
            m_ups.append(up);
    }

    QWidget* find() const {
        for (qsizetype depth = 0; depth < m_ups.size(); ++depth) {
            QWidget* up = m_ups[depth];
            if (!up)
                continue;
            if (depth == 0)
                return up;
            QWidget* found = nullptr;
            for (QWidget* widget : up->findChildren<QWidget*>()) {
                if (widget->metaObject()->className() != m_class || widget->accessibleName() != m_name ||
                    HeldInput::keeping(widget) != HeldInput::Keeping::whenLeft ||
                    depthIn(up, widget) != depth)
                    continue;
                if (found)
                    return nullptr;
                found = widget;
            }
            return found;
        }
        return nullptr;
    }

private:
    // A screen's fields lie a few levels under what lasts while it is built anew.
    static constexpr qsizetype maxDepth = 3;
    static qsizetype depthIn(const QWidget* root, const QWidget* widget) {
        qsizetype depth = 0;
        for (; widget && widget != root; widget = widget->parentWidget())
            ++depth;
        return depth;
    }
    QByteArray m_class;
    QString m_name;
    QList<QPointer<QWidget>> m_ups;
};

} // namespace

void HeldInput::handOver(QWidget* field, const QString& typed, const std::function<void()>& save) {
    if (!field)
        return;
    // The holder's queue has the text from now on.
    TypedInput::forget(field);
    const auto same = std::make_shared<SameField>(field);
    const TypedBack handing([same, typed]() -> std::function<void()> {
        if (!same->find())
            return {};
        return [same, typed] {
            if (QWidget* field = same->find())
                emit shared().againAsked(field, typed);
        };
    });
    save();
    emit changed();
}

void HeldInput::handOver(QObject* owner, const QString& typed, const std::function<void()>& save,
                         std::function<void(const QString&)> back) {
    const QPointer<QObject> there(owner);
    const TypedBack handing([there, typed, back]() -> std::function<void()> {
        if (!there || !back)
            return {};
        return [there, typed, back] {
            if (there)
                back(typed);
        };
    });
    save();
}

void HeldInput::putTyped(QWidget* field, const QString& typed) {
    if (!field)
        return;
    // What the field read before is the baseline, so the text put back reads as typed.
    TypedInput::touchText(field);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(typed);
        line->setCursorPosition(int(typed.size()));
    } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
        text->setPlainText(typed);
        text->moveCursor(QTextCursor::End);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->setPlainText(typed);
        plain->moveCursor(QTextCursor::End);
    }
    emit shared().changed();
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A key, a composed character, a press (a middle-click paste), a paste from the context menu or a drop
    // may change a field's text.
    const bool input = type == QEvent::KeyPress || type == QEvent::InputMethod ||
                       type == QEvent::ContextMenu || type == QEvent::Drop ||
                       type == QEvent::MouseButtonPress || type == QEvent::TouchBegin;
    if (!input || !watched->isWidgetType())
        return false;
    // Before the input lands: the value it may change is the one the control read before.
    auto* receiver = static_cast<QWidget*>(watched);
    TypedInput::touchText(receiver);
    for (const QPointer<QWidget>& form : m_forms)
        if (form && form->isAncestorOf(receiver))
            TypedInput::touchPicks(receiver, form);
    return false;
}

} // namespace nolvar

#include "moc_HeldInput.cpp"
