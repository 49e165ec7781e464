// The people directory and the person editor against the stand-in service: cards, search from nine people,
// a failed reload that keeps the cards, adding (with "already"), editing, removing with Undo.

#include "people/views/PeopleScreen.h"
#include "brain/BriefModel.h"
#include "client/TokenStore.h"
#include "design/BriefView.h"
#include "design/Compact.h"
#include "design/DialogHost.h"
#include "design/Empty.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "people/FakeDirectory.h"
#include "people/views/PeopleGrid.h"
#include "people/views/PersonCard.h"
#include "people/views/PersonForm.h"
#include "session/AppModel.h"
#include "session/PlaceRequest.h"
#include "support/ReadControls.h"
#include "support/ServiceFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

// Each test starts with two people, Ann with most fields filled and Bob with only a name and
// notes. The window stays hidden until open(), so a test can still add people or set failures and
// delays before the first load.
class PeopleScreenTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        fake.addPerson({{"id", "p-ann"},
                        {"name", "Ann Lee"},
                        {"role", "Designer"},
                        {"company", "Acme"},
                        {"website", "https://www.acme.example/"},
                        {"email", "ann@acme.example"}});
        fake.addPerson({{"id", "p-bob"}, {"name", "Bob Stone"}, {"notes", "met at the fair"}});
        window.resize(1000, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new PeopleScreen(model);
        // The layout makes the screen a child of the window, which from then on deletes it. A test
        // that deletes the screen itself also takes it out of the window.
        layout->addWidget(screen);
        new DialogHost(&window);
    }

    void open() {
        window.show();
        // isLoaded() turns true after a failed first load as well, so this does not prove that
        // people arrived.
        ASSERT_TRUE(spinUntil([&] { return screen->isLoaded(); }));
    }
    void reload() {
        // The spy is connected before the reload, so a finish cannot slip by unseen. loadFinished
        // is also emitted when the load fails, which the 503 case relies on.
        QSignalSpy loads(screen, &PeopleScreen::loadFinished);
        screen->reload();
        ASSERT_TRUE(spinUntil([&] { return loads.size() > 0; }));
    }
    // Reads the grid, which holds the people left by the search; screen->people() holds the whole
    // directory.
    QStringList names() const {
        QStringList out;
        for (const PersonRow& person : screen->grid()->people())
            out.append(person.name);
        return out;
    }
    QString lastToast() {
        return model.toasts().items().isEmpty() ? QString() : model.toasts().items().last().text;
    }

    FakeDirectory fake{service};
    // Declared before the window, so it is destroyed after the window and the screen inside it,
    // which was built on this model.
    AppModel model{clock};
    QWidget window;
    PeopleScreen* screen = nullptr;
};

TEST_F(PeopleScreenTest, ALongPhoneNumberWrapsAndTheCardGrows) {
    PersonRow person;
    person.name = "Ann Lee";
    person.email = "ann@acme.example";
    // The height without a phone is the baseline: adding a number that fits on one line must
    // already make the card taller.
    const int base = PersonCard::height(person, 300);
    person.phone = "+44 20 7946 0958";
    EXPECT_GT(PersonCard::height(person, 300), base);
    EXPECT_EQ(PersonCard::phoneLineCount(person.phone, 300), 1);
    const int oneLine = PersonCard::height(person, 300);
    // A number with an extension, and one long run of digits with no space to break at.
    for (const char* phone : {"+44 20 7946 0958 extension 1234 then press 5 for the front desk",
                              "+442079460958123456789012345678901234567890123456789"}) {
        person.phone = phone;
        EXPECT_GT(PersonCard::phoneLineCount(person.phone, 300), 1) << phone;
        EXPECT_GT(PersonCard::height(person, 300), oneLine) << phone;
        // At 2000 pixels both numbers fit on one line again and the height falls back to the
        // one-line value, so it depends on the wrapping and not on the length of the text.
        EXPECT_EQ(PersonCard::height(person, 2000), oneLine) << phone;
    }
    // Laid out in the grid, the card takes the height it needs at its column's width.
    fake.addPerson({{"id", "p-long"},
                    {"name", "Long Number"},
                    {"phone", "+44 20 7946 0958 extension 1234 then press 5 for the front desk"}});
    open();
    const QRect card = screen->grid()->cardRect("p-long");
    ASSERT_FALSE(card.isEmpty());
    // The grid must use the same calculation as the static height(), at the width the card really
    // got.
    EXPECT_EQ(card.height(), PersonCard::height(screen->grid()->card("p-long")->person, card.width()));
    // Makes sure that the number does wrap at this width; otherwise the height check above would
    // pass without testing growth.
    EXPECT_GT(PersonCard::phoneLineCount(screen->grid()->card("p-long")->person.phone, card.width()), 1);
}

TEST_F(PeopleScreenTest, CardsSearchAndAFailedReload) {
    open();
    EXPECT_EQ(names(), QStringList({"Ann Lee", "Bob Stone"}));
    EXPECT_EQ(PersonCard::contacts(screen->grid()->card("p-ann")->person),
              QStringList({"ann@acme.example", "acme.example"}));
    EXPECT_TRUE(PersonCard::contacts(screen->grid()->card("p-bob")->person).isEmpty())
        << "notes never show on a card";
    EXPECT_FALSE(screen->searchBox()->isVisible());
    EXPECT_FALSE(screen->emptyState()->isVisible());
    // The window is 1000 pixels wide, which gives three columns; the keyboard test counts on the
    // same number.
    EXPECT_EQ(screen->columns(), 3);

    // Two people from SetUp and six here make eight, one short of what brings up the search box.
    for (int i = 0; i < 6; ++i)
        fake.addPerson({{"id", QString("p%1").arg(i)}, {"name", QString("Person %1").arg(i)}});
    reload();
    EXPECT_FALSE(screen->searchBox()->isVisible()) << "eight people";
    fake.addPerson({{"id", "p-last"}, {"name", "Zed"}, {"role", "Pilot"}});
    reload();
    EXPECT_TRUE(screen->searchBox()->isVisible()) << "nine people";
    // Typed into the real field, with spaces and capitals that the search ignores. Bob is found by
    // his notes, although no card shows them.
    QTest::keyClicks(screen->searchField(), "  FAIR ");
    EXPECT_EQ(names(), QStringList({"Bob Stone"}));
    // This text occurs only in Ann's website and e-mail, and neither is searched.
    screen->setQuery("acme.example");
    EXPECT_TRUE(names().isEmpty());
    EXPECT_FALSE(screen->emptyState()->isVisible()) << "a search that finds nobody is no empty directory";
    // Clears the filter, so that the grid can show all nine people after the failed reload.
    screen->setQuery("");

    // A reload that fails keeps the people shown.
    fake.peopleFailure = 503;
    reload();
    EXPECT_EQ(screen->people().size(), 9);
    EXPECT_EQ(screen->grid()->people().size(), 9);

    setCompact(screen, true);
    // Compact mode forces one column although the window has kept its width.
    screen->relayout();
    EXPECT_EQ(screen->columns(), 1);
}

TEST_F(PeopleScreenTest, AFirstLoadThatFailsShowsNobodyYet) {
    fake.peopleFailure = 500;
    // Returns even though the load failed, since a failed load counts as loaded. With no earlier
    // people to keep, the empty state appears.
    open();
    EXPECT_TRUE(screen->emptyState()->isVisible());
    EXPECT_TRUE(screen->grid()->people().isEmpty());
}

TEST_F(PeopleScreenTest, AddFromTheRequestAndAlready) {
    open();
    // take() answers whether the request was one for this screen: a task is declined, a person
    // opens the dialog.
    EXPECT_FALSE(screen->take(PlaceRequest::add("task")));
    EXPECT_TRUE(screen->take(PlaceRequest::add("person")));
    ASSERT_TRUE(screen->dialog() && screen->dialog()->isPresented());
    PersonForm* form = screen->form();
    EXPECT_TRUE(form->isAdding());
    EXPECT_EQ(form->saveButton()->text(), "Add");
    // There is nobody to remove yet, so the button does not exist and the pointer is null.
    EXPECT_FALSE(form->removeButton());
    form->field("Name")->setText("   ");
    // A name made only of spaces counts as missing.
    EXPECT_FALSE(form->saveButton()->isEnabled());
    form->field("Name")->setText(" Cy Young ");
    form->field("Website")->setText("cy.example");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return screen->people().size() == 3; }));
    // The body is compared as text, so the order of the keys matters: they are alphabetical.
    // Fields left blank are sent as empty strings, and the name goes out untrimmed.
    EXPECT_EQ(service.last("POST", "/api/people")->body,
              R"({"company":"","email":"","linkedin":"","name":" Cy Young ","notes":"","phone":"","role":"",)"
              R"("space":"","website":"cy.example"})");
    // dialog() turns null only once the closed dialog has been deleted, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return !screen->dialog(); }));
    EXPECT_TRUE(model.toasts().items().isEmpty());

    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->dialog());
    // Only the name is filled in, so Ann is recognised by name, whatever its case. The toast
    // repeats the name as typed, not as stored.
    screen->form()->field("Name")->setText("ann lee");
    screen->form()->save();
    ASSERT_TRUE(spinUntil([&] { return lastToast() == "ann lee is already in your people"; }));
    ASSERT_TRUE(spinUntil([&] { return !screen->dialog(); }));
}

TEST_F(PeopleScreenTest, ASavedPersonOpensWithTheBriefOnThem) {
    service.on(
        "GET", "/api/brain/brief",
        standin::Reply::json(200, R"({"briefs":[{"body":"Ann owes you the deck.","at":"2026-03-01"}]})"));
    open();
    // The click goes to the grid at the centre of Ann's card, because cardRect() is in the grid's
    // coordinates.
    QTest::mouseClick(screen->grid(), Qt::LeftButton, {}, screen->grid()->cardRect("p-ann").center());
    ASSERT_TRUE(spinUntil([&] { return screen->dialog() != nullptr; }));
    BriefView* brief = screen->form()->brief();
    ASSERT_TRUE(brief);
    // The model's query holds the person's id, and the request checked below carries it as
    // person=p-ann.
    EXPECT_EQ(screen->form()->briefs()->query(), (BriefModel::Query{{"person", "p-ann"}}));
    ASSERT_TRUE(spinUntil([&] { return !brief->bodies().isEmpty(); }));
    EXPECT_EQ(brief->bodies(), QStringList{"Ann owes you the deck."});
    EXPECT_EQ(service.last("GET", "/api/brain/brief")->query, "person=p-ann");
    screen->dialog()->setPresented(false);
    // The host drops its entry as soon as the dialog is dismissed, while dialog() still points to
    // the object until it is deleted.
    EXPECT_TRUE(DialogHost::of(screen)->entries().isEmpty()) << "closed at once";
    // The dialog object goes with the deferred deletions, which QTest's wait runs; a bare processEvents from
    // the test's own code never does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->dialog(); }));
    // A new person opens straight on the fields.
    ASSERT_TRUE(screen->take(PlaceRequest::add("person")));
    ASSERT_TRUE(screen->form());
    // The brief is asked for by person id, which a new person does not have, so the form has no
    // brief view.
    EXPECT_FALSE(screen->form()->brief());
}

// A screen reader lands on every control of the person editor by a name: each field's by its label, the
// notes too, for a new person and a saved one.
TEST_F(PeopleScreenTest, EveryControlOfTheEditorIsNamed) {
    open();
    // Both ways into the form are tried, through a request for a new person and through a click on
    // Bob's card.
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "adding" : "editing");
        if (adding) {
            ASSERT_TRUE(screen->take(PlaceRequest::add("person")));
        } else {
            QTest::mouseClick(screen->grid(), Qt::LeftButton, {}, screen->grid()->cardRect("p-bob").center());
        }
        ASSERT_TRUE(spinUntil([&] { return screen->form() && screen->form()->isVisible(); }));
        PersonForm* form = screen->form();
        // A lower bound, so that an empty or half-built form cannot pass the name check below for
        // lack of controls.
        EXPECT_GE(readControls(form).size(), 10);
        // Compared as one joined text, so a failure prints which controls lack a name.
        EXPECT_EQ(unnamedControls(form).join(" / ").toStdString(), "");
        QStringList names;
        for (const ReadControl& control : readControls(form))
            names.append(control.name);
        for (const char* label :
             {"Name", "Role", "Company", "Email", "Phone", "LinkedIn", "Website", "Notes"})
            EXPECT_TRUE(names.contains(QString::fromLatin1(label)))
                << label << " not in " << names.join(" / ").toStdString();
        screen->dialog()->setPresented(false);
        // The old dialog must be gone before the next round, or the wait for a visible form could
        // be met by the previous one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->dialog(); }));
    }
}

TEST_F(PeopleScreenTest, EditRemoveAndUndo) {
    open();
    QTest::mouseClick(screen->grid(), Qt::LeftButton, {}, screen->grid()->cardRect("p-ann").center());
    ASSERT_TRUE(spinUntil([&] { return screen->dialog() != nullptr; }));
    PersonForm* form = screen->form();
    EXPECT_EQ(form->field("Role")->text(), "Designer");
    form->field("Role")->setText("Lead designer");
    form->save();
    ASSERT_TRUE(spinUntil([&] { return !screen->dialog(); }));
    const auto patch = service.last("PATCH", "/api/people/p-ann");
    // Fatal, because the next line dereferences the recorded request.
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->body.find("space"), std::string::npos) << "editing never sends a space";
    // The dialog can close before the list is refreshed, so the new role is waited for separately.
    ASSERT_TRUE(spinUntil([&] { return screen->people()[0].role == "Lead designer"; }));

    // A refused save keeps the dialog.
    service.on("PATCH", "/api/people/:id", standin::Reply::json(400, R"({"error":"That e-mail is taken."})"));
    // From here on each PATCH is answered with 400. The form is opened directly and saved
    // unchanged, which still sends the request.
    screen->open(screen->people()[0]);
    screen->form()->save();
    // The toast joins the name and the error text from the service's reply.
    ASSERT_TRUE(spinUntil([&] {
        return lastToast() == QString::fromUtf8("“Ann Lee” wasn't saved. That e-mail is taken.");
    })) << lastToast().toStdString();
    EXPECT_TRUE(screen->dialog()->isPresented());

    // Remove names the person as opened, and Undo brings them back.
    screen->form()->field("Name")->setText("Renamed");
    // The name field was changed but not saved, so the toast must take its name from the person
    // the form was opened with.
    QTest::mouseClick(screen->form()->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return lastToast() == "Removed Ann Lee"; }));
    ASSERT_TRUE(spinUntil([&] { return screen->people().size() == 1 && !screen->dialog(); }));
    // A copy, so the action can still be run whatever happens to the list of toasts meanwhile.
    const Toasts::Toast toast = model.toasts().items().last();
    EXPECT_EQ(toast.action, "Undo");
    toast.run();
    ASSERT_TRUE(spinUntil([&] { return screen->people().size() == 2; }));
    EXPECT_EQ(service.last("POST", "/api/undo/:id")->body, "{}");

    // Without an undo id the toast has no button.
    fake.sendUndoIds = false;
    // Copied before the removal, after which the first entry is someone else.
    const QString name = screen->people()[0].name;
    screen->open(screen->people()[0]);
    screen->form()->remove();
    ASSERT_TRUE(spinUntil([&] { return lastToast() == "Removed " + name; }));
    // The removal itself still succeeds and is announced; only the action is left out.
    EXPECT_FALSE(model.toasts().items().last().action.has_value());
}

// A search typed while nine people were kept still filters after the directory shrank; its box stays until it
// is cleared, so the filter never hides with nothing on screen to undo it.
TEST_F(PeopleScreenTest, ASearchStillTypedKeepsItsBox) {
    // Seven more make nine people, Person 0 to Person 6, just enough for the search box.
    for (int i = 0; i < 7; ++i)
        fake.addPerson({{"id", QString("p%1").arg(i)}, {"name", QString("Person %1").arg(i)}});
    open();
    ASSERT_TRUE(screen->searchBox()->isVisible());
    screen->setQuery("person 6");
    EXPECT_EQ(names(), QStringList({"Person 6"}));
    // Taken from the whole directory, whose last entry is Person 6, the only one that matches the
    // search.
    screen->open(screen->people().last());
    screen->form()->remove();
    ASSERT_TRUE(spinUntil([&] { return screen->people().size() == 8; }));
    // Eight people remain but none matches the query still typed, so the grid is empty.
    EXPECT_TRUE(names().isEmpty());
    EXPECT_TRUE(screen->searchBox()->isVisible());
    screen->setQuery("");
    EXPECT_EQ(names().size(), 8);
    // With the query cleared, eight people are too few to keep the box.
    EXPECT_FALSE(screen->searchBox()->isVisible());
}

// The directory may go while it loads or after a removal: the removal's Undo still posts and reloads nothing.
TEST_F(PeopleScreenTest, LeavingWhileLoadingAndUndoingAfterwards) {
    fake.peopleDelayMs = 300;
    window.show();
    // Waits until the request has reached the service, so the screen is deleted with a reply
    // pending and not before asking.
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    delete screen;
    // Longer than the 300 ms delay, so the late reply arrives after the screen has gone.
    QTest::qWait(500);

    fake.peopleDelayMs = 0;
    screen = new PeopleScreen(model);
    window.layout()->addWidget(screen);
    // A widget added to a window that is already visible is not shown at once by itself.
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return screen->isLoaded(); }));
    screen->open(screen->people()[0]);
    screen->form()->remove();
    ASSERT_TRUE(spinUntil([&] { return lastToast() == "Removed Ann Lee"; }));
    // The reload after the removal has landed, so every later request is the undo's.
    ASSERT_TRUE(spinUntil([&] { return screen->people().size() == 1; }));
    // The copy keeps the undo action usable after the screen that raised the toast is deleted.
    const Toasts::Toast toast = model.toasts().items().last();
    delete screen;
    screen = nullptr;
    // The baseline for the check that follows: Undo must not add another load of the directory.
    const int loads = service.count("GET", "/api/people");
    toast.run();
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/undo/:id") == 1; }));
    // Gives an unwanted reload time to reach the service before the count is compared.
    QTest::qWait(100);
    EXPECT_EQ(service.count("GET", "/api/people"), loads);
    EXPECT_EQ(fake.people().size(), 2u);
}

// The grid works from the keyboard: arrows move between cards by column and row, Return opens one.
TEST_F(PeopleScreenTest, TheGridWorksFromTheKeyboard) {
    // Six people in three columns fill two rows, with indexes 0 to 2 above 3 to 5.
    for (int i = 0; i < 4; ++i)
        fake.addPerson({{"id", QString("p%1").arg(i)}, {"name", QString("Person %1").arg(i)}});
    open();
    PeopleGrid* grid = screen->grid();
    // By Tab, a key pressed since any click.
    QTest::keyClick(grid, Qt::Key_Shift);
    // The focus event is sent straight to the grid, so the test does not depend on the window
    // being active. Focus by Tab puts the keyboard on the first card.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(grid, &focusIn);
    EXPECT_EQ(grid->keyboardCard(), 0);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->keyboardCard(), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    // Down adds the number of columns: 1 + 3 = 4. A second Down would reach 7, past the last index
    // 5, so the position stays.
    EXPECT_EQ(grid->keyboardCard(), 4);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->keyboardCard(), 4) << "no card below";
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screen->dialog() != nullptr; }));
    EXPECT_EQ(screen->form()->field("Name")->text(), grid->people()[4].name);
}
