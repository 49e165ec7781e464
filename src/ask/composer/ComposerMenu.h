#pragma once

#include "ask/composer/FieldState.h"
#include "client/JSON.h"
#include "client/Me.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace nolvar {

class EntrySearch;
class FieldControl;

// One row of the composer's floating menu: a scope ("/" + word) or a subject (an entry of the Brain).
struct MenuRow {
    enum class Lead { space, everything, note, seance };
    QString id;
    QString label;
    QString trailing;
    Lead lead = Lead::seance;
    // The workspace drawn as the lead of a scope row.
    std::optional<Space> space;
    std::function<void()> pick;

    bool isScope() const { return id.startsWith(QLatin1Char('/')); }
};

// The state behind the "@" subject menu and the "/" scope menu: the two queries read from the text before
// the cursor, the subject search (150 ms after the last keystroke, at most 8 entries), the highlighted row,
// the hush of Escape, the key routing and the two picks, which edit the field through its control. Main
// thread only.
class ComposerMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int maxSubjects = 8;
    static constexpr int debounceMs = 150;

    ComposerMenu(FieldControl& control, QObject* parent = nullptr);

    // What Enter does when no row is offered.
    void setOnSend(std::function<void()> onSend) { m_onSend = std::move(onSend); }

    // The field's text before the cursor changed (lifts the hush, resets the highlight, searches).
    void setBefore(const QString& before);
    void setMe(const std::optional<Me>& me);
    const QString& before() const { return m_before; }
    const std::optional<Me>& me() const { return m_me; }

    std::optional<QString> atQuery() const;
    std::optional<QString> slashQuery() const;
    QList<MenuRow> rows() const;
    // The highlighted row: min(lit, rows − 1).
    int highlighted() const;
    int lit() const { return m_lit; }
    void setLit(int lit);
    const JSONArray& found() const { return m_found; }
    const std::optional<QString>& hushed() const { return m_hushed; }
    // Empties the found subjects (after sending).
    void clearFound();

    bool handleKey(FieldKey key);

    // The queries over a text, as the composer reads them.
    static std::optional<QString> atQueryOf(const QString& before);
    static std::optional<QString> slashQueryOf(const QString& before);
    // The "memories" list of a reply: an array, or a text holding one; else empty.

signals:
    // Rows, highlight or found subjects changed.
    void changed();

private:
    void search(std::optional<QString> query);
    void pickScope(const QString& word, const QString& query);
    void pickSubject(const JSON& entry, const QString& query);

    FieldControl& m_control;
    std::function<void()> m_onSend;
    QString m_before;
    std::optional<Me> m_me;
    std::optional<QString> m_hushed;
    int m_lit = 0;
    JSONArray m_found;
    EntrySearch* m_search;
};

} // namespace nolvar
