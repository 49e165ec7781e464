#include "design/HeldInput.h"

namespace nolvar {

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

QWidget* HeldInput::heldIn(const QWidget* root) const {
    if (!root)
        return nullptr;
    for (const QPointer<QWidget>& field : m_fields)
        if (field && root->isAncestorOf(field) && field->isVisibleTo(root))
            return field;
    return nullptr;
}

} // namespace nolvar
