#pragma once

// The sweep that finds by itself every control that can start a change, in every place and dialog the main
// window reaches, and presses each twice quickly with nolvar-service answering changes slowly: a control
// whose double press makes the same change twice fails. Nothing here names a control: a place is a sidebar
// row or a settings tab found on screen, a control is any push button or one-line field found under it, a
// dialog or a menu is what a press opened. Each press is printed with what came of it, so a control the
// sweep cannot reach or leaves alone shows in the output with the reason.
//
// How a control is pressed twice turns with the controls found: two clicks 80 ms apart, a double click, or
// Return twice on it (a field gets words typed first). Rows drawn in a list with no widget of their own (a
// task, an event, a person) are found from the list's accessible items: each list's rows are named, and its
// first row is pressed twice like a control (Return on it with the keys on the list), then once by Return to
// open what it opens, and each control drawn in it (its accessible buttons) is pressed too. A button shown
// disabled is pressed once the empty fields of its form have words typed in them, when that enables it. A
// control is known by its kind, its name and the thing it acts on (KeysLanding's mark), so a card's button
// is found again once the cards before it are gone. A press that opens a dialog has the dialog swept in
// turn, one dialog deep, then closed with Escape (a dialog the second of two quick presses closed again is
// opened by one press and swept); a menu has each of its items picked once and what an item
// opens swept; controls a press shows in the place (a form it opens in the page) are swept after it; a
// place a press goes to (an entry, a chat, a séance) is swept once, after the group's places. Switches,
// ticks and toggles are left alone (a second press asks for the other state, a change of its own), and so
// are the ways out of the session (sign-out, quit, the account's deletion).
//
// A press that took the window to another workspace (a new one made) is followed by a pick of the sweep's
// own on the sidebar's switch, so what it found there (the chats listed) shows again. A change held at the
// service while no control is busy is noted on its press's line: nothing held that press.
//
// A press fails when the service took more changes than the app sent apart, or the app sent one method and
// path twice; one press may send two different changes (a save and what it moves).

#include "design/BrandText.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/ListView.h"
#include "design/PressBusy.h"
#include "design/RailRow.h"
#include "settings/SettingsScreen.h"
#include "settings/TabLink.h"
#include "shell/Rail.h"
#include "shell/WorkspaceSwitch.h"
#include "support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

namespace nolvar::test::presstwice {

// Where a group of places is found.
enum class Where { sidebar, settings };

struct Group {
    const char* name;
    Where where;
    // The places found are split among groups by their order: this group sweeps those whose index modulo
    // `of` is `shard`.
    int shard = 0;
    int of = 1;
};

inline std::ostream& operator<<(std::ostream& out, const Group& g) {
    return out << g.name;
}

// One press on the way to a dialog: a control found by its key pressed once, then, when `item` is given,
// that item of the menu it opens picked.
struct Step {
    std::string key;
    QString item;
    // The press opens a dialog (else it shows more of the place).
    bool dialog = true;
    // The press is Return with the keys on it (a row of a list), else a click.
    bool keys = false;
};

// A control found: a widget, or a row of a painted list (`widget`) and, when `part` is set, one of the
// controls drawn in that row.
struct Found {
    QPointer<QWidget> widget;
    int row = -1;
    int part = -1;
    bool drawn() const { return row >= 0; }
    explicit operator bool() const { return widget; }
};

// The changes the app sends, as "METHOD /path", seen as their replies end.
class SentChanges : public QObject {
public:
    SentChanges() {
        connect(&API::sharedSession(), &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
            if (reply->operation() == QNetworkAccessManager::GetOperation)
                return;
            QString method;
            switch (reply->operation()) {
            case QNetworkAccessManager::PostOperation:
                method = QStringLiteral("POST");
                break;
            case QNetworkAccessManager::PutOperation:
                method = QStringLiteral("PUT");
                break;
            case QNetworkAccessManager::DeleteOperation:
                method = QStringLiteral("DELETE");
                break;
            default:
                method = QString::fromLatin1(
                    reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray());
            }
            // The client sends every request with its method named.
            if (method != QLatin1String("GET") && method != QLatin1String("HEAD"))
                seen.append(method + QLatin1Char(' ') + reply->url().path());
        });
    }
    QStringList seen;
};

// Closes every menu and window-modal dialog that shows while it lives, noting what each offered: a click
// that opens a menu with exec() returns only once the menu has closed. When `pick` is set, the first menu
// has that item picked instead.
class PopupCloser : public QObject {
public:
    PopupCloser() {
        connect(&m_watch, &QTimer::timeout, this, [this] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                menu && menu->isVisible()) {
                QStringList items;
                QAction* chosen = nullptr;
                // A menu of choices (a select's, a checked one among them) offers states, not actions.
                for (QAction* action : menu->actions())
                    if (!action->isSeparator() && action->isVisible()) {
                        items.append(action->isCheckable() ? QStringLiteral("(a choice) ") + action->text()
                                                           : action->text());
                        if (!pick.isEmpty() && action->text() == pick && action->isEnabled())
                            chosen = action;
                    }
                menus.append(items);
                if (chosen) {
                    pick.clear();
                    picked = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
                } else {
                    QTest::keyClick(menu, Qt::Key_Escape);
                }
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && !modal->inherits("nolvar::MainWindow")) {
                modals.append(modal->windowTitle().isEmpty()
                                  ? QString::fromLatin1(modal->metaObject()->className())
                                  : modal->windowTitle());
                QTest::keyClick(modal, Qt::Key_Escape);
                if (modal->isVisible())
                    modal->close();
            }
        });
        m_watch.start(20);
    }
    QString pick;
    bool picked = false;
    QList<QStringList> menus;
    QStringList modals;

private:
    QTimer m_watch;
};

class PressTwiceSweep : public ServiceWindowFixture, public ::testing::WithParamInterface<Group> {
protected:
    // The ways out of the session or of the workspace swept (whose places would be gone for what is swept
    // after) and what cannot be taken back from the app, left unpressed.
    static bool wayOut(const QString& name) {
        static const QRegularExpression ways(
            QStringLiteral("sign out|log out|quit|delete (your |my |the )?account|delete account|^leave "),
            QRegularExpression::CaseInsensitiveOption);
        return ways.match(name).hasMatch();
    }

    void SetUp() override {
        ServiceWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        arrange();
        if (HasFatalFailure())
            return;
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
        if (HasFatalFailure())
            return;
        // Every change answered slowly, whatever its path: two presses both come while the first is under
        // way.
        for (const char* method : {"POST", "PATCH", "PUT", "DELETE"}) {
            std::string path;
            for (int depth = 1; depth <= 8; ++depth) {
                path += "/:s" + std::to_string(depth);
                service->faults().add(
                    service::Fault{method, path, service::Fault::Kind::late, 500, {}, slowMs, 1000000});
            }
        }
    }

    // Rows for the places to show: tasks, people, events, a team workspace with members and words.
    void arrange() {
        auto& db = service->database();
        const std::string tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate).toStdString();
        ASSERT_TRUE(db.exec("INSERT INTO tasks (id, workspace, title, owner) VALUES "
                            "('t-budget', 'personal-local', 'Send the budget', ''), "
                            "('t-offsite', 'personal-local', 'Plan the offsite', '')"));
        ASSERT_TRUE(db.exec("INSERT INTO people (id, workspace, name, role) VALUES "
                            "('p-hedy', 'personal-local', 'Hedy Lamarr', 'Inventor'), "
                            "('p-joan', 'personal-local', 'Joan Clarke', 'Cryptanalyst')"));
        ASSERT_TRUE(db.exec("INSERT INTO events (id, account, title, start_at, end_at) VALUES "
                            "('e-review', 'local', 'Sweep review', ?, ?)",
                            {tomorrow + "T09:00", tomorrow + "T10:00"}));
        ASSERT_TRUE(db.exec(
            "INSERT INTO workspaces (id, name, handle, kind) VALUES ('team-studio', 'Studio', 'studio', "
            "'team')"));
        ASSERT_TRUE(db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES "
                            "('cy', 'cy@studio.example', 'Cy Park', 'team-studio')"));
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', "
                            "'owner'), ('team-studio', 'cy', 'member')"));
        ASSERT_TRUE(db.exec("INSERT INTO space_lexicon (space, kind, heard, meant) VALUES "
                            "('team-studio', 'word', 'Nolvar', '')"));
    }

    // ---- What is on screen
    // ---------------------------------------------------------------------------------

    DialogHost* host() const { return DialogHost::of(window->root()); }
    int dialogs() const { return host() ? int(host()->entries().size()) : 0; }
    // The top dialog's card, or the place's screen (the sidebar while it is swept).
    QWidget* root() const {
        if (DialogHost* h = host(); h && !h->entries().isEmpty())
            return h->entries().last().content;
        return m_onRail ? static_cast<QWidget*>(rail()) : shownScreen();
    }
    std::string dialogTitle() const {
        if (auto* card = qobject_cast<DialogCard*>(root()))
            return card->titleLabel()->text().toStdString();
        return "a dialog";
    }

    static QString nameOf(QWidget* w) {
        QString name = w->accessibleName();
        if (name.isEmpty())
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                name = button->text();
        if (name.isEmpty())
            if (auto* field = qobject_cast<QLineEdit*>(w))
                name = field->placeholderText();
        return name;
    }

    // Why a found control is not pressed twice, or nothing when it is.
    std::optional<std::string> leftAlone(const Found& found) const {
        QWidget* w = found.widget;
        if (found.part >= 0) {
            QAccessibleInterface* part = drawnPart(found);
            if (part && part->state().checkable)
                return "a tick drawn in a row: its second press asks for the other state";
            return std::nullopt;
        }
        if (found.drawn())
            return std::nullopt;
        if (auto* row = qobject_cast<RailRow*>(w); row && m_placeRows.contains(row->label()))
            return "a place, swept on its own or with the settings";
        if (qobject_cast<TabLink*>(w))
            return "a tab, swept on its own";
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (button && button->isCheckable())
            return "a switch or a toggle: its second press asks for the other state";
        if (wayOut(nameOf(w)))
            return "a way out of the session or the workspace";
        return std::nullopt;
    }

    // The accessible item of a row of a list, or of a control drawn in it.
    static QAccessibleInterface* drawnPart(const Found& found) {
        auto* list = qobject_cast<ListView*>(found.widget.data());
        if (!list || found.row < 0 || found.row >= list->rowCount())
            return nullptr;
        QAccessibleInterface* item = list->rowInterface(found.row);
        if (!item || found.part < 0)
            return item;
        return found.part < item->childCount() ? item->child(found.part) : nullptr;
    }
    static QString drawnName(const Found& found) {
        QAccessibleInterface* part = drawnPart(found);
        return part ? part->text(QAccessible::Name).section(QLatin1Char('\n'), 0, 0).left(60) : QString();
    }
    // Where a drawn row or control lies in its list.
    static QRect drawnRect(const Found& found) {
        QAccessibleInterface* part = drawnPart(found);
        if (!part || !found.widget)
            return {};
        const QRect global = part->rect();
        return QRect(found.widget->mapFromGlobal(global.topLeft()), global.size());
    }
    // The thing (a card, a record's row) a control acts on, when one is marked around it.
    static QString thingOf(QWidget* w, QWidget* under) {
        for (QWidget* up = w; up && up != under; up = up->parentWidget())
            if (const QString thing = up->property("nolvarThing").toString(); !thing.isEmpty())
                return thing;
        return {};
    }
    // Whether a person could type in `w`: an empty one-line field, or a text area (words are added to it).
    static bool typable(QWidget* w) {
        if (!w->isVisible() || !w->isEnabled())
            return false;
        if (auto* field = qobject_cast<QLineEdit*>(w))
            return !field->isReadOnly() && field->text().isEmpty();
        if (auto* area = qobject_cast<QPlainTextEdit*>(w))
            return !area->isReadOnly();
        if (auto* area = qobject_cast<QTextEdit*>(w))
            return !area->isReadOnly();
        return false;
    }
    // Types into the fields of the button's form, the nearest part around it first and then the parts
    // around that, until the button is enabled; how many it typed into.
    int fillForm(const QPointer<QWidget>& button, QWidget* under) {
        std::set<QWidget*> typed;
        int filled = 0;
        for (QPointer<QWidget> up = button ? button->parentWidget() : nullptr;
             up && button && !button->isEnabled(); up = up == under ? nullptr : up->parentWidget()) {
            std::vector<QPointer<QWidget>> fields;
            for (QWidget* w : up->findChildren<QWidget*>())
                if (!typed.count(w) && typable(w))
                    fields.emplace_back(w);
            for (const QPointer<QWidget>& field : fields) {
                if (!field || !button || button->isEnabled())
                    break;
                typed.insert(field);
                typeInto(field, ++m_pressed);
                ++filled;
            }
        }
        return filled;
    }

    // The controls under `under` a person can press: shown push buttons (enabled, or disabled where a form
    // may enable them) and enabled one-line fields, top to bottom, then each painted list's first row and
    // the controls drawn in it; each with a key that finds it again after a reload builds it anew. The rows
    // of each list are noted in `rows`.
    std::vector<std::pair<std::string, Found>> controls(QWidget* under,
                                                        std::vector<std::string>* rows = nullptr) const {
        std::vector<QWidget*> found;
        if (!under)
            return {};
        // A dialog over the place takes its clicks: what is under it is the place's.
        const auto covered = [&](QWidget* w) {
            return !qobject_cast<DialogCard*>(under) && host() && host()->isVisible() &&
                   host()->isAncestorOf(w);
        };
        std::vector<ListView*> lists;
        for (QWidget* w : under->findChildren<QWidget*>()) {
            if (!w->isVisible() || covered(w))
                continue;
            if (auto* list = qobject_cast<ListView*>(w); list && list->isEnabled() && list->rowCount() > 0) {
                lists.push_back(list);
                continue;
            }
            auto* field = qobject_cast<QLineEdit*>(w);
            auto* button = qobject_cast<QAbstractButton*>(w);
            const bool takes = button || (field && !field->isReadOnly());
            // A disabled button is found while its window could enable it; a disabled field is not.
            if (!takes || w->focusPolicy() == Qt::NoFocus || (!w->isEnabled() && !button))
                continue;
            if (!w->isEnabled() && (button->isCheckable() || !w->window()->isEnabled()))
                continue;
            found.push_back(w);
        }
        const auto top = [under](QWidget* w) { return w->mapTo(under->window(), QPoint()); };
        std::stable_sort(found.begin(), found.end(), [&](QWidget* a, QWidget* b) {
            const QPoint pa = top(a), pb = top(b);
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        std::stable_sort(lists.begin(), lists.end(), [&](QWidget* a, QWidget* b) {
            const QPoint pa = top(a), pb = top(b);
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        std::map<std::string, int> seen;
        std::vector<std::pair<std::string, Found>> keyed;
        std::map<std::string, int> ofClass;
        const auto add = [&](std::string key, const std::string& kind, const Found& f) {
            if (const int n = seen[key]++; n > 0)
                key += " #" + std::to_string(n + 1);
            m_ordinals.try_emplace(key, ofClass[kind]);
            ++ofClass[kind];
            keyed.emplace_back(key, f);
        };
        for (QWidget* w : found) {
            const std::string kind = w->metaObject()->className();
            std::string key = kind + " \"" + nameOf(w).toStdString() + "\"";
            if (const QString thing = thingOf(w, under); !thing.isEmpty())
                key += " [" + thing.toStdString() + "]";
            add(key, kind, Found{w});
        }
        // The rows of a list are alike: the first is pressed, and each is named.
        for (ListView* list : lists) {
            const std::string listKey =
                std::string(list->metaObject()->className()) + " \"" + nameOf(list).toStdString() + "\"";
            QStringList names;
            int first = -1;
            for (int row = 0; row < list->rowCount(); ++row)
                if (list->isEnabledRow(row)) {
                    names.append(drawnName(Found{list, row}));
                    if (first < 0)
                        first = row;
                }
            if (first < 0)
                continue;
            if (rows)
                rows->push_back(listKey + ": " + std::to_string(names.size()) + " rows (" +
                                names.join(QStringLiteral(" | ")).left(300).toStdString() + ")");
            const Found row{list, first};
            const std::string rowKey = listKey + " first row";
            add(rowKey, "row", row);
            QAccessibleInterface* item = drawnPart(row);
            for (int part = 0; item && part < item->childCount(); ++part) {
                const Found drawn{list, first, part};
                QAccessibleInterface* control = drawnPart(drawn);
                if (!control || control->state().disabled || control->state().invisible)
                    continue;
                add(rowKey + " > \"" + drawnName(drawn).toStdString() + "\"", "drawn", drawn);
            }
        }
        return keyed;
    }
    // Why a control acting on a thing is gone: the thing went (a press before it removed it).
    std::string thingGone(const std::string& key) const {
        const size_t open = key.rfind(" ["), close = key.rfind(']');
        if (open == std::string::npos || close == std::string::npos || close < open || !root())
            return {};
        const QString thing = QString::fromStdString(key.substr(open + 2, close - open - 2));
        for (QWidget* w : root()->findChildren<QWidget*>())
            if (w->property("nolvarThing").toString() == thing)
                return {};
        return " (" + thing.toStdString() + ", which it acts on, was taken away by a press before it)";
    }
    static std::string classOf(const std::string& key) { return key.substr(0, key.find(' ')); }
    // The control with this key; else, when its name changed (a switch that shows the space in use), the one
    // of its kind in its place among them.
    Found control(const std::string& key) const {
        const auto now = controls(root());
        for (const auto& [k, w] : now)
            if (k == key)
                return w;
        const auto at = m_ordinals.find(key);
        if (at == m_ordinals.end() || key.find(" first row") != std::string::npos)
            return {};
        int n = 0;
        for (const auto& [k, w] : now)
            if (classOf(k) == classOf(key) && n++ == at->second)
                return w;
        return {};
    }

    // ---- Getting back
    // --------------------------------------------------------------------------------------

    // Lets the replies on their way land, the slow changes too, and what they set off run.
    void settle() {
        const auto running = [] {
            for (QNetworkReply* reply : API::sharedSession().findChildren<QNetworkReply*>())
                if (reply->isRunning())
                    return true;
            return false;
        };
        QTest::qWait(150);
        spinUntil([&] { return !running() && service->faults().waiting() == 0; }, 15000);
        QTest::qWait(100);
        clock->advance(Toasts::actionLifetimeMs + 1);
    }

    // Brings the window back to `place` with no dialog over it, then presses `path` again to reach the
    // dialog swept; false when a step's control is gone.
    bool reach(const Place& place, const std::vector<Step>& path, bool fresh = false) {
        for (int i = 0; i < 10 && dialogs() > 0; ++i) {
            const int before = dialogs();
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
            if (!spinUntil([&] { return dialogs() < before; }, 1000))
                host()->dismissTop();
            spinUntil([&] { return dialogs() < before; }, 2000);
        }
        // A press that made a workspace went to it: the sweep comes back to its own as a user would, by the
        // sidebar's switch, for what it found there (the chats listed) to show again.
        if (!backToSpace())
            return false;
        // A place shown anew: what a press changed in it (a filter, a view) is gone.
        if (fresh) {
            const Place away = place == Place::tasks() ? Place::people() : Place::tasks();
            goLeavingEdits(away);
            if (HasFatalFailure())
                return false;
            spinUntil([&] { return shownScreen() && shownScreen()->isVisible(); }, 10000);
        }
        if (model().place() != place) {
            goLeavingEdits(place);
            if (HasFatalFailure())
                return false;
        }
        if (!spinUntil([&] { return shownScreen() && shownScreen()->isVisible(); }, 10000))
            return false;
        settle();
        for (const Step& step : path) {
            Found w;
            spinUntil([&] { return bool(w = control(step.key)); }, 5000);
            if (!w)
                return false;
            const int before = dialogs();
            {
                PopupCloser closer;
                closer.pick = step.item;
                pressOnce(w, step.keys);
                if (step.dialog && !spinUntil([&] { return dialogs() > before; }, 5000))
                    return false;
            }
            settle();
        }
        return true;
    }

    // The workspace the sweep began in, picked again from the sidebar's switch when a press went to another;
    // false when it cannot be.
    bool backToSpace() {
        if (m_space.isEmpty() || !model().me() || model().me()->workspace.id == m_space)
            return true;
        std::cout << "  [back] to the workspace " << m_spaceName.toStdString() << " from "
                  << model().me()->workspace.name.toStdString() << std::endl;
        {
            PopupCloser closer;
            closer.pick = m_spaceName;
            clickAt(rail()->workspaceSwitch());
            spinUntil([&] { return closer.picked; }, 5000);
        }
        const auto back = [&] { return model().me() && model().me()->workspace.id == m_space; };
        // Words left in a form ask first whether to leave them: they are left, as on any way to a place.
        spinUntil([&] { return back() || model().waitingPlace(); }, 10000);
        if (!back() && model().waitingPlace())
            for (auto* button : host() ? host()->findChildren<QAbstractButton*>() : QList<QAbstractButton*>())
                if (button->isVisible() && button->text() == QStringLiteral("Leave")) {
                    clickAt(button);
                    break;
                }
        return spinUntil(back, 10000);
    }

    // ---- Pressing
    // ------------------------------------------------------------------------------------------

    static void clickAt(QWidget* w) { clickAt(Found{w}); }
    // Where on the screen a found control has its middle, once in view.
    static std::optional<QPoint> pointAt(const Found& found) {
        if (!found)
            return std::nullopt;
        if (!found.drawn())
            return pointOver(found.widget, {}, 3000);
        if (auto* list = qobject_cast<ListView*>(found.widget.data()))
            list->scrollToRow(found.row);
        return pointOver(
            found.widget, [found] { return drawnRect(found); }, 3000);
    }
    static void clickAt(const Found& found) {
        const std::optional<QPoint> at = pointAt(found);
        if (!at || !found)
            return;
        QWidget* top = found.widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, top->mapFromGlobal(*at));
    }
    // Puts the keys on a row of a list: the list takes them, the row is its keyboard's.
    static bool keysOnRow(const Found& found) {
        auto* list = qobject_cast<ListView*>(found.widget.data());
        if (!list)
            return false;
        list->setFocus(Qt::TabFocusReason);
        spinUntil([&] { return !list || list->hasFocus(); }, 1000);
        if (!list)
            return false;
        list->setCurrentRow(found.row);
        return list->hasFocus() && list->currentRow() == found.row;
    }
    // One press: a click, or Return with the keys on it.
    static void pressOnce(const Found& found, bool keys) {
        if (!keys) {
            clickAt(found);
            return;
        }
        if (found.drawn() ? !keysOnRow(found) : !found)
            return;
        if (!found.drawn()) {
            found.widget->setFocus(Qt::TabFocusReason);
            spinUntil([&] { return !found || found.widget->hasFocus(); }, 1000);
        }
        if (found)
            QTest::keyClick(found.widget->window()->windowHandle(), Qt::Key_Return);
    }

    enum class How { clicks, doubleClick, keys };
    static const char* said(How how, bool field) {
        if (field)
            return "typed and pressed Return twice";
        switch (how) {
        case How::clicks:
            return "clicked twice 80 ms apart";
        case How::doubleClick:
            return "double-clicked";
        case How::keys:
            return "pressed Return twice on it";
        }
        return "";
    }

    // Types words fit for `field`: an address where one is asked for, words elsewhere.
    static void typeInto(QWidget* typed, int n) {
        const QPointer<QWidget> field(typed);
        QWindow* handle = field->window()->windowHandle();
        clickAt(field.data());
        spinUntil([&] { return field && field->hasFocus(); }, 2000);
        if (!field)
            return;
        // A one-line field is typed over; a text area gets words at its end.
        auto* line = qobject_cast<QLineEdit*>(field.data());
        const QString hint =
            (field->accessibleName() + (line ? line->placeholderText() : QString())).toLower();
        const QString words = hint.contains(QStringLiteral("mail"))
                                  ? QStringLiteral("sweep%1@example.com").arg(n)
                                  : QStringLiteral("Sweep %1").arg(n);
        QTest::keyClick(handle, line ? Qt::Key_A : Qt::Key_End, Qt::ControlModifier);
        if (!line && field)
            QTest::keyClick(handle, Qt::Key_Space);
        // The keys are handled as they go: the form may close under them, the field with it.
        if (!field)
            return;
        for (const QChar c : words)
            QTest::keyClick(handle, c.toLatin1());
    }

    void pressTwice(const Found& found, How how, int n) {
        // A press can build the page again: what it pressed may be gone by the next look.
        const QPointer<QWidget> w(found.widget);
        QWindow* handle = w->window()->windowHandle();
        if (found.drawn()) {
            const std::optional<QPoint> at = pointAt(found);
            if (!at || !w)
                return;
            const QPoint local = w->window()->mapFromGlobal(*at);
            // A control drawn in a row has no keys of its own: it is clicked.
            if (how == How::clicks || (how == How::keys && found.part >= 0)) {
                QTest::mouseClick(handle, Qt::LeftButton, {}, local);
                QTest::qWait(80);
                QTest::mouseClick(handle, Qt::LeftButton, {}, local);
            } else if (how == How::doubleClick) {
                QTest::mouseDClick(handle, Qt::LeftButton, {}, local);
            } else if (keysOnRow(found)) {
                QTest::keyClick(handle, Qt::Key_Return);
                QTest::qWait(80);
                QTest::keyClick(handle, Qt::Key_Return);
            }
            return;
        }
        QWidget* pressed = w;
        if (const QPointer<QLineEdit> field = qobject_cast<QLineEdit*>(pressed)) {
            typeInto(field, n);
            if (!field)
                return;
            QTest::keyClick(handle, Qt::Key_Return);
            QTest::qWait(80);
            QTest::keyClick(handle, Qt::Key_Return);
            return;
        }
        const std::optional<QPoint> at = pointOver(w, {}, 3000);
        if (!at || !w)
            return;
        const QPoint local = w->window()->mapFromGlobal(*at);
        switch (how) {
        case How::clicks:
            QTest::mouseClick(handle, Qt::LeftButton, {}, local);
            QTest::qWait(80);
            QTest::mouseClick(handle, Qt::LeftButton, {}, local);
            break;
        case How::doubleClick:
            QTest::mouseDClick(handle, Qt::LeftButton, {}, local);
            break;
        case How::keys:
            if (!w)
                return;
            w->setFocus(Qt::TabFocusReason);
            spinUntil([&] { return w && w->hasFocus(); }, 1000);
            QTest::keyClick(handle, Qt::Key_Return);
            QTest::qWait(80);
            QTest::keyClick(handle, Qt::Key_Return);
            break;
        }
    }

    // ---- The sweep
    // -----------------------------------------------------------------------------------------

    // Sweeps what shows at `place` after `path`: each control found pressed twice in turn, from a fresh
    // start each time the last press changed what shows.
    void sweep(const Place& place, const std::string& where, const std::vector<Step>& way,
               const std::set<std::string>& before = {}) {
        m_swept.insert(place.kind);
        std::vector<Step> path = way;
        if (!reach(place, path)) {
            // Controls a press showed in the place whose control went with it (a remove): they stay there.
            if (path.empty() || path.back().dialog || before.empty() || !reach(place, {})) {
                std::cout << "  [unreached] " << where << ": could not come back to it" << std::endl;
                return;
            }
            path.clear();
        }
        std::vector<std::string> keys;
        std::vector<std::string> rows;
        for (const auto& [key, w] : controls(root(), &rows))
            if (!before.count(key))
                keys.push_back(key);
        m_keys = std::set<std::string>(keys.begin(), keys.end());
        m_keys.insert(before.begin(), before.end());
        std::cout << "[place] " << where << ": " << keys.size() << " controls found" << std::endl;
        for (const std::string& list : rows)
            std::cout << "  [rows] " << where << " > " << list << std::endl;
        QPointer<QWidget> shown = root();
        for (const std::string& key : keys) {
            if (root() != shown || model().place() != place) {
                if (!reach(place, path)) {
                    std::cout << "  [unreached] " << where << " > " << key << ": could not come back"
                              << std::endl;
                    return;
                }
                shown = root();
            }
            Found w = control(key);
            if (!w) {
                if (!reach(place, path, true)) {
                    std::cout << "  [unreached] " << where << " > " << key << ": could not come back"
                              << std::endl;
                    return;
                }
                shown = root();
                w = control(key);
            }
            if (!w) {
                std::cout << "  [gone] " << where << " > " << key << ": no longer shown" << thingGone(key)
                          << std::endl;
                continue;
            }
            if (const auto why = leftAlone(w)) {
                std::cout << "  [left] " << where << " > " << key << ": " << *why << std::endl;
                continue;
            }
            // Pressed already here (a page built anew shows the same controls again).
            const std::string in = qobject_cast<DialogCard*>(root()) ? dialogTitle() : std::string();
            if (m_pressedAt.count(place.route().toStdString() + " " + in + " " + key))
                continue;
            // A button its form enables: the form's empty fields get words first.
            int filled = 0;
            if (!w.drawn() && !w.widget->isEnabled()) {
                filled = fillForm(w.widget, root());
                if (!w || !w.widget->isEnabled()) {
                    std::cout << "  [left] " << where << " > " << key << ": disabled"
                              << (filled ? ", and words typed in its form's fields do not enable it" : "")
                              << std::endl;
                    continue;
                }
            }
            m_pressedAt.insert(place.route().toStdString() + " " + in + " " + key);
            pressOne(place, where, path, key, w, filled);
            if (HasFatalFailure())
                return;
        }
    }

    void pressOne(const Place& place, const std::string& where, const std::vector<Step>& path,
                  const std::string& key, const Found& w, int filled = 0) {
        const bool field = qobject_cast<QLineEdit*>(w.widget.data()) != nullptr;
        const How how = How(m_pressed++ % 3);
        const int dialogsBefore = dialogs();
        const qsizetype pagesBefore = browser.opened.size();
        SentChanges sent;
        const int taken = service->faults().taken();
        auto closer = std::make_unique<PopupCloser>();
        // A dialog the first press opens and the second closes again shows for a moment only.
        int most = dialogsBefore;
        std::string flashed;
        // A change held at the service while no control is busy: no press holds it, so a press made
        // meanwhile would start it again.
        bool unheld = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (dialogs() > most) {
                most = dialogs();
                flashed = dialogTitle();
            }
            if (!unheld && service->faults().waiting() > 0) {
                const QWidgetList all = QApplication::allWidgets();
                unheld =
                    std::none_of(all.begin(), all.end(), [](QWidget* c) { return PressBusy::isBusy(c); });
            }
        });
        look.start(5);
        pressTwice(w, how, m_pressed);
        settle();
        look.stop();
        const int count = service->faults().taken() - taken;
        // What it closed; it closes nothing more, so that what the sweep opens next stays open.
        const QList<QStringList> menus = closer->menus;
        const QStringList modals = closer->modals;
        closer.reset();
        std::cout << "  [pressed] " << where << " > " << key << ": "
                  << (filled ? "its form filled (" + std::to_string(filled) + " fields), " : "")
                  << said(how, field && !w.drawn()) << ", " << count << (count == 1 ? " change" : " changes");
        if (!sent.seen.isEmpty())
            std::cout << " (" << sent.seen.join(QStringLiteral(", ")).toStdString() << ")";
        for (const QStringList& items : menus)
            std::cout << "; a menu: " << items.mid(0, 12).join(QStringLiteral(" | ")).toStdString()
                      << (items.size() > 12 ? " | and " + std::to_string(items.size() - 12) + " more" : "");
        for (const QString& modal : modals)
            std::cout << "; a window: " << modal.toStdString();
        if (browser.opened.size() > pagesBefore)
            std::cout << "; a page opened: " << browser.opened.last().path().toStdString();
        if (model().place() != place)
            std::cout << "; went to " << model().place().route().toStdString();
        const bool opened = dialogs() > dialogsBefore;
        const std::string title = opened ? dialogTitle() : std::string();
        if (opened)
            std::cout << "; opened \"" << title << "\"";
        // Opened by the first press, closed by the second: swept as one press opens it.
        const bool reopens = !opened && most > dialogsBefore && model().place() == place;
        if (reopens)
            std::cout << "; opened \"" << flashed << "\" and closed it again";
        // Controls the press brought into the place (a form it opened in the page).
        std::vector<std::string> brought;
        const bool stayed = !opened && model().place() == place;
        if (stayed) {
            // A control named anew (a switch showing another space) is not one more.
            std::map<std::string, int> had, has;
            for (const std::string& k : m_keys)
                ++had[classOf(k)];
            const auto now = controls(root());
            for (const auto& [k, c] : now)
                ++has[classOf(k)];
            for (const auto& [k, c] : now)
                if (!m_keys.count(k) && has[classOf(k)] > had[classOf(k)])
                    brought.push_back(k);
        }
        if (!brought.empty())
            std::cout << "; showed " << brought.size() << " more controls";
        if (unheld)
            std::cout << "; a change ran with no control busy";
        std::cout << std::endl;
        // A place it went to that no sweep has been to yet is swept after this group's places.
        if (model().place() != place && !m_swept.count(model().place().kind) &&
            model().place().kind != Place::Kind::settings) {
            m_swept.insert(model().place().kind);
            m_reached.emplace_back(model().place(), where + " > " + key);
        }

        // The same change twice: one method and path sent more than once, or more changes at the service than
        // the app sent apart.
        const QSet<QString> distinct(sent.seen.begin(), sent.seen.end());
        EXPECT_LE(count, std::max(1, int(distinct.size())))
            << where << " > " << key << ": " << said(how, field) << " made " << count
            << " changes: " << sent.seen.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(int(distinct.size()), int(sent.seen.size()))
            << where << " > " << key << ": " << said(how, field)
            << " sent the same change twice: " << sent.seen.join(QStringLiteral(", ")).toStdString();

        // What the press opened is swept in turn, one level deep.
        if (path.empty() && opened) {
            std::vector<Step> deeper = path;
            deeper.push_back(Step{key, {}});
            sweep(place, where + " > " + title, deeper);
        } else if (path.empty() && reopens) {
            sweep(place, where + " > " + flashed, {Step{key, {}}});
        } else if (path.empty() && w.drawn() && w.part < 0 && model().place() == place) {
            // A row opens what it opens by Return on it.
            opensByKeys(place, where, key);
        }
        if (path.empty() && !brought.empty()) {
            const std::set<std::string> known = m_keys;
            sweep(place, where + " > " + key, {Step{key, {}, false}}, known);
            m_keys = known;
        }
        if (path.empty() && !menus.isEmpty()) {
            m_choices = 0;
            for (const QString& item : menus.first())
                pickItem(place, where, key, item);
            if (m_choices > 0)
                std::cout << "  [left] " << where << " > " << key << ": " << m_choices
                          << " choices of its menu, each a state to pick" << std::endl;
        }
    }

    // Presses the row `key` once by Return, and sweeps the dialog that opens.
    void opensByKeys(const Place& place, const std::string& where, const std::string& key) {
        if (!reach(place, {}))
            return;
        const Found w = control(key);
        if (!w)
            return;
        const int dialogsBefore = dialogs();
        SentChanges sent;
        const int taken = service->faults().taken();
        {
            PopupCloser closer;
            pressOnce(w, true);
            settle();
        }
        const int count = service->faults().taken() - taken;
        const bool opened = dialogs() > dialogsBefore;
        std::cout << "  [pressed] " << where << " > " << key << ": Return once, " << count
                  << (count == 1 ? " change" : " changes");
        if (!sent.seen.isEmpty())
            std::cout << " (" << sent.seen.join(QStringLiteral(", ")).toStdString() << ")";
        const std::string title = opened ? dialogTitle() : std::string();
        if (opened)
            std::cout << "; opened \"" << title << "\"";
        if (model().place() != place)
            std::cout << "; went to " << model().place().route().toStdString();
        std::cout << std::endl;
        EXPECT_LE(count, 1) << where << " > " << key << ": Return once made " << count << " changes";
        if (opened)
            sweep(place, where + " > " + title, {Step{key, {}, true, true}});
    }

    // Picks one item of the menu the control `key` opens, once, and sweeps the dialog it opens.
    void pickItem(const Place& place, const std::string& where, const std::string& key, const QString& item) {
        const std::string named = where + " > " + key + " > " + item.toStdString();
        if (item.startsWith(QStringLiteral("(a choice) "))) {
            m_choices += 1;
            return;
        }
        if (wayOut(item)) {
            std::cout << "  [left] " << named << ": a way out of the session or the workspace" << std::endl;
            return;
        }
        if (!reach(place, {})) {
            std::cout << "  [unreached] " << named << std::endl;
            return;
        }
        const Found w = control(key);
        if (!w) {
            std::cout << "  [gone] " << named << std::endl;
            return;
        }
        const int dialogsBefore = dialogs();
        SentChanges sent;
        const int taken = service->faults().taken();
        auto closer = std::make_unique<PopupCloser>();
        closer->pick = item;
        clickAt(w);
        settle();
        const bool picked = closer->picked;
        closer.reset();
        const int count = service->faults().taken() - taken;
        const bool opened = dialogs() > dialogsBefore;
        const std::string title = opened ? dialogTitle() : std::string();
        std::cout << "  [picked] " << named << ": " << (picked ? "" : "not offered, ") << count
                  << (count == 1 ? " change" : " changes");
        if (!sent.seen.isEmpty())
            std::cout << " (" << sent.seen.join(QStringLiteral(", ")).toStdString() << ")";
        if (model().place() != place)
            std::cout << "; went to " << model().place().route().toStdString();
        if (opened)
            std::cout << "; opened \"" << title << "\"";
        std::cout << std::endl;
        if (opened)
            sweep(place, where + " > " + title, {Step{key, item}});
    }

    // ---- The places
    // ----------------------------------------------------------------------------------------

    // The places of this group: each with how to come to it and its name.
    std::vector<std::pair<Place, std::string>> places() {
        std::vector<std::pair<Place, std::string>> all;
        if (GetParam().where == Where::sidebar) {
            // The sidebar itself is swept from the first place.
            // A row that opens a dialog in place of a place is pressed with the sidebar's controls.
            for (RailRow* row : rail()->navigationRows()) {
                const Place before = model().place();
                const int dialogsBefore = dialogs();
                click(row);
                if (spinUntil([&] { return dialogs() > dialogsBefore; }, 1000)) {
                    reach(model().place(), {});
                    continue;
                }
                if (!spinUntil([&] { return row->isActive(); }, 3000) && model().place() == before)
                    continue;
                // The settings are the other group's.
                if (model().place().kind == Place::Kind::settings) {
                    m_placeRows.insert(row->label());
                    continue;
                }
                const bool known = std::any_of(all.begin(), all.end(), [&](const auto& found) {
                    return found.first == model().place();
                });
                if (!known) {
                    all.emplace_back(model().place(), "sidebar " + row->label().toStdString());
                    m_placeRows.insert(row->label());
                }
            }
        } else {
            model().setPlace(Place::settings(QStringLiteral("account")));
            spinUntil([&] { return shownScreen<SettingsScreen>() != nullptr; }, 10000);
            // A tab's press builds the strip anew: each is found again by its label.
            QStringList labels;
            for (TabLink* link : shownScreen()->findChildren<TabLink*>())
                if (link->isVisible())
                    labels.append(link->text());
            const auto linkOf = [&](const QString& label) -> TabLink* {
                for (TabLink* link : shownScreen()->findChildren<TabLink*>())
                    if (link->isVisible() && link->text() == label)
                        return link;
                return nullptr;
            };
            for (const QString& label : labels) {
                TabLink* link = nullptr;
                if (!spinUntil([&] { return (link = linkOf(label)) != nullptr; }, 5000))
                    continue;
                click(link);
                if (spinUntil([&] { return (link = linkOf(label)) && link->isOn(); }, 5000))
                    all.emplace_back(model().place(), "settings " + label.toStdString());
            }
        }
        std::vector<std::pair<Place, std::string>> mine;
        for (size_t i = 0; i < all.size(); ++i)
            if (int(i) % GetParam().of == GetParam().shard)
                mine.push_back(all[i]);
        return mine;
    }

    void run() {
        const auto mine = places();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(model().me());
        m_space = model().me()->workspace.id;
        m_spaceName = model().me()->workspace.name;
        ASSERT_FALSE(mine.empty()) << "no place found";
        for (const auto& [place, name] : mine)
            std::cout << "[found] " << name << " at " << place.route().toStdString() << std::endl;
        // The sidebar's own controls, from the first group's first place.
        if (GetParam().where == Where::sidebar && GetParam().shard == 0) {
            m_onRail = true;
            sweep(mine.front().first, "sidebar", {});
            m_onRail = false;
            ASSERT_FALSE(HasFatalFailure());
        }
        for (const auto& [place, name] : mine) {
            sweep(place, name, {});
            ASSERT_FALSE(HasFatalFailure());
        }
        // The places a press went to, each once.
        for (size_t i = 0; i < m_reached.size(); ++i) {
            const auto [place, name] = m_reached[i];
            std::cout << "[reached] " << name << " at " << place.route().toStdString() << std::endl;
            sweep(place, name, {});
            ASSERT_FALSE(HasFatalFailure());
        }
    }

    // How slowly the service answers a change.
    static constexpr int slowMs = 700;
    int m_pressed = 0;
    bool m_onRail = false;
    QString m_space;
    QString m_spaceName;
    // The sidebar's rows that go to a place of their own.
    QSet<QString> m_placeRows;
    // The kinds of place swept or to be swept, the places presses went to, and the keys of the controls
    // that showed at the place being swept.
    std::set<Place::Kind> m_swept;
    std::vector<std::pair<Place, std::string>> m_reached;
    std::set<std::string> m_keys;
    // Each key's place among the controls of its kind as first found.
    mutable std::map<std::string, int> m_ordinals;
    // The controls pressed so far, by their place.
    std::set<std::string> m_pressedAt;
    int m_choices = 0;
};

inline std::string groupName(const ::testing::TestParamInfo<Group>& info) {
    std::string name;
    for (const char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

} // namespace nolvar::test::presstwice
