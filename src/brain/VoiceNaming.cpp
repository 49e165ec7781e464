/*
 * Reads the voices of an entry, tidies typed names and tracks their saving. name raises the
 * pending count, awaits the holder's action, lowers the count and marks a change when the save
 * succeeded; again clears that mark before it asks for a new summary. Several names may be under
 * way at once, which is why a count is kept and not a flag.
 */
#include "brain/VoiceNaming.h"

#include "client/Reading.h"

#include <QPointer>
#include <QRegularExpression>

namespace nolvar {

QList<EntryVoice> EntryVoice::listFrom(const QList<JSON>& voices) {
    QList<EntryVoice> list;
    for (const JSON& voice : voices)
        list.append(EntryVoice{voice["label"].text(), voice["name"].text(), readTexts(voice["said"])});
    return list;
}

size_t qHash(const EntryVoice& voice, size_t seed) noexcept {
    return qHashMulti(seed, voice.label, voice.name, voice.said);
}

std::optional<QString> committedName(const QString& draft, const QString& current) {
    static const QRegularExpression space(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const QString name = draft.split(space, Qt::SkipEmptyParts).join(QLatin1Char(' '));
    if (name == current)
        return std::nullopt;
    return name;
}

VoiceNaming::VoiceNaming(QObject* parent) : QObject(parent) {}

void VoiceNaming::setChanged(bool changed) {
    if (changed == m_changed)
        return;
    m_changed = changed;
    emit changedChanged(changed);
}

void VoiceNaming::name(const QString& label, const QString& name) {
    if (!m_onName)
        return;
    ++m_pending;
    emit pendingChanged(m_pending);
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would go with the temporary lambda at the first
    // suspension. The QPointer is tested after the wait because the object may have been destroyed
    // meanwhile.
    [](QPointer<VoiceNaming> self, NameAction action, QString label, QString name) -> QCoro::Task<> {
        const bool saved = co_await action(std::move(label), std::move(name));
        if (!self)
            co_return;
        --self->m_pending;
        emit self->pendingChanged(self->m_pending);
        if (saved)
            self->setChanged(true);
    }(QPointer<VoiceNaming>(this), m_onName, label, name);
}

void VoiceNaming::again() {
    setChanged(false);
    emit againRequested();
}

} // namespace nolvar

#include "moc_VoiceNaming.cpp"
