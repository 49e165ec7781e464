// What the user typed is never lost on a way out of its place, in the real main window against
// nolvar-service. Every field that takes text on every place is found by walking the shown widgets (so a
// field a screen adds later joins by itself); a marker is typed into it through the window, then a way out is
// taken: another place from the sidebar, another chat, a link from a second launch, a workspace switch or a
// sign-out. The marker is then kept with its thing (the field's owner keeps it, as a chat its unsent words),
// saved at the service (an entry's block, saved as it is left), or asked about: the window asks before it
// goes, and keeping it keeps the marker in its field.

#include "app/Walk.h"
#include "ask/composer/AboutPicker.h"
#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/ChatScreen.h"
#include "ask/screens/ChatThread.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/views/FreeText.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/PointText.h"
#include "brain/views/PointsEditor.h"
#include "brain/views/ProjectBlank.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/HeldInput.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/RunLabel.h"
#include "design/SelectField.h"
#include "design/TokenLabel.h"
#include "design/TypedInput.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TasksScreen.h"
#include "session/SettingsTab.h"
#include "settings/ProfileCard.h"
#include "settings/kit/ZoneField.h"
#include "shell/AccountRow.h"
#include "shell/NewWorkspaceForm.h"
#include "shell/RecentList.h"
#include "shell/RenameForm.h"
#include "shell/TrayMenu.h"
#include "shell/WorkspaceSwitch.h"
#include "support/QuitCatcher.h"
#include "workspace/HandleField.h"
#include "workspace/OverviewCard.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

#include <unistd.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

enum class Way { otherChat, sidebar, link, workspace, signOut, quit, trayQuit, trayNewChat, close };

const char* wayName(Way way) {
    switch (way) {
    case Way::otherChat:
        return "another chat";
    case Way::sidebar:
        return "another place from the sidebar";
    case Way::link:
        return "a link from a second launch";
    case Way::workspace:
        return "a workspace switch";
    case Way::signOut:
        return "sign-out";
    case Way::quit:
        return "Ctrl+Q";
    case Way::trayQuit:
        return "the tray's Quit";
    case Way::trayNewChat:
        return "the tray's New chat";
    case Way::close:
        return "the window's close";
    }
    return "";
}

bool takesText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

QString textOf(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (const auto* text = qobject_cast<const QTextEdit*>(field))
        return text->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->toPlainText();
    return {};
}

// A field as the output names it: its accessible name, else its placeholder, and its class.
QString describe(const QWidget* field) {
    QString name = field->accessibleName();
    if (const auto* line = qobject_cast<const QLineEdit*>(field); name.isEmpty() && line)
        name = line->placeholderText();
    if (const auto* text = qobject_cast<const QTextEdit*>(field); name.isEmpty() && text)
        name = text->placeholderText();
    for (const QWidget* up = field->parentWidget(); name.isEmpty() && up; up = up->parentWidget())
        name = up->accessibleName();
    return QStringLiteral("\"%1\" (%2)").arg(name, QString::fromLatin1(field->metaObject()->className()));
}

class WalkTyped : public WalkWindow {
protected:
    // One place of the walk and how to reach it.
    struct Spot {
        QString name;
        std::function<void()> open;
        bool chat = false;
    };

    void SetUp() override {
        WalkWindow::SetUp();
        ownStudio();
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
        ASSERT_FALSE(HasFatalFailure());
        keys = window->windowHandle();
        const auto reply = await(API().post(
            "/api/brain",
            JSON::object({{"kind", "note"}, {"title", "Launch plan"}, {"summary", "Three lines."}})));
        ASSERT_TRUE(reply && reply->ok());
        note = (**reply)["memory"]["id"].text();
        ASSERT_TRUE(spinUntil([&] { return model().recents().size() >= 2; }))
            << "two stored chats are needed";
        chats = {model().recents().at(0).id, model().recents().at(1).id};
        personal = model().me()->workspace.id;
    }

    void type(const QString& text) const {
        for (const QChar letter : text)
            QTest::keyClick(keys, letter.toLatin1());
    }

    // The shown fields that take text on the place, top to bottom; a dialog's are its own.
    QList<QWidget*> shownFields() const {
        QWidget* place = mainView()->placeView();
        QList<QWidget*> found;
        for (QWidget* widget : place->findChildren<QWidget*>())
            if (takesText(widget) && widget->isVisible() && widget->isEnabled() && !widget->size().isEmpty())
                found.append(widget);
        std::sort(found.begin(), found.end(), [&](QWidget* a, QWidget* b) {
            const QPoint pa = a->mapTo(window, QPoint());
            const QPoint pb = b->mapTo(window, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return found;
    }

    // The title of the question on top of the window; empty when none is asked.
    QString question() const {
        DialogHost* host = window->root() ? DialogHost::of(window->root()) : nullptr;
        auto* card = host && !host->entries().isEmpty()
                         ? qobject_cast<DialogCard*>(host->entries().last().content.data())
                         : nullptr;
        return card && card->isVisible() ? card->titleLabel()->text() : QString();
    }
    MButton* questionButton(const QString& text) const {
        for (MButton* button : window->findChildren<MButton*>())
            if (button->isVisible() && button->text() == text &&
                DialogHost::of(window->root())->isAncestorOf(button))
                return button;
        return nullptr;
    }

    void switchTo(const QString& id) {
        QString name;
        for (const auto& space : model().me()->workspaces)
            if (space.id == id)
                name = space.name;
        keysInto(rail()->workspaceSwitch());
        QTest::keyClick(keys, Qt::Key_Space);
        QMenu* menu = openedMenu();
        ASSERT_TRUE(menu);
        pick(menu, name);
    }

    void takeWay(Way way) {
        const bool onTasks = model().place().kind == Place::Kind::tasks;
        switch (way) {
        case Way::otherChat: {
            const QString other = model().place() == Place::chat(chats[0]) ? chats[1] : chats[0];
            RecentList* list = rail()->recentList();
            const std::optional<QRectF> at = list->rowRect(other);
            ASSERT_TRUE(at) << "the other chat is not listed";
            QTest::mouseClick(list, Qt::LeftButton, {}, at->center().toPoint());
            break;
        }
        case Way::sidebar:
            openFromSidebar(onTasks ? QStringLiteral("Brain") : QStringLiteral("Tasks"));
            break;
        case Way::link:
            app->receiveLink(onTasks ? "tesquaar://chat?id=" + chats[0] : QStringLiteral("tesquaar://tasks"));
            break;
        case Way::workspace:
            switchTo(QStringLiteral("team-studio"));
            break;
        case Way::signOut:
            click(rail()->accountRow());
            pick("Sign out");
            break;
        case Way::quit:
            QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+Q")));
            break;
        case Way::trayQuit:
        case Way::trayNewChat: {
            QMenu* tray = app->tray().menu();
            tray->popup(QPoint(200, 200));
            pick(tray, way == Way::trayQuit ? QStringLiteral("Quit Nolvar") : QStringLiteral("New chat"));
            break;
        }
        case Way::close:
            keys->close();
            break;
        }
    }

    // Whether any row the service stores holds `marker` in one of its values.
    bool storedAtService(const QString& marker) {
        auto& db = service->database();
        const auto tables = db.query("SELECT name FROM sqlite_master WHERE type = 'table'");
        for (const auto& table : tables.value_or(std::vector<service::Database::Row>{})) {
            const auto rows = db.query("SELECT * FROM \"" + service::Database::text(table[0]) + "\"");
            for (const auto& row : rows.value_or(std::vector<service::Database::Row>{}))
                for (const auto& value : row)
                    if (QString::fromStdString(service::Database::text(value)).contains(marker))
                        return true;
        }
        return false;
    }

    // After the window's close, which only hides it while something holds: it comes back as a second
    // launch brings it, with what it held.
    void reopenIfClosed() {
        if (window->isVisible())
            return;
        app->openMain();
        ASSERT_TRUE(spinUntil([&] { return window->isVisible() && window->root() && mainView(); }));
        activate();
    }

    // Lets what holds on the place go, the way the user does it: another place, and Leave when asked.
    void leaveForGood() {
        const Place shown = model().place();
        takeWay(Way::sidebar);
        if (spinUntil([&] { return !question().isEmpty(); }, 2000)) {
            MButton* leave = questionButton(QStringLiteral("Leave"));
            ASSERT_TRUE(leave) << question().toStdString();
            click(leave);
        }
        ASSERT_TRUE(spinUntil([&] { return model().place() != shown && question().isEmpty(); }))
            << "the place never changed; asked: " << question().toStdString();
        if (model().me() && model().me()->workspace.id != personal) {
            switchTo(personal);
            ASSERT_TRUE(spinUntil([&] { return model().me()->workspace.id == personal; }, 10000));
        }
    }

    // Types a marker into the field `index` of the spot, takes the way out and says what came of it.
    // False once the spot has no such field.
    bool sweepField(const Spot& spot, int index, int& turn) {
        spot.open();
        if (HasFatalFailure())
            return false;
        waitStill(window);
        const QList<QWidget*> fields = shownFields();
        if (index >= fields.size())
            return false;
        QPointer<QWidget> field = fields.at(index);
        const QString name = spot.name + QStringLiteral(" ") + describe(field);
        SCOPED_TRACE(name.toStdString());
        const QString marker = QStringLiteral("zq%1w").arg(turn);
        click(field);
        spinUntil([&] { return field && field->hasFocus(); });
        type(marker);
        if (!field || !textOf(field).contains(marker)) {
            ADD_FAILURE() << name.toStdString() << " took no keys";
            leaveForGood();
            return !HasFatalFailure();
        }
        const HeldInput::Keeping keeping = HeldInput::keeping(field);
        const QWidget* held = HeldInput::shared().heldIn(window->root());
        EXPECT_EQ(window->holdsDialogChanges(), keeping == HeldInput::Keeping::asks)
            << "the hold does not know what the field holds; held: "
            << (held ? describe(held).toStdString() : std::string("nothing"));
        QList<Way> ways = spot.chat ? QList<Way>{Way::otherChat} : QList<Way>{};
        ways << Way::sidebar << Way::link << Way::workspace << Way::signOut << Way::quit << Way::trayQuit
             << Way::trayNewChat << Way::close;
        // What its owner keeps goes with a change of place that asks nothing; what saves as it is left goes
        // with the window's close too, and is then at the service. Sign-out is not tried on either.
        const bool saves = keeping == HeldInput::Keeping::whenLeft;
        const Way way = keeping == HeldInput::Keeping::asks ? ways.at(turn % ways.size())
                        : saves && turn % 2 == 1            ? Way::close
                        : spot.chat                         ? Way::otherChat
                                                            : Way::sidebar;
        ++turn;
        const Place shown = model().place();
        takeWay(way);
        if (HasFatalFailure())
            return false;
        const QString expected = way == Way::signOut ? QStringLiteral("Sign out and lose what you typed?")
                                 : way == Way::quit || way == Way::trayQuit
                                     ? QStringLiteral("Quit and lose what you typed?")
                                     : QStringLiteral("Leave your edit?");
        if (keeping != HeldInput::Keeping::asks) {
            if (way == Way::close) {
                EXPECT_TRUE(spinUntil([&] { return !window->root(); })) << "the window kept its content";
            } else {
                EXPECT_TRUE(spinUntil([&] { return model().place() != shown; }))
                    << "the way out waited for nothing";
            }
            EXPECT_TRUE(question().isEmpty())
                << "asked about what its owner keeps: " << question().toStdString();
            if (saves) {
                EXPECT_TRUE(spinUntil([&] { return storedAtService(marker); }, 10000))
                    << "left by " << wayName(way) << ", yet the service never held it";
            }
            std::cout << "[" << (saves ? "saved" : "kept") << "] " << name.toStdString() << ", "
                      << wayName(way) << std::endl;
            reopenIfClosed();
            return !HasFatalFailure();
        }
        if (way == Way::close) {
            // Closed, the window only hides what holds: it comes back with the marker in its field.
            EXPECT_TRUE(spinUntil([&] { return !window->isVisible(); }));
            reopenIfClosed();
            if (HasFatalFailure())
                return false;
            const bool kept = field && textOf(field).contains(marker);
            EXPECT_TRUE(kept) << "the window's close took the marker";
            EXPECT_EQ(model().place(), shown);
            std::cout << (kept ? "[kept] " : "[LOST] ") << name.toStdString() << ", " << wayName(way)
                      << std::endl;
            leaveForGood();
            return !HasFatalFailure();
        }
        const bool asked = spinUntil([&] { return question() == expected; }, 5000);
        const bool kept = field && textOf(field).contains(marker);
        std::cout << (asked  ? "[asked] "
                      : kept ? "[kept] "
                             : "[LOST] ")
                  << name.toStdString() << ", " << wayName(way) << std::endl;
        if (way == Way::signOut && !asked) {
            ADD_FAILURE() << "signed out without a word: the marker is lost";
            return false;
        }
        EXPECT_TRUE(asked || (kept && way == Way::workspace))
            << wayName(way) << " took the marker without a word; asked: " << question().toStdString();
        if (asked) {
            // Keeping it keeps the marker in its field, on the place.
            QTest::keyClick(keys, Qt::Key_Escape);
            EXPECT_TRUE(spinUntil([&] { return question().isEmpty(); }));
            EXPECT_TRUE(field && textOf(field).contains(marker)) << "kept, yet the marker is gone";
            EXPECT_EQ(model().phase(), AppModel::Phase::signedIn);
            if (way != Way::workspace) {
                EXPECT_EQ(model().place(), shown);
            }
        }
        leaveForGood();
        return !HasFatalFailure();
    }

    QList<Spot> spots() {
        QList<Spot> all;
        all.append({QStringLiteral("a new chat"), [&] { click(rail()->newChatRow()); }, true});
        all.append({QStringLiteral("a stored chat"),
                    [&] {
                        model().setPlace(Place::chat(chats[0]));
                        ASSERT_TRUE(spinUntil([&] { return model().place() == Place::chat(chats[0]); }));
                    },
                    true});
        for (RailRow* row : rail()->navigationRows()) {
            const QString label = row->label();
            all.append({label, [this, label] { openFromSidebar(label); }});
        }
        for (const SettingsTab& tab : SettingsTab::all())
            all.append(
                {QStringLiteral("Settings ") + tab.label, [this, tab] { openSettingsTab(model(), tab); }});
        all.append({QStringLiteral("a Brain entry's title"), [&] {
                        ASSERT_TRUE(model().openLink("tesquaar://entry?id=" + note));
                        EntryPage* page = nullptr;
                        ASSERT_TRUE(spinUntil([&] {
                            page = shownScreen<EntryPage>();
                            return page && page->model()->loaded() && page->titleText() &&
                                   page->titleText()->isVisible();
                        }));
                        waitStill(window);
                        click(page->titleText()->display());
                        ASSERT_TRUE(spinUntil([&] { return page->titleText()->isEditing(); }));
                    }});
        all.append({QStringLiteral("the Brain's Add a note"), [&] {
                        openFromSidebar(QStringLiteral("Brain"));
                        waitStill(window);
                        QWidget* add = controlNamed(mainView()->placeView(), QStringLiteral("Add"));
                        ASSERT_TRUE(add);
                        click(add);
                        pick("Add a note");
                    }});
        return all;
    }

    // The profile's picks wait for Save as its typed fields do: a way out asks for them.
    void expectPickAskedAbout() {
        openSettingsTab(model(), SettingsTab::all().first());
        waitStill(window);
        SelectField* craft = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            craft = shownChild<SelectField>(
                mainView()->placeView(), [](SelectField* s) { return s->accessibleName() == "What you do"; });
            return craft != nullptr;
        }));
        const QVariant before = craft->value();
        QString other;
        for (const SelectOption& option : craft->options())
            if (option.value != before)
                other = option.label;
        ASSERT_FALSE(other.isEmpty()) << "no other pick";
        QMenu* menu = openMenuOf(craft);
        ASSERT_TRUE(menu);
        pick(menu, other);
        ASSERT_TRUE(spinUntil([&] { return craft->value() != before; })) << "the pick did not take";
        openFromSidebar(QStringLiteral("Tasks"));
        EXPECT_TRUE(spinUntil([&] { return question() == "Leave your edit?"; }, 5000))
            << "the pick went without a word";
    }

    // The note's entry page, opened as a link does, with `typed` typed at the end of its title through the
    // window and the title not left.
    void typeIntoTitle(const QString& typed) {
        ASSERT_TRUE(model().openLink("tesquaar://entry?id=" + note));
        EntryPage* page = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            page = shownScreen<EntryPage>();
            return page && page->model()->loaded() && page->titleText() && page->titleText()->isVisible() &&
                   page->titleText()->draft() == storedTitle();
        }));
        waitStill(window);
        const QString before = page->titleText()->draft();
        click(page->titleText()->display());
        ASSERT_TRUE(spinUntil([&] { return page->titleText()->isEditing(); }));
        QTest::keyClick(keys, Qt::Key_End);
        type(typed);
        ASSERT_EQ(page->titleText()->draft(), before + typed);
    }
    QString storedTitle() {
        return QString::fromStdString(
            query("SELECT title FROM brain WHERE id = '" + note.toStdString() + "'"));
    }

    // The note's decision and action point, as an analysed entry has them.
    void givePoints() {
        const QJsonObject fields{
            {"kind", "note"},
            {"summary", "Three lines."},
            {"summary_state", "ready"},
            {"decisions", QJsonArray{"Ship it in May"}},
            {"action_items", QJsonArray{QJsonObject{{"task", "Send the deck"}, {"owner", "Ana"}}}}};
        ASSERT_TRUE(service->database().exec(
            "INSERT OR REPLACE INTO brain_entries (memory_id, fields) VALUES (?, ?)",
            {note.toStdString(), QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString()}));
    }
    // The words of the first point of `part` ("decisions" or "action_items") as the service holds them.
    QString storedPoint(const QString& part) {
        const QJsonValue first =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(
                    query("SELECT fields FROM brain_entries WHERE memory_id = '" + note.toStdString() + "'")))
                .object()
                .value(part)
                .toArray()
                .first();
        return first.isString() ? first.toString() : first.toObject().value("task").toString();
    }
    // The note's entry page, opened as a link does, its first point of `part` clicked through the window and
    // `typed` typed at the end of its words; then Return when `next`. The edit is not left.
    void typeIntoPoint(const QString& part, const QString& typed, bool next) {
        ASSERT_TRUE(model().openLink("tesquaar://entry?id=" + note));
        EntryPage* page = nullptr;
        const auto points = [&]() -> PointsEditor* {
            page = shownScreen<EntryPage>();
            if (!page || !page->model()->loaded())
                return nullptr;
            return part == QLatin1String("decisions") ? page->decisions() : page->actionPoints();
        };
        PointText* text = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            text = points() ? points()->findChild<PointText*>() : nullptr;
            return text && text->isVisible() && text->shownText().startsWith(storedPoint(part));
        })) << "the point is not shown";
        waitStill(window);
        QTest::mouseClick(keys, Qt::LeftButton, {},
                          keys->mapFromGlobal(text->mapToGlobal(text->rect().center())));
        GrowingEdit* field = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            field = points() ? points()->textField(0) : nullptr;
            return field && field->hasFocus();
        })) << "the point did not open";
        QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
        type(typed);
        ASSERT_EQ(field->text(), storedPoint(part) + typed);
        if (!next)
            return;
        QTest::keyClick(keys, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] {
            GrowingEdit* added = points() ? points()->textField(1) : nullptr;
            return added && added->hasFocus() && added->text().isEmpty();
        })) << "Return made no new point";
    }

    // Each way out in turn, with `typeSome(turn)` typed before it and not left (it gives what the service is
    // then to hold) and `stored` reading what it holds: the service holds it before the way out ends,
    // nothing is asked and no failure is said.
    void expectSavedBeforeEachWayOut(const std::function<QString(int)>& typeSome,
                                     const std::function<QString()>& stored) {
        QMenu* tray = app->tray().menu();
        struct Case {
            const char* what;
            bool quits;
            std::function<void()> take;
        };
        const Case cases[] = {
            {"Ctrl+Q", true, [&] { QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+Q"))); }},
            {"File, Quit Nolvar", true, [&] { pick(fileMenu(), QStringLiteral("Quit Nolvar")); }},
            {"the tray's Quit", true,
             [&] {
                 tray->popup(QPoint(200, 200));
                 pick(tray, QStringLiteral("Quit Nolvar"));
             }},
            {"the session's end", true, [] { ::kill(::getpid(), SIGTERM); }},
            {"the window's close", false, [&] { keys->close(); }},
            {"the tray's New chat", false,
             [&] {
                 tray->popup(QPoint(200, 200));
                 pick(tray, QStringLiteral("New chat"));
             }},
        };
        QuitCatcher catcher;
        QString atQuit;
        catcher.atQuit = [&] { atQuit = stored(); };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const QString expected = typeSome(++turnTyped);
            ASSERT_FALSE(HasFatalFailure());
            if (c.quits) {
                // The service is slow, so that a quit that does not wait for the save comes before it lands.
                service->faults().add(
                    service::Fault{"PATCH", "/api/brain/:id", service::Fault::Kind::late, 500, {}, 400, 1});
                const int before = catcher.quits;
                inEventLoop([&] {
                    c.take();
                    spinUntil([&] { return catcher.quits > before; }, 10000);
                });
                ASSERT_EQ(catcher.quits, before + 1)
                    << "the app did not quit; asked: " << question().toStdString();
                EXPECT_EQ(atQuit, expected) << "the app ended before the words were stored";
            } else {
                c.take();
            }
            EXPECT_TRUE(spinUntil([&] { return stored() == expected; }, 10000))
                << "the service holds " << stored().toStdString();
            if (!window->isVisible()) {
                app->openMain();
                ASSERT_TRUE(
                    spinUntil([&] { return window->root() && mainView() && mainView()->isVisible(); }));
                activate();
            }
            EXPECT_TRUE(question().isEmpty())
                << "asked about what saves as it is left: " << question().toStdString();
            for (const auto& toast : model().toasts().items())
                EXPECT_FALSE(toast.danger) << toast.text.toStdString();
        }
    }

    // An entry's title typed and not left, then Sign out from the account menu: the title is saved before the
    // token goes, and the sign-out says no error.
    void expectTitleSavedAtSignOut() {
        const QString expected = storedTitle() + QStringLiteral(" Zq");
        typeIntoTitle(QStringLiteral(" Zq"));
        ASSERT_FALSE(HasFatalFailure());
        click(rail()->accountRow());
        pick("Sign out");
        EXPECT_TRUE(question().isEmpty()) << "asked about what saves as it is left";
        ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }, 10000));
        EXPECT_EQ(storedTitle(), expected);
        QTest::qWait(300);
        for (const auto& toast : model().toasts().items())
            EXPECT_FALSE(toast.danger || toast.text == APIError::signedOutSentence())
                << toast.text.toStdString();
    }

    QWindow* keys = nullptr;
    int turnTyped = 0;
    QString note;
    QStringList chats;
    QString personal;
};

} // namespace

// Every field of every place, each with a way out in turn; then a profile pick not saved, and an entry's
// title typed and not left at sign-out, in the same app.
TEST_F(WalkTyped, EveryTypedFieldIsKeptSavedOrAskedAboutOnEveryWayOut) {
    int turn = 0;
    int swept = 0;
    for (const Spot& spot : spots()) {
        for (int index = 0; sweepField(spot, index, turn); ++index)
            ++swept;
        ASSERT_FALSE(HasFatalFailure()) << spot.name.toStdString();
    }
    std::cout << swept << " fields swept" << std::endl;
    EXPECT_GT(swept, 10);
    {
        SCOPED_TRACE("a profile pick not saved");
        expectPickAskedAbout();
        ASSERT_FALSE(HasFatalFailure());
        leaveForGood();
        ASSERT_FALSE(HasFatalFailure());
    }
    SCOPED_TRACE("an entry's title at sign-out");
    expectTitleSavedAtSignOut();
}

// An entry's title typed and not left, then each way out the app or its window ends by: Ctrl+Q, File > Quit,
// the tray's Quit, the desktop session's end (SIGTERM), the window's close and the tray's New chat. The
// service holds the title before the way out ends: a quit happens only once it is stored.
TEST_F(WalkTyped, AnEntrysTitleIsSavedBeforeEveryWayOutEnds) {
    expectSavedBeforeEachWayOut(
        [&](int turn) {
            const QString typed = QStringLiteral(" Zq%1").arg(turn);
            const QString expected = storedTitle() + typed;
            typeIntoTitle(typed);
            return expected;
        },
        [&] { return storedTitle(); });
}

// The same for a line of the entry's decisions and of its action points, typed and not left: they save as
// they are left, as the title does, so no way out asks about them or ends before they are stored. Every
// other time Return follows the words, and the keys are in the new empty point under them.
TEST_F(WalkTyped, AnEntrysPointsAreSavedBeforeEveryWayOutEnds) {
    givePoints();
    ASSERT_FALSE(HasFatalFailure());
    for (const QString& part : {QStringLiteral("decisions"), QStringLiteral("action_items")}) {
        SCOPED_TRACE(part.toStdString());
        expectSavedBeforeEachWayOut(
            [&](int turn) {
                const QString typed = QStringLiteral(" Zp%1").arg(turn);
                const QString expected = storedPoint(part) + typed;
                typeIntoPoint(part, typed, turn % 2 == 0);
                return expected;
            },
            [&] { return storedPoint(part); });
        ASSERT_FALSE(HasFatalFailure());
    }
}

// A quit the user asked for waits for a save however slow: an entry's title typed, then Ctrl+Q with the
// service slower than the session end's bound, is stored before the app ends. When the save is refused,
// the app stays (the tray's Quit with the window closed brings the window back), its failure said, and the
// next Quit ends it.
TEST_F(WalkTyped, AQuitWaitsForASlowSaveAndStaysWhenItIsRefused) {
    QuitCatcher catcher;
    QString atQuit;
    catcher.atQuit = [&] { atQuit = storedTitle(); };
    const QString expected = storedTitle() + QStringLiteral(" Zs");
    typeIntoTitle(QStringLiteral(" Zs"));
    ASSERT_FALSE(HasFatalFailure());
    service->faults().add(
        service::Fault{"PATCH", "/api/brain/:id", service::Fault::Kind::late, 500, {}, 6500, 1});
    inEventLoop([&] {
        QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+Q")));
        spinUntil([&] { return catcher.quits > 0; }, 20000);
    });
    ASSERT_EQ(catcher.quits, 1) << "the app did not quit";
    EXPECT_EQ(atQuit, expected) << "the app ended before the title was stored";

    typeIntoTitle(QStringLiteral(" Zr"));
    ASSERT_FALSE(HasFatalFailure());
    service->faults().add(service::Fault{"PATCH", "/api/brain/:id", service::Fault::Kind::refuse, 503,
                                         "The service is busy. Try again in a moment.", 300, 1});
    keys->close();
    ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }));
    QMenu* tray = app->tray().menu();
    inEventLoop([&] {
        tray->popup(QPoint(200, 200));
        pick(tray, QStringLiteral("Quit Nolvar"));
        spinUntil([&] { return catcher.quits > 1 || window->isVisible(); }, 10000);
        spinUntil([&] { return catcher.quits > 1; }, 1000);
    });
    EXPECT_EQ(catcher.quits, 1) << "the app ended with its save refused";
    EXPECT_TRUE(window->isVisible()) << "the window did not come back to say what failed";
    bool said = false;
    for (const auto& toast : model().toasts().items())
        said = said || (toast.danger && toast.text.startsWith(QStringLiteral("The title of")));
    EXPECT_TRUE(said) << "the refusal is not said: " << toastTexts().toStdString();
    EXPECT_EQ(storedTitle(), expected);
    activate();
    inEventLoop([&] {
        QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+Q")));
        spinUntil([&] { return catcher.quits > 1 || !question().isEmpty(); }, 10000);
        if (!question().isEmpty())
            click(questionButton(QStringLiteral("Quit")));
        spinUntil([&] { return catcher.quits > 1; }, 10000);
    });
    EXPECT_EQ(catcher.quits, 2) << "the next Quit did not end the app";
}

// With the service slow, an entry's title left by Tab (its save under way), then Sign out: the window says at
// once that it saves and signs out, a second press starts nothing, and the sign-out waits for the save, which
// the service then holds. Quitting meanwhile ends the app signed out: the token goes before the app ends.
// A sign-in made after that keeps its token.
TEST_F(WalkTyped, ASignOutWaitsForTheSavesUnderWayAndSaysSo) {
    typeIntoTitle(QStringLiteral(" Zq"));
    ASSERT_FALSE(HasFatalFailure());
    service->faults().add(
        service::Fault{"PATCH", "/api/brain/:id", service::Fault::Kind::late, 500, {}, -1, 1});
    QTest::keyClick(keys, Qt::Key_Tab);
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000)) << "the title was not sent";
    const QString saying = QStringLiteral("Saving your changes and signing out…");
    for (int press = 0; press < 2; ++press) {
        click(rail()->accountRow());
        pick("Sign out");
        EXPECT_TRUE(spinUntil([&] { return hasToast(saying); }, 2000)) << "nothing says it signs out";
        EXPECT_TRUE(question().isEmpty()) << question().toStdString();
        EXPECT_EQ(model().phase(), AppModel::Phase::signedIn) << "signed out under a save under way";
    }
    QuitCatcher catcher;
    bool tokenAtQuit = true;
    catcher.atQuit = [&] { tokenAtQuit = store->items.contains(TokenStore::deviceTokenKey); };
    inEventLoop([&] {
        QTest::keySequence(keys, QKeySequence(QStringLiteral("Ctrl+Q")));
        service->faults().release();
        spinUntil([&] { return catcher.quits > 0; }, 10000);
    });
    ASSERT_EQ(catcher.quits, 1) << "the app did not quit";
    EXPECT_FALSE(tokenAtQuit) << "the next launch would be signed in";
    ASSERT_TRUE(spinUntil([&] { return model().phase() == AppModel::Phase::signedOut; }, 10000));
    EXPECT_EQ(storedTitle(), "Launch plan Zq");
    EXPECT_TRUE(spinUntil([&] { return !hasToast(saying); })) << "still said after the sign-out";
    for (const auto& toast : model().toasts().items())
        EXPECT_FALSE(toast.danger) << toast.text.toStdString();
    // A sign-in made now keeps its token: no sign-out of before takes it.
    store->items.insert(TokenStore::deviceTokenKey, QStringLiteral("newer"));
    QTest::qWait(300);
    EXPECT_EQ(store->items.value(TokenStore::deviceTokenKey), "newer");
}

// A team's overview holds what differs from what was saved, checked at the service: a handle the app makes
// lower case as it is typed holds, and so does an HQ time zone picked; the question names what would be lost;
// a refused save holds again, and a save that landed lets go.
TEST_F(WalkTyped, TheWorkspaceOverviewHoldsWhatDiffersFromWhatWasSaved) {
    switchTo(QStringLiteral("team-studio"));
    ASSERT_TRUE(spinUntil([&] { return model().me()->workspace.id == "team-studio"; }, 10000));
    ASSERT_TRUE(model().openLink(QStringLiteral("tesquaar://settings?tab=workspace")));
    OverviewCard* card = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        card = shownChild<OverviewCard>(mainView()->placeView());
        return card && card->saveButton() && card->handleField()->isVisible();
    }));
    waitStill(window);
    const Place settings = model().place();
    // Leaving asks, naming what would be lost (each of `names`), and Escape keeps it all.
    const auto expectAsked = [&](const QStringList& names) {
        openFromSidebar(QStringLiteral("Tasks"));
        ASSERT_TRUE(spinUntil([&] { return question() == "Leave your edit?"; }, 5000)) << "nothing asked";
        const auto* shown =
            qobject_cast<DialogCard*>(DialogHost::of(window->root())->entries().last().content);
        ASSERT_TRUE(shown && shown->descriptionLabel());
        for (const QString& name : names)
            EXPECT_TRUE(shown->descriptionLabel()->text().contains(QStringLiteral("\u201C") + name))
                << shown->descriptionLabel()->text().toStdString();
        QTest::keyClick(keys, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return question().isEmpty(); }));
        EXPECT_EQ(model().place(), settings);
    };

    auto* handle = card->handleField()->findChild<QLineEdit*>();
    ASSERT_TRUE(handle);
    click(handle);
    ASSERT_TRUE(spinUntil([&] { return handle->hasFocus(); }));
    QTest::keyClick(keys, Qt::Key_End);
    type(QStringLiteral("Zq"));
    ASSERT_EQ(card->handleField()->text(), "studiozq");
    expectAsked({QStringLiteral("Handle")});
    ASSERT_FALSE(HasFatalFailure());

    SelectField* zone = card->zoneField()->select();
    const QVariant before = zone->value();
    QMenu* menu = openMenuOf(zone);
    ASSERT_TRUE(menu);
    QAction* other = nullptr;
    for (QAction* action : menu->actions())
        if (!other && !action->isSeparator() && action->text() != zone->currentLabel() &&
            menu->rect().contains(menu->actionGeometry(action)))
            other = action;
    ASSERT_TRUE(other) << "no other zone in sight";
    pick(menu, other->text());
    ASSERT_TRUE(spinUntil([&] { return zone->value() != before; })) << "the pick did not take";
    expectAsked({QStringLiteral("Handle"), QStringLiteral("HQ time zone")});
    ASSERT_FALSE(HasFatalFailure());

    service->faults().add(
        service::Fault{"PUT", "/api/settings", service::Fault::Kind::refuse, 422, "That handle is taken."});
    click(card->saveButton());
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& toast : model().toasts().items())
            if (toast.danger)
                return true;
        return false;
    }));
    EXPECT_EQ(query("SELECT handle FROM workspaces WHERE id = 'team-studio'"), "studio");
    expectAsked({QStringLiteral("Handle"), QStringLiteral("HQ time zone")});
    ASSERT_FALSE(HasFatalFailure());

    click(card->saveButton());
    ASSERT_TRUE(spinUntil(
        [&] { return query("SELECT handle FROM workspaces WHERE id = 'team-studio'") == "studiozq"; },
        10000));
    openFromSidebar(QStringLiteral("Tasks"));
    EXPECT_TRUE(spinUntil([&] { return model().place() != settings; }, 10000))
        << "asked after the save landed: " << question().toStdString();
    EXPECT_TRUE(question().isEmpty()) << question().toStdString();
}

// A value that landed holds nothing, checked at the service: an entry's project saved with Return lets go, so
// leaving asks nothing and saves nothing again (the service's copy, changed meanwhile, stays).
// A workspace made from the switcher while Settings holds a typed name: making it is a switch, so it asks
// first; kept, no workspace is made and the account tab stays as it is, with the name.
TEST_F(WalkTyped, ANameTypedInSettingsOutlastsANewWorkspace) {
    ASSERT_TRUE(model().openLink("tesquaar://settings?tab=account"));
    ProfileCard* card = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        card = window->findChild<ProfileCard*>();
        return card && card->isVisible() && card->isLoaded();
    }));
    const QPointer<QLineEdit> field = card->nameField()->editor();
    click(field);
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("ada zq"));
    keysInto(rail()->workspaceSwitch());
    QTest::keyClick(keys, Qt::Key_Space);
    QMenu* menu = openedMenu();
    ASSERT_TRUE(menu);
    pick(menu, QStringLiteral("New workspace"));
    QPointer<NewWorkspaceForm> form;
    ASSERT_TRUE(spinUntil([&] {
        form = window->root()->findChild<NewWorkspaceForm*>();
        return form && form->isVisible() && form->nameField()->editor()->hasFocus();
    }));
    type(QStringLiteral("film club"));
    QTest::keyClick(keys, Qt::Key_Return);
    const auto leaveAsked = [&] { return question() == QStringLiteral("Leave your edit?"); };
    ASSERT_TRUE(spinUntil(leaveAsked, 5000)) << "made without asking";
    click(questionButton(QStringLiteral("Keep editing")));
    ASSERT_TRUE(spinUntil([&] { return !leaveAsked(); }));
    QTest::qWait(300);
    EXPECT_EQ(query("SELECT COUNT(*) FROM workspaces WHERE name = 'film club'"), "0");
    EXPECT_NE(model().me()->workspace.name, QLatin1String("film club"));
    ASSERT_TRUE(field) << "the account tab was made again";
    EXPECT_EQ(field->text(), "ada zq");
}

TEST_F(WalkTyped, AProjectSavedWithReturnHoldsNothing) {
    ASSERT_TRUE(model().openLink("tesquaar://entry?id=" + note));
    EntryPage* page = nullptr;
    ProjectBlank* project = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        page = shownScreen<EntryPage>();
        project = page && page->model()->loaded() ? shownChild<ProjectBlank>(page) : nullptr;
        return project != nullptr;
    }));
    waitStill(window);
    const std::string stored = "SELECT project FROM brain WHERE id = '" + note.toStdString() + "'";
    click(project);
    ASSERT_TRUE(spinUntil([&] { return project->field()->hasFocus(); }));
    type(QStringLiteral("Zqlaunch"));
    ASSERT_EQ(project->field()->text(), "Zqlaunch");
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return query(stored) == "Zqlaunch"; }, 10000))
        << "the service holds " << query(stored);
    ASSERT_TRUE(service->database().exec("UPDATE brain SET project = 'Elsewhere' WHERE id = ?",
                                         {note.toStdString()}));
    const Place entry = model().place();
    openFromSidebar(QStringLiteral("Tasks"));
    EXPECT_TRUE(spinUntil([&] { return model().place() != entry || !question().isEmpty(); }, 10000));
    EXPECT_TRUE(question().isEmpty()) << "asked about a project saved: " << question().toStdString();
    EXPECT_NE(model().place(), entry);
    // A second save would come at once, as the leave is taken.
    QTest::qWait(500);
    EXPECT_EQ(query(stored), "Elsewhere") << "the project was saved again on leaving";
}

// The "Ask about" picker's search is a query: with words in it, and after it made a link, the tray's New
// chat and Quit ask nothing about it.
TEST_F(WalkTyped, TheAskAboutSearchHoldsNothing) {
    QMenu* tray = app->tray().menu();
    const auto openPicker = [&]() -> AboutPicker* {
        model().setPlace(Place::chat(chats[0]));
        ChatScreen* chat = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            return (chat = shownScreen<ChatScreen>()) && chat->composer() &&
                   chat->composer()->addButton()->isVisible();
        }));
        if (!chat)
            return nullptr;
        waitStill(window);
        tabInto(chat->composer()->addButton());
        press(Qt::Key_Return);
        pickByKeys(QStringLiteral("Ask about a séance or note"));
        AboutPicker* picker = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            picker = shownChild<AboutPicker>(window);
            return picker && picker->field()->editor()->hasFocus() && picker->isLoaded();
        })) << "the picker does not take the keys";
        return picker;
    };

    AboutPicker* picker = openPicker();
    ASSERT_TRUE(picker && !HasFatalFailure());
    type(QStringLiteral("Launch"));
    ASSERT_TRUE(spinUntil(
        [&] { return picker->query() == "Launch" && picker->rowTitles().contains("Launch plan"); }, 10000))
        << "found " << picker->rowTitles().join(", ").toStdString();
    tray->popup(QPoint(200, 200));
    pick(tray, QStringLiteral("New chat"));
    EXPECT_TRUE(spinUntil([&] { return model().place() == Place::chat() || !question().isEmpty(); }, 10000));
    EXPECT_TRUE(question().isEmpty()) << "asked about a search: " << question().toStdString();
    ASSERT_FALSE(HasFatalFailure());

    picker = openPicker();
    ASSERT_TRUE(picker && !HasFatalFailure());
    type(QStringLiteral("Launch"));
    ASSERT_TRUE(spinUntil(
        [&] { return picker->query() == "Launch" && picker->rowTitles().contains("Launch plan"); }, 10000));
    QTest::keyClick(keys, Qt::Key_Tab);
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !shownChild<AboutPicker>(window); })) << "nothing picked";
    QuitCatcher catcher;
    QString asked;
    inEventLoop([&] {
        tray->popup(QPoint(200, 200));
        pick(tray, QStringLiteral("Quit Nolvar"));
        spinUntil([&] { return catcher.quits > 0 || !question().isEmpty(); }, 10000);
        asked = question();
    });
    EXPECT_TRUE(asked.isEmpty()) << "asked about a search: " << asked.toStdString();
    EXPECT_EQ(catcher.quits, 1) << "the app did not quit";
}

// A chat picked while a profile field holds typed words, kept, then picked again: the second pick asks
// again, and Leave then goes to it.
TEST_F(WalkTyped, APickKeptFromIsAskedAgainWhenMadeAgain) {
    openSettingsTab(model(), SettingsTab::all().first());
    waitStill(window);
    const Place settings = model().place();
    QLineEdit* name = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const ProfileCard* card = shownChild<ProfileCard>(mainView()->placeView());
        name = card ? card->nameField()->findChild<QLineEdit*>() : nullptr;
        return name && name->isVisible();
    }));
    click(name);
    ASSERT_TRUE(spinUntil([&] { return name->hasFocus(); }));
    QTest::keyClick(keys, Qt::Key_End);
    type(QStringLiteral("Zq"));
    RecentList* list = rail()->recentList();
    const auto pickChat = [&] {
        const std::optional<QRectF> at = list->rowRect(chats[0]);
        ASSERT_TRUE(at) << "the chat is not listed";
        QTest::mouseClick(keys, Qt::LeftButton, {},
                          keys->mapFromGlobal(list->mapToGlobal(at->center().toPoint())));
    };
    for (int round = 0; round < 2; ++round) {
        pickChat();
        ASSERT_TRUE(spinUntil([&] { return question() == "Leave your edit?"; }, 5000))
            << "pick " << round + 1 << " asked nothing";
        QTest::keyClick(keys, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return question().isEmpty(); }));
        EXPECT_EQ(model().place(), settings);
        EXPECT_FALSE(list->row(chats[0])->active) << "the list marks the chat the screen does not show";
    }
    // The third a double click where a click would do: its second press lands on the question the first
    // opened, and is no answer to it.
    const std::optional<QRectF> at = list->rowRect(chats[0]);
    ASSERT_TRUE(at);
    QTest::mouseDClick(keys, Qt::LeftButton, {},
                       keys->mapFromGlobal(list->mapToGlobal(at->center().toPoint())));
    ASSERT_TRUE(spinUntil([&] { return question() == "Leave your edit?"; }, 5000))
        << "the third pick asked nothing";
    QTest::qWait(QApplication::doubleClickInterval());
    ASSERT_EQ(question(), "Leave your edit?") << "the double click's second press answered the question";
    click(questionButton(QStringLiteral("Leave")));
    EXPECT_TRUE(spinUntil([&] { return model().place() == Place::chat(chats[0]); }, 5000));
}

// A name typed on after Save, while the save is slow: the save's landing and the reload after it leave the
// later words in the field, and leaving still asks about them.
TEST_F(WalkTyped, WordsTypedWhileAProfileSaveRunsOutlastItsLanding) {
    openSettingsTab(model(), SettingsTab::all().first());
    waitStill(window);
    const Place settings = model().place();
    const ProfileCard* card = nullptr;
    QLineEdit* name = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        card = shownChild<ProfileCard>(mainView()->placeView());
        name = card && card->isLoaded() ? card->nameField()->findChild<QLineEdit*>() : nullptr;
        return name && name->isVisible();
    }));
    service->faults().add(service::Fault{"PATCH", "/api/me", service::Fault::Kind::late, 500, {}, -1, 1});
    click(name);
    ASSERT_TRUE(spinUntil([&] { return name->hasFocus(); }));
    QTest::keyClick(keys, Qt::Key_End);
    type(QStringLiteral(" Zq"));
    click(card->saveButton());
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000)) << "the name was not sent";
    const QString sent = name->text();
    click(name);
    QTest::keyClick(keys, Qt::Key_End);
    type(QStringLiteral("Zv"));
    service->faults().release();
    ASSERT_TRUE(spinUntil(
        [&] { return query("SELECT name FROM accounts WHERE id = 'local'") == sent.toStdString(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return hasToast(QStringLiteral("Saved")); }, 10000))
        << "the save ended unsaid";
    EXPECT_EQ(name->text(), sent + "Zv") << "the reload after the save replaced the words typed since";
    openFromSidebar(QStringLiteral("Tasks"));
    EXPECT_TRUE(spinUntil([&] { return question() == "Leave your edit?"; }, 5000))
        << "the words typed since the save hold nothing";
    EXPECT_EQ(model().place(), settings);
}

// A name saved while the service is slow, the window closed and Settings opened again before the save lands:
// the card opened meanwhile shows the saved name once the service has it.
TEST_F(WalkTyped, ANameSavedBeforeItsCardWasOpenedAgainShowsThereWhenItLands) {
    const auto nameField = [&]() -> QLineEdit* {
        const ProfileCard* card = shownChild<ProfileCard>(mainView()->placeView());
        return card && card->isLoaded() && card->isVisible() ? card->nameField()->editor() : nullptr;
    };
    openSettingsTab(model(), SettingsTab::all().first());
    QPointer<QLineEdit> name;
    ASSERT_TRUE(spinUntil([&] { return (name = nameField()) != nullptr; }));
    const QString before = name->text();
    service->faults().add(service::Fault{"PATCH", "/api/me", service::Fault::Kind::late, 500, {}, -1, 1});
    click(name);
    ASSERT_TRUE(spinUntil([&] { return name->hasFocus(); }));
    QTest::keyClick(keys, Qt::Key_End);
    type(QStringLiteral(" Zq"));
    const QString sent = name->text();
    click(shownChild<ProfileCard>(mainView()->placeView())->saveButton());
    ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000)) << "the name was not sent";
    // The window's close takes its screens with it; it comes back with Settings made anew.
    keys->close();
    ASSERT_TRUE(spinUntil([&] { return !name; }, 5000)) << "the card stayed";
    reopenIfClosed();
    openSettingsTab(model(), SettingsTab::all().first());
    ASSERT_TRUE(spinUntil([&] { return (name = nameField()) != nullptr; }));
    EXPECT_EQ(name->text(), before);
    service->faults().release();
    ASSERT_TRUE(spinUntil(
        [&] { return query("SELECT name FROM accounts WHERE id = 'local'") == sent.toStdString(); }, 10000));
    EXPECT_TRUE(spinUntil([&] { return name && name->text() == sent; }, 5000))
        << "the card shows the name from before the save the service holds";
}

// Words sent in a team's New chat while its question is slow, then a switch to another space at once: the
// question ends stored in the team's chat, or its failure is said: the switch waits for the service to make
// its chat.
TEST_F(WalkTyped, AQuestionSentJustBeforeASwitchEndsInItsOwnSpace) {
    switchTo(QStringLiteral("team-studio"));
    ASSERT_TRUE(spinUntil([&] { return model().me()->workspace.id == "team-studio"; }, 10000));
    click(rail()->newChatRow());
    ASSERT_TRUE(spinUntil([&] {
        QWidget* focused = QApplication::focusWidget();
        return model().place() == Place::chat() && focused &&
               (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused));
    })) << "the keys are not in the chat's box";
    service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, 1500, 1});
    type(QStringLiteral("Wq7z"));
    QTest::keyClick(keys, Qt::Key_Return);
    switchTo(personal);
    const auto stored = [&] {
        return query("SELECT c.workspace FROM chat_messages m JOIN chats c ON c.id = m.chat WHERE m.message "
                     "LIKE '%Wq7z%'");
    };
    const auto failureSaid = [&] {
        for (const auto& toast : model().toasts().items())
            if (toast.danger)
                return true;
        return false;
    };
    EXPECT_TRUE(spinUntil([&] { return stored() != "<none>" || failureSaid(); }, 15000))
        << "the question ended nowhere, and nothing said so; asked: " << question().toStdString();
    EXPECT_TRUE(stored() == "team-studio" || failureSaid()) << "stored in " << stored();
}

// A New chat's question still answering when the window closes: the window brought back shows that chat,
// its question and the words typed in its reply box, whether the answer is still coming or named the chat
// meanwhile; once named, the place names that chat and the box keeps the words.
TEST_F(WalkTyped, TheWindowClosedDuringANewChatsFirstAnswerComesBackToThatChat) {
    struct Case {
        const char* what;
        bool answeredWhileClosed;
    };
    const Case cases[] = {{"the answer still coming", false}, {"the answer landed while closed", true}};
    // New chat, with the keys in its box.
    const auto openNewChat = [&]() -> ChatScreen* {
        click(rail()->newChatRow());
        ChatScreen* shown = nullptr;
        const bool ready = spinUntil([&] {
            shown = shownScreen<ChatScreen>();
            return model().place() == Place::chat() && shown && shown->showsHome() &&
                   shown->composer()->messageField()->hasFocus();
        });
        return ready ? shown : nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString asked = QStringLiteral("Wq%1z").arg(int(c.answeredWhileClosed));
        ChatScreen* screen = openNewChat();
        ASSERT_TRUE(screen) << "the keys are not in the New chat's box";
        service->faults().add(service::Fault{"POST", "/api/ask", service::Fault::Kind::late, 500, {}, -1, 1});
        type(asked);
        QTest::keyClick(keys, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000));
        ASSERT_TRUE(spinUntil(
            [&] { return screen->thread()->isVisible() && screen->composer()->messageField()->hasFocus(); }));
        type(QStringLiteral("and Wr5y"));

        keys->close();
        ASSERT_TRUE(spinUntil([&] { return !window->isVisible() && !window->root(); }));
        if (c.answeredWhileClosed) {
            service->faults().release();
            ASSERT_TRUE(
                spinUntil([&] { return !awaitingReply() && service->faults().waiting() == 0; }, 20000));
        }
        app->openMain();
        ASSERT_TRUE(spinUntil([&] { return window->isVisible() && (screen = shownScreen<ChatScreen>()); }));
        activate();
        const auto shows = [&] {
            return !screen->showsHome() && !screen->conversation().messages().isEmpty() &&
                   screen->conversation().messages().first().text == asked &&
                   screen->composer()->messageField()->state().text == QLatin1String("and Wr5y");
        };
        const bool shown = spinUntil(shows);
        EXPECT_TRUE(shown) << "the window came back to "
                           << (screen->showsHome() ? "an empty New chat" : "another chat") << ", its box \""
                           << screen->composer()->messageField()->state().text.toStdString() << "\"";
        if (!c.answeredWhileClosed)
            service->faults().release();
        if (!shown) {
            spinUntil([&] { return !awaitingReply() && service->faults().waiting() == 0; }, 20000);
            continue;
        }
        ASSERT_TRUE(
            spinUntil([&] { return screen->conversation().id() && !screen->conversation().busy(); }, 20000))
            << "the chat shown has " << (screen->conversation().id() ? "an id" : "no id") << ", is "
            << (screen->conversation().busy() ? "busy" : "idle") << ", its key \""
            << screen->conversation().key().toStdString() << "\", the place "
            << model().place().payload.value_or(QStringLiteral("-")).toStdString() << ", "
            << screen->conversation().messages().size() << " messages, the last \""
            << screen->conversation().messages().last().text.left(40).toStdString() << "\"";
        const QString chat = *screen->conversation().id();
        EXPECT_TRUE(spinUntil([&] { return model().place() == Place::chat(chat); }))
            << "the place names " << model().place().payload.value_or(QStringLiteral("no chat")).toStdString()
            << ", the chat shown is " << chat.toStdString() << " (its key "
            << screen->conversation().key().toStdString() << ")";
        EXPECT_TRUE(shows());
        EXPECT_EQ(query("SELECT chat FROM chat_messages WHERE message LIKE '%" + asked.toStdString() + "%'"),
                  chat.toStdString());
    }

    // A New chat's question refused on screen made no chat to come back to: the window brought back shows
    // a New chat, and says of no chat that it is gone.
    ChatScreen* screen = openNewChat();
    ASSERT_TRUE(screen);
    service->faults().add(
        service::Fault{"POST", "/api/ask", service::Fault::Kind::refuse, 500, "The service is down.", 0, 1});
    type(QStringLiteral("Wq9z"));
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(spinUntil(
        [&] { return !screen->conversation().busy() && screen->conversation().messages().size() == 2; },
        10000));
    keys->close();
    ASSERT_TRUE(spinUntil([&] { return !window->isVisible() && !window->root(); }));
    app->openMain();
    ASSERT_TRUE(spinUntil([&] {
        screen = shownScreen<ChatScreen>();
        return window->isVisible() && screen && screen->showsHome() && model().place() == Place::chat();
    }));
    QTest::qWait(300);
    for (const auto& toast : model().toasts().items())
        EXPECT_FALSE(toast.text.contains(QStringLiteral("gone"))) << toast.text.toStdString();
}

// A save of typed text refused after its field let the text go (an entry's title left with Tab, a chat's
// name saved in its dialog, which closes at once): the toast that says so offers "Edit again", which opens
// the field again on the words typed, with the keys; saved from there, the service stores them.
TEST_F(WalkTyped, ARefusedSaveOffersItsTypedTextBack) {
    const std::string chat = chats[0].toStdString();
    const auto storedName = [&] {
        return QString::fromStdString(query("SELECT title FROM chats WHERE id = '" + chat + "'"));
    };
    struct Case {
        const char* what;
        service::Fault refusal;
        std::function<QString()> stored;
        // Types " Zr" into the field through the window, then lets it go as its save.
        std::function<void()> typeAndSave;
        // The field opened again with the keys in it, or none.
        std::function<QWidget*()> reopened;
    };
    const auto titleEditor = [&]() -> QWidget* {
        EntryPage* page = shownScreen<EntryPage>();
        FreeText* title = page ? page->titleText() : nullptr;
        return title && title->isEditing() ? title->editor() : nullptr;
    };
    const Case cases[] = {
        {"an entry's title left with Tab",
         service::Fault{"PATCH", "/api/brain/:id", service::Fault::Kind::refuse, 503,
                        "The service is busy. Try again in a moment.", 0, 1},
         [&] { return storedTitle(); },
         [&] {
             typeIntoTitle(QStringLiteral(" Zr"));
             QTest::keyClick(keys, Qt::Key_Tab);
         },
         titleEditor},
        {"a chat's name saved in its dialog",
         service::Fault{"PATCH", "/api/chats/:id", service::Fault::Kind::refuse, 503,
                        "The service is busy. Try again in a moment.", 0, 1},
         storedName,
         [&] {
             RecentList* list = rail()->recentList();
             std::optional<QRectF> at;
             ASSERT_TRUE(spinUntil([&] { return (at = list->rowRect(chats[0])).has_value(); }));
             list->showOptions(chats[0], at->center().toPoint());
             QMenu* menu = openedMenu();
             ASSERT_TRUE(menu);
             pick(menu, QStringLiteral("Rename"));
             QPointer<RenameForm> form;
             ASSERT_TRUE(spinUntil([&] { return (form = rail()->renameForm()) && form->isVisible(); }));
             click(form->field()->editor());
             QTest::keyClick(keys, Qt::Key_End);
             type(QStringLiteral(" Zr"));
             QTest::keyClick(keys, Qt::Key_Return);
             ASSERT_TRUE(spinUntil([&] { return !rail()->renameForm(); })) << "the dialog stayed";
         },
         [&]() -> QWidget* {
             RenameForm* form = rail()->renameForm();
             return form && form->isVisible() ? form->field()->editor() : nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = c.stored();
        const QString expected = before + QStringLiteral(" Zr");
        service->faults().add(c.refusal);
        c.typeAndSave();
        ASSERT_FALSE(HasFatalFailure());
        QString refused;
        ASSERT_TRUE(spinUntil(
            [&] {
                for (const auto& toast : model().toasts().items())
                    if (toast.danger && toast.action == QStringLiteral("Edit again"))
                        refused = toast.text;
                return !refused.isEmpty();
            },
            10000))
            << "no Edit again offered: " << toastTexts().toStdString();
        EXPECT_EQ(c.stored(), before);
        clickToastAction(refused);
        ASSERT_FALSE(HasFatalFailure());
        QWidget* field = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (field = c.reopened()) && field->hasFocus(); }))
            << "the field did not open again with the keys";
        EXPECT_EQ(TypedInput::textOf(field).value_or(QString()), expected);
        QTest::keyClick(keys, Qt::Key_Return);
        EXPECT_TRUE(spinUntil([&] { return c.stored() == expected; }, 10000))
            << "stored: " << c.stored().toStdString();
        clearToasts();
    }
}

// A task typed in the tasks' add row and not added, then a new workspace made from the switcher: making it
// is a switch, so it asks first. Kept, no workspace is made and the form keeps its name; left, the workspace
// is made and the task typed for the space left is stored nowhere.
TEST_F(WalkTyped, ANewWorkspaceAsksAboutATaskTypedAndNotAdded) {
    openFromSidebar(QStringLiteral("Tasks"));
    TasksScreen* screen = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (screen = shownScreen<TasksScreen>()) && screen->isLoaded(); }, 10000));
    waitStill(window);
    click(screen->addRow()->titleEdit());
    type(QStringLiteral("Buy milk zq"));
    const auto made = [&] { return query("SELECT COUNT(*) FROM workspaces WHERE name = 'film club'"); };
    const auto leaveAsked = [&] { return question() == QStringLiteral("Leave your edit?"); };

    keysInto(rail()->workspaceSwitch());
    QTest::keyClick(keys, Qt::Key_Space);
    QMenu* menu = openedMenu();
    ASSERT_TRUE(menu);
    pick(menu, QStringLiteral("New workspace"));
    QPointer<NewWorkspaceForm> form;
    ASSERT_TRUE(spinUntil([&] {
        form = window->root()->findChild<NewWorkspaceForm*>();
        return form && form->isVisible() && form->nameField()->editor()->hasFocus();
    }));
    type(QStringLiteral("film club"));
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(spinUntil(leaveAsked, 5000)) << "made without asking; workspaces named so: " << made();
    EXPECT_EQ(made(), "0");

    click(questionButton(QStringLiteral("Keep editing")));
    ASSERT_TRUE(spinUntil([&] { return !leaveAsked(); }));
    QTest::qWait(300);
    EXPECT_EQ(made(), "0") << "made though the edit was kept";
    EXPECT_EQ(model().me()->workspace.id, personal);
    ASSERT_TRUE(form && form->isVisible() && !form->busy()) << "the form went with the kept edit";
    EXPECT_EQ(form->nameField()->editor()->text(), QStringLiteral("film club"));

    click(form->createButton());
    ASSERT_TRUE(spinUntil(leaveAsked, 5000)) << "asked only once";
    click(questionButton(QStringLiteral("Leave")));
    ASSERT_TRUE(spinUntil([&] { return model().me()->workspace.name == QLatin1String("film club"); }, 10000));
    EXPECT_EQ(made(), "1");
    QTest::keyClick(keys, Qt::Key_Return);
    QTest::qWait(300);
    EXPECT_EQ(query("SELECT COUNT(*) FROM tasks WHERE title = 'Buy milk zq'"), "0");
}
