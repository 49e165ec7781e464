#pragma once

#include "client/JSON.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

namespace nolvar {

// The reads of the search palette: a search by words, in one tab ("chats", "brain", ...) or in all ("all"),
// and the list a tab shows while the words are blank (Brain, Tasks, People and Calendar). Every read ends
// with this model, the palette's; a newer search, or clearResults(), drops an older search's reply, and a
// newer list load an older one's. A failed read leaves what was shown.
class SearchModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const JSONArray& results() const { return m_results; }
    // The lists loaded so far, by tab; a tab's list is read once per model.
    const QHash<QString, JSONArray>& lists() const { return m_lists; }

    // GET /api/search.
    void search(const QString& tab, const QString& words);
    // Empties the results and drops a search under way.
    void clearResults();
    // Drops a search under way; the results stay.
    void stopSearch();
    // A search is under way: the results shown may not be its own yet.
    bool searching() const { return m_searching; }
    // Reads the list of a tab that has one and has not read it yet; a Calendar list keeps the events from
    // today on. Drops an older list load.
    void loadList(const QString& tab);

    // Whether a tab lists its own records while the words are blank.
    static bool hasList(const QString& tab);
    // The results of a search reply; none for any other shape.
    static JSONArray resultsOf(const JSON& reply);
    // The records of a tab's list reply; none for any other shape.
    static JSONArray listOf(const QString& tab, const JSON& reply);

signals:
    void resultsChanged();
    // The search under way failed: the results stay.
    void searchFailed();
    void listsChanged();

private:
    QCoro::Task<> runSearch(QString tab, QString words, quint64 generation);
    QCoro::Task<> runList(QString tab, quint64 generation);

    JSONArray m_results;
    QHash<QString, JSONArray> m_lists;
    quint64 m_searchGeneration = 0;
    bool m_searching = false;
    quint64 m_listGeneration = 0;
};

} // namespace nolvar
