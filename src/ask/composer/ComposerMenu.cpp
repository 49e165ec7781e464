/*
 * Turns the text before the cursor into menu rows and turns keys or picks on those rows into edits
 * of the field. setBefore stores the text and starts or stops the subject search; results come
 * back later through entriesChanged into m_found. rows() is not cached: it is worked out afresh
 * from the text, the workspaces and m_found, so highlighted and handleKey see the current state.
 * State changes end in changed(), on which a view can read rows() again.
 */
#include "ask/composer/ComposerMenu.h"

#include "ask/composer/FieldControl.h"
#include "ask/model/ComposerReads.h"
#include "client/Reading.h"
#include "design/wording/Format.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace nolvar {

ComposerMenu::ComposerMenu(FieldControl& control, QObject* parent)
    : QObject(parent), m_control(control), m_search(new EntrySearch(maxSubjects, debounceMs, this)) {
    connect(m_search, &EntrySearch::entriesChanged, this, [this] {
        const JSONArray& list = m_search->entries();
        // The copy is capped here as well, so m_found holds at most maxSubjects entries whatever
        // the search delivers. New results put the highlight back on the first row.
        m_found =
            JSONArray(list.begin(), list.begin() + std::min<qsizetype>(qsizetype(list.size()), maxSubjects));
        m_lit = 0;
        emit changed();
    });
}

std::optional<QString> ComposerMenu::atQueryOf(const QString& before) {
    // The "@" must open the text or follow a space, so "ask @mar" yields "mar" and "a@mar" yields
    // nothing. A bare "@" yields an empty query, which is still a query and not nullopt.
    static const QRegularExpression pattern(QStringLiteral(R"((^|\s)@([^\s@]{0,40})$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const auto match = pattern.match(before);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(2);
}

std::optional<QString> ComposerMenu::slashQueryOf(const QString& before) {
    // Accepts letters of either case, digits and hyphens, then lowercases the result: "/All" gives
    // "all". A second slash breaks the match, so a path such as "/a/b" opens no menu.
    static const QRegularExpression pattern(QStringLiteral(R"((^|\s)\/([a-z0-9-]*)$)"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    const auto match = pattern.match(before);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(2).toLower();
}

std::optional<QString> ComposerMenu::atQuery() const {
    if (m_hushed)
        return std::nullopt;
    return atQueryOf(m_before);
}

std::optional<QString> ComposerMenu::slashQuery() const {
    if (m_hushed)
        return std::nullopt;
    return slashQueryOf(m_before);
}

QList<MenuRow> ComposerMenu::rows() const {
    QList<MenuRow> rows;
    if (!m_me)
        return rows;
    // A token starts with either "/" or "@", so at most one of the two queries exists. The scope
    // branch returns even with no match.
    if (const auto q = slashQuery()) {
        struct Candidate {
            QString word;
            QString label;
            std::optional<Space> space;
        };
        QList<Candidate> candidates;
        for (const Space& space : m_me->workspaces)
            candidates.append({space.handle, space.name, space});
        // With a single workspace, "all" would mean the same as that workspace, so it is offered
        // from two upwards.
        if (m_me->workspaces.size() >= 2)
            candidates.append({QStringLiteral("all"), QStringLiteral("Everything"), std::nullopt});
        for (const auto& c : candidates) {
            // The word or the label may match: "/ev" finds the "Everything" row, whose pick still
            // writes "/all ". An empty query is a prefix of everything and lists all candidates.
            if (!(c.word.startsWith(*q) || c.label.toLower().startsWith(*q)))
                continue;
            MenuRow row;
            row.id = QLatin1Char('/') + c.word;
            row.label = c.label;
            row.trailing = row.id;
            row.lead = c.space ? MenuRow::Lead::space : MenuRow::Lead::everything;
            row.space = c.space;
            QPointer<const ComposerMenu> self(this);
            // The closure holds its own word and query, so it stays valid after the row list is
            // gone, and the QPointer turns it into a no-op once the menu is destroyed.
            row.pick = [self, word = c.word, query = *q] {
                if (self)
                    const_cast<ComposerMenu*>(self.data())->pickScope(word, query);
            };
            rows.append(row);
        }
        return rows;
    }
    if (const auto q = atQuery()) {
        const auto count = std::min<qsizetype>(qsizetype(m_found.size()), maxSubjects);
        for (qsizetype i = 0; i < count; ++i) {
            const JSON& entry = m_found[size_t(i)];
            MenuRow row;
            row.id = readText(entry["id"]);
            row.label = readText(entry["title"]);
            if (row.label.isEmpty())
                row.label = QStringLiteral("Untitled");
            row.trailing = dayMonthText(readText(entry["meeting_date"]));
            // Any kind other than "note", a missing one included, gets the séance lead.
            row.lead = readText(entry["kind"]) == QLatin1String("note") ? MenuRow::Lead::note
                                                                        : MenuRow::Lead::seance;
            QPointer<const ComposerMenu> self(this);
            row.pick = [self, entry, query = *q] {
                if (self)
                    const_cast<ComposerMenu*>(self.data())->pickSubject(entry, query);
            };
            rows.append(row);
        }
    }
    return rows;
}

int ComposerMenu::highlighted() const {
    const auto n = rows().size();
    // m_lit may point past the end after the list shrinks, so it is clamped on reading: 5 with
    // three rows gives 2.
    return n == 0 ? 0 : std::min(m_lit, int(n) - 1);
}

void ComposerMenu::setLit(int lit) {
    if (m_lit == lit)
        return;
    m_lit = lit;
    emit changed();
}

void ComposerMenu::clearFound() {
    m_found.clear();
    emit changed();
}

void ComposerMenu::setMe(const std::optional<Me>& me) {
    if (m_me == me)
        return;
    m_me = me;
    emit changed();
}

void ComposerMenu::setBefore(const QString& before) {
    if (m_before == before)
        return;
    // The old query has to be read before m_before and the hush change. After Escape on "@ma" it
    // is nullopt, so typing "r" compares nullopt with "mar" and searches again. An edit that
    // leaves the query as it was starts no new search.
    const auto oldQuery = atQuery();
    m_before = before;
    if (m_hushed && *m_hushed != before)
        m_hushed.reset();
    m_lit = 0;
    const auto newQuery = atQuery();
    if (newQuery != oldQuery)
        search(newQuery);
    emit changed();
}

void ComposerMenu::search(std::optional<QString> query) {
    // Only the search of the current query answers: a newer one, or none, drops it.
    if (!query) {
        m_search->stop();
        m_found.clear();
        return;
    }
    // Earlier results stay in m_found until entriesChanged replaces them; this call does not empty
    // the list.
    m_search->search(*query);
}

// Returns true when the key is used up. Enter is used up even without rows, when it sends; the
// other keys return false then, so the caller can give them their ordinary effect.
bool ComposerMenu::handleKey(FieldKey key) {
    // This local list keeps the picked closure alive while the pick itself empties m_found or
    // changes the text.
    const QList<MenuRow> list = rows();
    const int n = int(list.size());
    switch (key) {
    case FieldKey::enter:
        if (n == 0) {
            if (m_onSend)
                m_onSend();
            return true;
        }
        list[std::min(m_lit, n - 1)].pick();
        return true;
    case FieldKey::tab:
        if (n == 0)
            return false;
        list[std::min(m_lit, n - 1)].pick();
        return true;
    case FieldKey::up:
        if (n == 0)
            return false;
        // Adding n - 1 instead of subtracting 1 keeps the left side of % from going negative: with
        // three rows, 0 becomes 2 and the highlight wraps.
        m_lit = (std::min(m_lit, n - 1) + n - 1) % n;
        emit changed();
        return true;
    case FieldKey::down:
        if (n == 0)
            return false;
        m_lit = (std::min(m_lit, n - 1) + 1) % n;
        emit changed();
        return true;
    case FieldKey::escape:
        if (n == 0)
            return false;
        // The hush remembers the exact text, so both menus stay shut until setBefore brings a
        // different one.
        m_hushed = m_before;
        m_found.clear();
        emit changed();
        return true;
    }
    return false;
}

void ComposerMenu::pickScope(const QString& word, const QString& query) {
    // The + 1 counts the leading slash: for "/al" the query has two characters and three are
    // replaced. The trailing space ends the token, so the new text no longer reads as a scope
    // query.
    m_control.replaceToken(int(query.size()) + 1, QLatin1Char('/') + word + QLatin1Char(' '));
    m_lit = 0;
    emit changed();
}

void ComposerMenu::pickSubject(const JSON& entry, const QString& query) {
    // Clearing first is harmless to entry, which refers to the copy held by the row's closure and
    // not to an element of m_found.
    m_found.clear();
    QString title = readText(entry["title"]);
    if (title.isEmpty())
        title = QStringLiteral("Untitled");
    m_control.insertAbout(readText(entry["id"]), title, int(query.size()) + 1, false);
    emit changed();
}

} // namespace nolvar

#include "moc_ComposerMenu.cpp"
