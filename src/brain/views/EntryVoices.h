#pragma once

#include "brain/VoiceNaming.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace nolvar {

class MButton;
class VoiceName;

// The voices heard in a séance: each voice's name (editable by a writer) over its own lines in curly
// quotes, and "Summarize again" once a name has been saved, so the new names reach the summary. The holder
// saves names through the naming model and says when a summary is being written (busy).
class EntryVoices : public QWidget {
    Q_OBJECT
public:
    EntryVoices(const QList<JSON>& voices, const QStringList& names, bool can, VoiceNaming* naming,
                QWidget* parent = nullptr);

    void setVoices(const QList<JSON>& voices);
    void setBusy(bool busy);
    QList<VoiceName*> nameViews() const { return m_names; }
    MButton* againButton() const { return m_again; }

private:
    void rebuild();
    void refreshAgain();

    QList<EntryVoice> m_voices;
    QStringList m_offered;
    bool m_can;
    VoiceNaming* m_naming;
    QVBoxLayout* m_blocks;
    QList<VoiceName*> m_names;
    MButton* m_again;
};

} // namespace nolvar
