#pragma once

#include "people/PersonRow.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace nolvar {

class BriefModel;
class BriefView;
class AppModel;
class InputField;
class MButton;
class OwnToggle;
class PeopleModel;
class TextArea;

// The body of the person dialog. A saved person (an id) is edited, saved or removed (with "Undo"); a new one
// is added, in a team workspace optionally to the user's personal space. Every change goes to the directory's
// model, which sends it and reloads the directory (also long after the dialog closed, for an undo); after one
// the form calls `close`. Failures show a danger toast and keep the dialog as it was.
class PersonForm : public QWidget {
    Q_OBJECT
public:
    PersonForm(AppModel& app, PeopleModel& people, const PersonRow& person, std::function<void()> close,
               QWidget* parent = nullptr);

    bool isAdding() const { return m_person.isNew(); }
    // The edited copy as typed.
    PersonRow edited() const;
    // The eight texts as typed, plus "space" when adding.
    JSON payload() const;

    InputField* field(const QString& label) const;
    TextArea* notesField() const { return m_notes; }
    MButton* saveButton() const { return m_save; }
    MButton* cancelButton() const { return m_cancel; }
    MButton* removeButton() const { return m_remove; }
    // The brief on a saved person; none for a new one.
    BriefView* brief() const { return m_brief; }
    const BriefModel* briefs() const { return m_briefs; }
    OwnToggle* ownToggle() const { return m_own; }

    void save();
    void remove();

private:
    // The change, then `said` heard once it ended well, while the form is there (empty: nothing).
    static QCoro::Task<bool> saying(QPointer<PersonForm> self, QCoro::Task<bool> change, QString said);
    // Closes the form once `change` ended well, if it is still there.
    static QCoro::Task<> closeAfter(QPointer<PersonForm> self, QCoro::Task<bool> change);
    void updateSave();

    QPointer<PeopleModel> m_people;
    PersonRow m_person;
    std::function<void()> m_close;
    QList<std::pair<QString, InputField*>> m_fields;
    BriefModel* m_briefs = nullptr;
    BriefView* m_brief = nullptr;
    TextArea* m_notes;
    OwnToggle* m_own = nullptr;
    MButton* m_remove = nullptr;
    MButton* m_cancel;
    MButton* m_save;
};

} // namespace nolvar
