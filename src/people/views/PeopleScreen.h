#pragma once

#include "design/Dialog.h"
#include "people/PersonRow.h"
#include "people/views/PersonForm.h"
#include "session/PlaceScreen.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace nolvar {

class AppModel;
class Empty;
class MButton;
class Page;
class PeopleGrid;
class PeopleModel;
class PersonForm;

// The people place: the people the workspace keeps on the service, as cards in three columns (one when the
// window is compact), with a search over names, roles, companies and notes once there are nine or more (and
// while a search is typed, so that a directory shrunk under nine never hides the filter it still applies). A
// card opens the person dialog; "Add someone" opens it empty. The directory is its model's, which reloads it
// after every change made in the dialog. A reload that fails keeps the people shown; only a first load that
// fails shows "Nobody yet".
class PeopleScreen : public QWidget, public PlaceScreen {
    Q_OBJECT
public:
    explicit PeopleScreen(AppModel& app, QWidget* parent = nullptr);

    static constexpr int searchFrom = 9;

    // Takes a "person" add request: the form opens on someone new.
    bool take(const PlaceRequest& request) override;

    PeopleModel* model() const { return m_model; }
    const QList<PersonRow>& people() const;
    bool isLoaded() const;
    QString query() const;
    void setQuery(const QString& query);
    QList<PersonRow> filtered() const;
    int columns() const { return m_columns; }

    Page* page() const { return m_page; }
    MButton* addButton() const { return m_add; }
    QWidget* searchBox() const { return m_searchBox; }
    QLineEdit* searchField() const { return m_search; }
    Empty* emptyState() const { return m_empty; }
    PeopleGrid* grid() const { return m_grid; }
    Dialog* dialog() const { return m_dialog; }
    PersonForm* form() const { return m_form; }

    // Opens the dialog on a person; an empty row adds one.
    void open(const PersonRow& person);
    void reload();
    // Lays the grid out again for the compact flag now in force.
    void relayout();

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void closeDialog();

    AppModel& m_app;
    PeopleModel* m_model;
    bool m_shown = false;
    int m_columns = 3;

    Page* m_page;
    MButton* m_add;
    QWidget* m_searchBox;
    QLineEdit* m_search;
    Empty* m_empty;
    PeopleGrid* m_grid;
    QPointer<Dialog> m_dialog;
    QPointer<PersonForm> m_form;
};

} // namespace nolvar
