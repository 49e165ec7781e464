/*
 * Edits one person in a dialog body and sends the result through the directory's model. The
 * constructor copies the person into the inputs; edited reads them back over that copy, and
 * payload turns it into the body that save passes on. Saving and removing run as coroutines that
 * can outlast the form, so what follows them holds the form by a guarded pointer and checks it
 * again. Whether the person is new decides the button's words, the brief, the own toggle, the
 * remove button and the "space" entry.
 */
#include "people/views/PersonForm.h"

#include "brain/BriefModel.h"
#include "design/BriefView.h"
#include "design/Dialog.h"
#include "design/Field.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/OwnToggle.h"
#include "design/Spoken.h"
#include "design/TextArea.h"
#include "people/PeopleModel.h"
#include "session/AppModel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

// isAdding reads m_person while the members are still being set up, so m_person must stay declared
// before m_save.
PersonForm::PersonForm(AppModel& app, PeopleModel& people, const PersonRow& person,
                       std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_people(&people), m_person(person), m_close(std::move(close)),
      m_notes(new TextArea(QString(), 80)),
      m_cancel(new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md)),
      m_save(new MButton(isAdding() ? QStringLiteral("Add") : QStringLiteral("Save"), nullptr,
                         ButtonVariant::primary, ControlSize::md)) {
    // The order is fixed: these values, the labels below and the indexes in edited all run from 0
    // for the name to 6 for the website.
    const QString values[] = {person.name,  person.role,     person.company, person.email,
                              person.phone, person.linkedin, person.website};
    const QString labels[] = {QStringLiteral("Name"),   QStringLiteral("Role"),  QStringLiteral("Company"),
                              QStringLiteral("Email"),  QStringLiteral("Phone"), QStringLiteral("LinkedIn"),
                              QStringLiteral("Website")};
    QList<Field*> fields;
    for (int i = 0; i < 7; ++i) {
        auto* input = new InputField;
        input->setText(values[i]);
        m_fields.append({labels[i], input});
        fields.append(new Field(labels[i], input));
    }
    m_notes->setText(person.notes);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    // A saved person opens with the service's brief on where things stand with them, when it has one.
    if (!isAdding()) {
        m_briefs = new BriefModel(this);
        m_brief = new BriefView(24);
        const auto showBriefs = [this, &app] { m_brief->setBriefs(m_briefs->briefs(), app.me()); };
        connect(m_briefs, &BriefModel::briefsChanged, this, showBriefs);
        // The view is given me along with the briefs, so either one changing shows them again.
        connect(&app, &AppModel::meChanged, this, showBriefs);
        // Set after the connections, so no change the query causes can be missed.
        m_briefs->setQuery({{QStringLiteral("person"), person.id}});
        column->addWidget(m_brief);
    }
    column->addWidget(fields[0]);
    // Pairs role with company, e-mail with phone and LinkedIn with website. Reading i + 1 needs an
    // even number of fields after the name.
    for (int i = 1; i < 7; i += 2) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(Spacing::lg);
        pair->addWidget(fields[i], 1, Qt::AlignTop);
        pair->addWidget(fields[i + 1], 1, Qt::AlignTop);
        column->addLayout(pair);
    }
    column->addWidget(new Field(QStringLiteral("Notes"), m_notes));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, Spacing::sm, 0, 0);
    buttons->setSpacing(Spacing::sm);
    // The space is sent only when a person is added, so a saved one gets the remove button in this
    // place.
    if (isAdding()) {
        m_own = new OwnToggle(app.me(), false);
        buttons->addWidget(m_own);
    } else {
        m_remove = new MButton(QStringLiteral("Remove"), &Lucide::named(u"trash-2"),
                               ButtonVariant::dangerSoft, ControlSize::md);
        buttons->addWidget(m_remove);
        connect(m_remove, &QAbstractButton::clicked, this, &PersonForm::remove);
    }
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_fields[0].second, &InputField::textChanged, this, &PersonForm::updateSave);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a form made without a callback just stays
        // open.
        if (m_close)
            m_close();
    });
    connect(m_save, &QAbstractButton::clicked, this, &PersonForm::save);
    // Sets the button's first state, as the name was filled in before the signal was connected.
    updateSave();
}

InputField* PersonForm::field(const QString& label) const {
    for (const auto& [name, input] : m_fields)
        if (name == label)
            return input;
    // Labels must match exactly; an unknown one gives null, which the caller has to check.
    return nullptr;
}

PersonRow PersonForm::edited() const {
    // Starts from the person as opened, so the id and whatever else the form does not show are
    // kept.
    PersonRow row = m_person;
    row.name = m_fields[0].second->text();
    row.role = m_fields[1].second->text();
    row.company = m_fields[2].second->text();
    row.email = m_fields[3].second->text();
    row.phone = m_fields[4].second->text();
    row.linkedin = m_fields[5].second->text();
    row.website = m_fields[6].second->text();
    row.notes = m_notes->text();
    return row;
}

JSON PersonForm::payload() const {
    const PersonRow v = edited();
    JSON body = JSON::object({{QStringLiteral("name"), v.name},
                              {QStringLiteral("role"), v.role},
                              {QStringLiteral("company"), v.company},
                              {QStringLiteral("email"), v.email},
                              {QStringLiteral("phone"), v.phone},
                              {QStringLiteral("linkedin"), v.linkedin},
                              {QStringLiteral("website"), v.website},
                              {QStringLiteral("notes"), v.notes}});
    // "personal" with the toggle on and an empty text with it off; an edit sends no such entry.
    if (isAdding())
        body.set(QStringLiteral("space"), m_own && m_own->isOn() ? QStringLiteral("personal") : QString());
    return body;
}

void PersonForm::updateSave() {
    // Spaces alone are no name. The trimming is for this test only, and the name is sent as typed.
    m_save->setEnabled(!m_fields[0].second->text().trimmed().isEmpty());
}

void PersonForm::save() {
    // Tested again because save is public and can be called without the button; the model may also
    // be gone by now.
    if (m_fields[0].second->text().trimmed().isEmpty() || !m_people)
        return;
    const QString name = edited().name;
    Dialog::closeAfterSave(
        this,
        [this, name] {
            // An edit passes no words, so only an added person is announced.
            return saying(this, m_people->save(m_person, payload(), name),
                          isAdding() ? addedWords(name) : QString());
        },
        m_close);
}

void PersonForm::remove() {
    if (m_person.id.isEmpty() || !m_people)
        return;
    // The returned task is not kept: a QCoro task starts at once and runs on after its Task object
    // is dropped.
    closeAfter(this, m_people->remove(m_person));
}

// Static, with its arguments by value, so they live in the coroutine and nothing reads the form
// through this after the wait.
QCoro::Task<bool> PersonForm::saying(QPointer<PersonForm> self, QCoro::Task<bool> change, QString said) {
    const bool done = co_await std::move(change);
    // Heard as the form goes: nothing on screen says it in words.
    if (done && self && !said.isEmpty())
        speak(self, said);
    co_return done;
}

QCoro::Task<> PersonForm::closeAfter(QPointer<PersonForm> self, QCoro::Task<bool> change) {
    const bool done = co_await std::move(change);
    // Closing can lead to the form's deletion, so nothing touches it after this call. A failed
    // change leaves it open.
    if (done && self && self->m_close)
        self->m_close();
}

} // namespace nolvar

#include "moc_PersonForm.cpp"
