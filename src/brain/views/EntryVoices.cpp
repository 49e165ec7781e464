/*
 * Shows one block per voice, its name field over its quoted lines, and below them a button that
 * asks the naming model for a new summary. The constructor makes the fixed parts, then setVoices
 * compares each new list with the last one and either renames the fields in place or lets rebuild
 * make the blocks anew. A name saved in a field goes to the model, and the model's change signal
 * decides whether the button shows.
 */
#include "brain/views/EntryVoices.h"

#include "brain/views/VoiceName.h"
#include "design/Fonts.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"

#include <QVBoxLayout>

namespace nolvar {

EntryVoices::EntryVoices(const QList<JSON>& voices, const QStringList& names, bool can, VoiceNaming* naming,
                         QWidget* parent)
    : QWidget(parent), m_offered(names), m_can(can), m_naming(naming) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lgPlus);
    m_blocks = new QVBoxLayout;
    m_blocks->setSpacing(Spacing::lgPlus);
    column->addLayout(m_blocks);
    m_again = new MButton(QStringLiteral("Summarize again"), &Lucide::named(u"sparkles"),
                          ButtonVariant::secondary, ControlSize::sm);
    column->addWidget(m_again, 0, Qt::AlignLeft);
    connect(m_again, &QAbstractButton::clicked, this, [this] {
        if (m_naming)
            m_naming->again();
    });
    if (m_naming)
        connect(m_naming, &VoiceNaming::changedChanged, this, &EntryVoices::refreshAgain);
    setVoices(voices);
    refreshAgain();
}

void EntryVoices::setVoices(const QList<JSON>& voices) {
    const QList<EntryVoice> list = EntryVoice::listFrom(voices);
    if (list == m_voices && !m_names.isEmpty())
        return;
    // Names only changed: the fields follow without losing a draft being typed.
    bool sameShape = list.size() == m_voices.size() && list.size() == m_names.size();
    for (qsizetype i = 0; sameShape && i < list.size(); ++i)
        sameShape = list[i].label == m_voices[i].label && list[i].said == m_voices[i].said;
    // Stored only after the comparison with the old list, and before rebuild, which reads the
    // voices from here.
    m_voices = list;
    if (sameShape) {
        for (qsizetype i = 0; i < list.size(); ++i)
            m_names[i]->setName(list[i].name);
        return;
    }
    rebuild();
}

void EntryVoices::rebuild() {
    // A layout item does not own its widget, so both are deleted. The name fields go with their
    // blocks, which leaves m_names pointing at deleted fields until it is cleared below.
    while (QLayoutItem* old = m_blocks->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    m_names.clear();
    for (const EntryVoice& voice : m_voices) {
        auto* block = new QWidget;
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(Spacing::xs);
        auto* name = new VoiceName(voice.label, voice.name, m_offered, m_can);
        // A copy for the lambda, because the connection outlives the loop's reference to the
        // voice.
        const QString label = voice.label;
        connect(name, &VoiceName::saved, this, [this, label](const QString& newName) {
            if (m_naming)
                m_naming->name(label, newName);
        });
        rows->addWidget(name);
        m_names.append(name);
        for (const QString& line : voice.said) {
            auto* said = new TokenLabel(QStringLiteral("\u201C") + line + QStringLiteral("\u201D"),
                                        systemFont(13), Palette::textMuted);
            said->setWordWrap(true);
            rows->addWidget(said);
        }
        m_blocks->addWidget(block);
    }
}

void EntryVoices::setBusy(bool busy) {
    m_again->setLoading(busy);
}

void EntryVoices::refreshAgain() {
    // A null naming model keeps the button hidden, as does a viewer who may not edit.
    m_again->setVisible(m_can && m_naming && m_naming->changed());
}

} // namespace nolvar

#include "moc_EntryVoices.cpp"
