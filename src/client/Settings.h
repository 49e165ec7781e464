#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace nolvar {

// One entry of the app's settings file (QSettings, ~/.config/<organisation>/<application>.conf): its key, the
// value it reads as when absent, and how a stored value reads back. A value is written as QVariant(T), so the
// file keeps Booleans as "true"/"false", texts as texts and lists as lists.
template <typename T> class Setting {
public:
    // Turns a stored (present) value into a T; the fallback is the setting's default.
    using Decode = T (*)(const QVariant& stored, const T& fallback);

    explicit Setting(const char* key, T fallback = T{}, Decode decode = &Setting::converted)
        : m_key(QString::fromLatin1(key)), m_fallback(std::move(fallback)), m_decode(decode) {}

    const QString& key() const { return m_key; }
    const T& fallback() const { return m_fallback; }

    // The stored value, or the default when the file holds none.
    T read() const { return decode(QSettings().value(m_key)); }
    // The stored value, or nothing when the file holds none.
    std::optional<T> stored() const {
        const QVariant value = QSettings().value(m_key);
        if (!value.isValid())
            return std::nullopt;
        return m_decode(value, m_fallback);
    }
    bool isStored() const { return QSettings().contains(m_key); }
    void write(const T& value) const { QSettings().setValue(m_key, QVariant::fromValue(value)); }
    void remove() const { QSettings().remove(m_key); }

    T decode(const QVariant& stored) const {
        return stored.isValid() ? m_decode(stored, m_fallback) : m_fallback;
    }

    // Qt's own conversion: QVariant::toBool(), toString(), toStringList(), toByteArray().
    static T converted(const QVariant& stored, const T&) { return stored.value<T>(); }

private:
    QString m_key;
    T m_fallback;
    Decode m_decode;
};

namespace settings {

// A switch of this computer reads as on unless it holds false: a Boolean false or the text "false" (the file
// keeps Booleans as text).
bool decodeSwitch(const QVariant& stored, const bool& fallback);
// A text only when the file holds a text; anything else reads as the default.
QString decodeText(const QVariant& stored, const QString& fallback);
// A list of texts; a one-element list comes back from the file as plain text. Anything else reads as empty.
QStringList decodeTextList(const QVariant& stored, const QStringList& fallback);

// ---- Every key of the settings file. -------------------------------------------------------------------

// The service origin this computer uses instead of the built-in one (NOLVAR_ORIGIN in the environment wins).
inline const Setting<QString> origin{"NOLVAR_ORIGIN"};
// The address of the update feed, for testing updates.
inline const Setting<QString> updateFeed{"NOLVAR_UPDATE_FEED"};
// The folder of .ics files the calendar reads, when not the desktop's own.
inline const Setting<QString> calendarFolder{"calendar.folder"};
// The appearance the user picked, as its raw text: "system", "light" or "dark".
inline const Setting<QString> theme{"nolvar-theme", QStringLiteral("system")};
// The rail is folded to its icons.
inline const Setting<bool> railFolded{"nolvar-rail", false};
// The last profile reply as compact JSON; the file is then kept private (see ProfileCache).
inline const Setting<QByteArray> profile{"nolvar.me"};
// Chimes are silent.
inline const Setting<bool> chimeMuted{"chime.muted", false};
// The Keep panel's corner, as PanelPlacement's text.
inline const Setting<QString> panelOrigin{"panel-origin-bottom"};
// Reading the page through the desktop's accessibility bus: asked once, and the answer.
inline const Setting<bool> pageConsentAsked{"context-accessibility-asked", false};
inline const Setting<bool> pageConsentAllowed{"context-accessibility-allowed", false};
// The séance shows its live transcript.
inline const Setting<bool> seanceTranscript{"seance-transcript", true};
// The séance records the computer's own sound besides the microphone.
inline const Setting<bool> captureSystemAudio{"seance.captureSystemAudio", true, &decodeSwitch};
// The language the user picked for séances ("fr-FR", "en-GB"); empty when none.
inline const Setting<QString> seanceLanguage{"seance.language", QString(), &decodeText};
// The ids of the calendars whose meetings the séance watches.
inline const Setting<QStringList> seanceCalendars{"seance.calendars", QStringList(), &decodeTextList};
// Desktop notifications, one switch each.
inline const Setting<bool> notifyReminders{"notify.reminders", true, &decodeSwitch};
inline const Setting<bool> notifyStillListening{"notify.stillListening", true, &decodeSwitch};
inline const Setting<bool> notifyToSend{"notify.toSend", true, &decodeSwitch};
// The vocabulary of séances: the words, the corrections (JSON) and the changes not yet sent (JSON).
inline const Setting<QStringList> lexiconWords{"lexicon.words"};
inline const Setting<QByteArray> lexiconCorrections{"lexicon.corrections"};
inline const Setting<QByteArray> lexiconPending{"lexicon.pending"};

} // namespace settings

} // namespace nolvar
