/*
 * Holds the profile and the on flag, and derives the button's state, its label and the widget's
 * own presence from them in refresh(), which the constructor and both setters run.
 */
#include "design/OwnToggle.h"

#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/Presence.h"

#include <QHBoxLayout>

namespace nolvar {

OwnToggle::OwnToggle(const std::optional<Me>& me, bool on, QWidget* parent)
    : QWidget(parent), m_me(me), m_on(on) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new IconButton(Lucide::named(u"lock"), QString(), ControlSize::md, on, ButtonVariant::ghost);
    layout->addWidget(m_button);
    connect(m_button, &IconButton::clicked, this, [this] {
        // The flag flips before the signal goes out, so a listener reading isOn() sees the new
        // value. setOn() itself emits nothing: a change made by code is silent.
        setOn(!m_on);
        emit onChanged(m_on);
    });
    refresh();
}

void OwnToggle::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    refresh();
}

void OwnToggle::setMe(const std::optional<Me>& me) {
    m_me = me;
    refresh();
}

QString OwnToggle::label() const {
    if (m_on)
        return tr("In your personal space");
    return tr("In ") + (m_me ? m_me->workspace.name : QString());
}

void OwnToggle::refresh() {
    setPresent(this, m_me && m_me->workspace.kind == QLatin1String("team"));
    m_button->setActive(m_on);
    m_button->setLabel(label());
}

} // namespace nolvar

#include "moc_OwnToggle.cpp"
