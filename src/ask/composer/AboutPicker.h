#pragma once

#include "client/JSON.h"

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace nolvar {

class EntrySearch;
class InputField;
class TokenLabel;

// The search-and-pick list of Brain entries behind "Ask about": recent entries while the search text is
// blank, a search by words 0.2 s after the last keystroke otherwise. A newer search supersedes an older
// one, whose reply is dropped. A tap on a row hands its id and title (or "Untitled") to onPick.
class AboutPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int debounceMs = 200;

    explicit AboutPicker(std::function<void(const QString& id, const QString& title)> onPick,
                         QWidget* parent = nullptr);

    QString query() const;
    void setQuery(const QString& q);
    const JSONArray& list() const;
    bool isLoaded() const;
    InputField* field() const { return m_field; }
    // The rows as shown: their titles.
    QStringList rowTitles() const;
    // Picks the row at `index` as a tap would.
    void pick(int index);
    bool showsNothingFound() const;

signals:
    void listChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void search();
    void rebuild();

    std::function<void(const QString&, const QString&)> m_onPick;
    InputField* m_field;
    QScrollArea* m_scroll;
    QWidget* m_rows;
    QVBoxLayout* m_column;
    TokenLabel* m_nothing;
    EntrySearch* m_search;
    bool m_started = false;
};

} // namespace nolvar
