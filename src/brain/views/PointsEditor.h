#pragma once

#include "brain/Memory.h"
#include "brain/PointsCommit.h"
#include "client/JSON.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace nolvar {

class GrowingEdit;
class PlainLineEdit;

// The in-place editor of an entry's decisions or action points (with owners). A click on a point turns
// it into a field, Return adds a point under it (not under an empty one), Escape puts back only the point
// being typed in as it was when it took the keys, and when the keyboard focus leaves the editor (Escape
// too) the list is cleaned, split into items and reported once (saved), only when its (task, owner) pairs
// changed; points that did not change keep their transcript quotes. An action point matching one of the
// entry's tasks shows a tick that checks the task off; a point backed by a transcript line shows that quote.
// A point a writer may edit is a Tab stop read as a button, whose Return or Space opens it; Escape gives the
// focus back to it.
class PointsEditor : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool owned = false;
        bool can = false;
        QString label;
    };
    PointsEditor(const QList<ActionItem>& items, Options options, QWidget* parent = nullptr);
    ~PointsEditor() override;

    // The caller's items; the rows follow them unless the focus is inside the editor.
    void setItems(const QList<ActionItem>& items);
    const QList<ActionItem>& items() const { return m_items; }
    void setTasks(const QList<JSON>& tasks);
    // The task whose tick is under way.
    void setTicked(const std::optional<QString>& taskId);
    // Ticks a linked task; without it no tick is shown.
    void setTickAction(std::function<void(const JSON& task)> action);
    // The quote behind a point's text, and the jump to its line; a quote shows only with both.
    void setQuotes(std::function<std::optional<Quote>(const QString& text)> quote,
                   std::function<void(qint64 line)> jump);

    const QList<points::Row>& rows() const { return m_rowsState; }
    // The text field of row `index` (none while that row is read).
    GrowingEdit* textField(int index) const;
    PlainLineEdit* ownerField(int index) const;
    bool hasFocusInside() const { return m_focusInside; }
    // Opens row `index` for editing as a click on it would.
    void editRow(int index);
    // Reports what the rows hold (saved) when it changed, as a loss of the focus does, without rebuilding
    // them: the page calls it when it closes.
    void finishEditing();
    // Escape in any field: the row holding the keys goes back to what it held when it took them, and the
    // edit ends there, committing the other rows' changes.
    void cancelEditing();
    // A way out of the screen: the edit ends as a loss of the keys ends it, and what changed is saved.
    void leave();

signals:
    void saved(const QList<ActionItem>& items);

private:
    struct RowView;
    // Builds the rows again from the working copy. `carried` gives each new row the id of the point it goes
    // on from (0 or none: a new one); the rows are the things the keys find their place by, so keys in a
    // row that went land on the same control of its point, else on the point's text.
    void rebuild(QList<quint64> carried = {});
    // The key the keys know row `id`'s point by (KeysLanding::markThing).
    QString thingKey(quint64 id) const;
    void buildRow(int index);
    void refreshRow(int index);
    // Gives the tick of row `index`, if it has one, the key the page finds it again by.
    void markKey(int index);
    void insertAfter(int index);
    void onFocusChanged(QWidget* old, QWidget* now);
    void commit();
    // Commits the rows; each point goes on in the row it becomes, and row `row` (none when -1), when it
    // leaves nothing, in the point before it (else after it): the keys in it land there.
    void commitFocusing(int row);
    int rowOf(quint64 id) const;
    // The row that `widget` is in; -1 when none.
    int rowHolding(const QWidget* widget) const;

    QList<ActionItem> m_items;
    Options m_options;
    QList<JSON> m_tasks;
    std::optional<QString> m_ticked;
    std::function<void(const JSON&)> m_onTick;
    std::function<std::optional<Quote>(const QString&)> m_quote;
    std::function<void(qint64)> m_onQuote;

    QList<points::Row> m_rowsState;
    QList<quint64> m_ids;
    QList<RowView*> m_views;
    // The row holding the keys, as it was when it took them.
    struct Taken {
        quint64 id;
        points::Row row;
    };
    std::optional<Taken> m_taken;
    quint64 m_nextId = 1;
    bool m_focusInside = false;
    QVBoxLayout* m_list;
};

} // namespace nolvar
