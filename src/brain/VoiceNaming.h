#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nolvar {

// One voice heard in a séance, as the service lists it: its label, the name given to it, its lines.
struct EntryVoice {
    QString label;
    QString name;
    QStringList said; // empty lines kept

    // Each voice keeps its own lines, also when two voices share a label.
    static QList<EntryVoice> listFrom(const QList<JSON>& voices);
    friend bool operator==(const EntryVoice&, const EntryVoice&) = default;
};
size_t qHash(const EntryVoice& voice, size_t seed = 0) noexcept;

// A typed name as it is saved: split at white space and joined with single spaces; none when that equals
// the current name (nothing to send). An emptied field gives the empty name.
std::optional<QString> committedName(const QString& draft, const QString& current);

// The state behind the voices of an entry: hands each new name to its holder and offers "Summarize again"
// once a name has been saved. The holder's `onName` reports whether the name was saved; a name that failed
// to save offers nothing. Main thread only.
class VoiceNaming : public QObject {
    Q_OBJECT
public:
    // Saves a name for a voice label; true when it was saved.
    using NameAction = std::function<QCoro::Task<bool>(QString label, QString name)>;

    explicit VoiceNaming(QObject* parent = nullptr);

    void setNameAction(NameAction action) { m_onName = std::move(action); }
    // Whether a name was saved since "Summarize again" was last pressed.
    bool changed() const { return m_changed; }
    // Number of names handed to the holder and not yet answered.
    int pending() const { return m_pending; }

    // Hands a new name to the holder in a task of its own.
    void name(const QString& label, const QString& name);
    // "Summarize again" was pressed: hides the offer and asks for a new summary.
    void again();

signals:
    void changedChanged(bool changed);
    void pendingChanged(int pending);
    void againRequested();

private:
    void setChanged(bool changed);
    NameAction m_onName;
    bool m_changed = false;
    int m_pending = 0;
};

} // namespace nolvar
