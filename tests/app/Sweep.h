#pragma once

// The sweep of the user's changes against nolvar-service told to say no: each case is one change a person
// makes in one place of the real main window, and runs four times over one app.
//
//   1. Refused: the service answers the change's request with an error. A toast says what failed, the
//      screen shows what the service holds (not what the person picked), and what they typed is still
//      there. The output lists each refused change and what the screen showed after.
//   2. Tried again: it goes through, once: the screen shows it and a new record exists once.
//   3. Late: the reply is held until the person has left the place; the change still lands, and nothing
//      of it shows on the screen they went to.
//   4. Late at sign-out: the reply is held while the person signs out; the sign-out waits for the change,
//      and so does Quit pressed meanwhile; it lands, the app quits, and the sign-out ends. A read that
//      belongs to its place (an export) ends with the session instead.
//
// A case fills in what differs: how to reach the place, how to make the change (given its try, 0 to 3, so
// each try can pick a new value or a new row), what the screen shows of it and what the service holds of
// it, in the same words.

#include "design/BrandText.h"
#include "design/DialogCard.h"
#include "design/Row.h"
#include "design/TokenLabel.h"
#include "service/Faults.h"
#include "shell/AccountRow.h"
#include "shell/TrayMenu.h"
#include "support/MainWindowFixture.h"
#include "support/QuitCatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <iostream>

namespace nolvar::test {

class Sweep;

struct SweepCase {
    std::string name;
    // The request the service refuses or holds: method and path pattern (":name" takes one segment).
    std::string method;
    std::string path;
    // Sets the service up for try 0, 2 or 3 before the place opens (a row put back, a link undone).
    std::function<void(Sweep&, int attempt)> prepare;
    // Goes to the place and waits until it shows what the change needs.
    std::function<void(Sweep&)> open;
    // Makes the change for try 0 to 3 (refused, again, late, late at sign-out).
    std::function<void(Sweep&, int attempt)> change;
    // What the screen shows of what the change touches, and what the service holds of it; equal when the
    // screen is true. `shown` is asked only while the place is open.
    std::function<QString(Sweep&)> shown;
    std::function<QString(Sweep&)> held;
    // For a change of typed text: the text still in its field after the refusal, and what was typed.
    std::function<QString(Sweep&)> typed;
    QString typedText;
    // Where the person reads what failed, when not in a toast (a receipt on the page).
    std::function<bool(Sweep&)> told;
    // For a change that makes a record: how many records there are of what try 1 made.
    std::function<int(Sweep&)> records;
    // A read that belongs to its place (an export): leaving the place cancels it, and it shows nothing
    // after.
    bool goesWithPlace = false;
    // The sidebar place the person goes to while the reply is late.
    QString away = QStringLiteral("Tasks");
    // A known fault mended on another branch: the case is skipped with this reason until then, or only its
    // late tries, or only its sign-out try.
    std::string knownFault;
    std::string knownFaultLate;
    std::string knownFaultAtSignOut;
};

inline std::ostream& operator<<(std::ostream& out, const SweepCase& c) {
    return out << c.name;
}

// The name of a case as GoogleTest shows it: its words, joined.
inline std::string sweepCaseName(const ::testing::TestParamInfo<SweepCase>& info) {
    std::string name;
    bool upper = true;
    for (const char c : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// The press a step made last (a button let go, Return, Enter or Space), to make it again as an impatient
// person does: through the window, on the same control, if it is still there to be pressed.
class LastPress : public QObject {
public:
    LastPress() { qApp->installEventFilter(this); }

    void forget() { m_control = nullptr; }
    // Presses again what was pressed last; false when nothing was, or it is gone from the screen.
    bool again() {
        QWidget* control = m_control;
        if (!control || !control->isVisible() || !control->window()->windowHandle())
            return false;
        QWindow* window = control->window()->windowHandle();
        if (m_key != Qt::Key_unknown)
            QTest::keyClick(window, m_key);
        else
            QTest::mouseClick(window, Qt::LeftButton, {}, control->mapTo(control->window(), m_at));
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() && !m_inMouse) {
            auto* widget = static_cast<QWidget*>(watched);
            m_control = widget;
            m_at = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_key = Qt::Key_unknown;
            // Qt passes the same release up to the parents: the first receiver was pressed.
            m_inMouse = true;
            QMetaObject::invokeMethod(
                this, [this] { m_inMouse = false; }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                m_control = QApplication::focusWidget();
                m_key = Qt::Key(key);
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_control;
    QPoint m_at;
    Qt::Key m_key = Qt::Key_unknown;
    bool m_inMouse = false;
};

class Sweep : public ServiceWindowFixture, public ::testing::WithParamInterface<SweepCase> {
public:
    // The cases' steps use the fixture as a person's hands and eyes.
    using MainWindowFixture::app;
    using MainWindowFixture::browser;
    using MainWindowFixture::clickToastAction;
    using MainWindowFixture::clock;
    using MainWindowFixture::hasToast;
    using MainWindowFixture::mainView;
    using MainWindowFixture::model;
    using MainWindowFixture::openFromSidebar;
    using MainWindowFixture::rail;
    using MainWindowFixture::shownScreen;
    using MainWindowFixture::sidebarRow;
    using MainWindowFixture::store;
    using MainWindowFixture::toastTexts;
    using MainWindowFixture::waitForNoDialog;
    using MainWindowFixture::window;
    using ServiceWindowFixture::dir;
    using ServiceWindowFixture::query;
    using ServiceWindowFixture::service;

    // What Quit says while it waits for the changes under way.
    static inline const QString quitSaying = QStringLiteral("Saving your changes before Nolvar quits…");
    // The refusal's text, as a person reads it in the toast.
    static inline const QString refusal = QStringLiteral("The service could not take this change just now.");

    service::Faults& faults() { return service->faults(); }

    void refuseNext(const SweepCase& c) {
        faults().add(
            service::Fault{c.method, c.path, service::Fault::Kind::refuse, 422, refusal.toStdString(), 0, 1});
    }
    void holdNext(const SweepCase& c) {
        faults().add(service::Fault{c.method, c.path, service::Fault::Kind::late, 500, {}, -1, 1});
    }

    bool hasDangerToast(const QString& text) const {
        for (const auto& toast : model().toasts().items())
            // A toast names what failed before it says why: the reason alone leaves the person guessing
            // which of their changes it was.
            if (toast.danger && toast.text.size() > text.size() + 1 &&
                toast.text.endsWith(QLatin1Char(' ') + text))
                return true;
        return false;
    }
    bool anyDangerToast() const {
        for (const auto& toast : model().toasts().items())
            if (toast.danger)
                return true;
        return false;
    }
    bool anyDialog() const {
        DialogHost* host = DialogHost::of(window->root());
        return host && !host->entries().isEmpty();
    }
    // The dialogs on screen, for failure messages.
    std::string dialogNames() const {
        std::string names;
        if (DialogHost* host = DialogHost::of(window->root()))
            for (const DialogEntry& entry : host->entries())
                if (auto* card = qobject_cast<DialogCard*>(entry.content.data()))
                    names += "\"" + card->titleLabel()->text().toStdString() + "\" ";
        return names;
    }

    // The newest shown widget whose accessible name is `name` (a dialog over a page comes later than the
    // page), once one shows; null when none does.
    template <typename T = QAbstractButton> T* named(const QString& name, int limitMs = 5000) const {
        T* found = nullptr;
        spinUntil(
            [&] {
                found = nullptr;
                for (T* w : window->findChildren<T*>())
                    if (w->isVisible() && w->accessibleName() == name)
                        found = w;
                return found != nullptr;
            },
            limitMs);
        return found;
    }
    // Clicks the visible control named `name`. A reload that rebuilds the page replaces its controls, even
    // after one was found: a replaced one is looked up again.
    template <typename T = QAbstractButton> void clickNamed(const QString& name) const {
        clickFound([&]() -> QWidget* { return named<T>(name); }, "control named " + name.toStdString());
    }
    // The titles of the rows shown under `root`, top to bottom.
    static QString rowTitles(QWidget* root) {
        QList<Row*> rows;
        for (Row* row : root->findChildren<Row*>())
            if (row->isVisible())
                rows.append(row);
        std::sort(rows.begin(), rows.end(), [root](Row* a, Row* b) {
            return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
        });
        QStringList titles;
        for (Row* row : rows)
            titles.append(row->titleLabel()->text());
        return titles.join(QStringLiteral(", "));
    }
    // The first column of every row of `sql`, joined as rowTitles joins them.
    QString column(const std::string& sql, const std::vector<service::Database::Value>& params = {}) {
        QStringList values;
        for (const auto& row :
             service->database().query(sql, params).value_or(std::vector<service::Database::Row>{}))
            values.append(QString::fromStdString(service::Database::text(row[0])));
        return values.join(QStringLiteral(", "));
    }
    static QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

    // Goes to another place from the sidebar and waits until the screen left is gone, with its models and
    // their reads, as the app's event loop deletes it.
    void leaveFor(const QString& place) {
        if (sidebarRow(place) && sidebarRow(place)->isActive())
            return;
        const QPointer<QWidget> left = shownScreen();
        openFromSidebar(place);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !left;
        })) << "the screen left is still there";
    }

    // Lets every toast run out, those that a late step presents meanwhile too.
    void clearToasts() {
        ToastHost* host = window->findChild<ToastHost*>();
        ASSERT_TRUE(spinUntil(
            [&] {
                clock->advance(Toasts::actionLifetimeMs + 1);
                return !host || host->rows().isEmpty();
            },
            5000))
            << toastTexts().toStdString();
    }

    // Closes the dialogs on screen one by one, as Escape does: a person cannot reach the sidebar through
    // them.
    void closeDialogs() {
        DialogHost* host = DialogHost::of(window->root());
        while (host && !host->entries().isEmpty()) {
            const int before = int(host->entries().size());
            host->dismissTop();
            ASSERT_TRUE(spinUntil([&] { return int(host->entries().size()) < before; }));
        }
    }

    void signOut() {
        click(rail()->accountRow());
        pick("Sign out");
    }

    // A case that waits for a mend made elsewhere is skipped before the app starts.
    void SetUp() override {
        if (!GetParam().knownFault.empty())
            GTEST_SKIP() << GetParam().knownFault;
        ServiceWindowFixture::SetUp();
        if (!HasFatalFailure())
            arrange();
    }
    // The service's rows and the app's start of one group of places.
    virtual void arrange() = 0;

    // The four tries of one case.
    void run(const SweepCase& c) {
        const auto changeOf = [&](int attempt) {
            c.change(*this, attempt);
            return !::testing::Test::HasFatalFailure();
        };

        // Each try but the second comes to the place afresh, as the person does after a while away.
        const auto openFor = [&](int attempt) {
            if (attempt > 0) {
                leaveFor(c.away);
                if (HasFatalFailure())
                    return false;
            }
            if (c.prepare)
                c.prepare(*this, attempt);
            c.open(*this);
            return !HasFatalFailure();
        };

        // 1. Refused.
        ASSERT_TRUE(openFor(0));
        const QString before = c.held(*this);
        const int taken = faults().taken();
        refuseNext(c);
        ASSERT_TRUE(changeOf(0));
        ASSERT_TRUE(spinUntil([&] { return faults().taken() > taken; }, 10000))
            << c.method << " " << c.path << " was never sent";
        if (c.told) {
            ASSERT_TRUE(spinUntil([&] { return c.told(*this); }, 10000)) << "nothing says what failed";
        } else {
            ASSERT_TRUE(spinUntil([&] { return hasDangerToast(refusal); }, 10000))
                << "no toast says what failed; toasts: " << toastTexts().toStdString();
        }
        const bool true_ = spinUntil([&] { return c.shown(*this) == c.held(*this); }, 10000);
        const QString shownAfter = c.shown(*this);
        std::cout << "[refused] " << c.name << " (" << c.method << " " << c.path << "): the screen shows \""
                  << shownAfter.toStdString() << "\"";
        if (c.typed)
            std::cout << ", the typed text \"" << c.typed(*this).toStdString() << "\"";
        std::cout << std::endl;
        EXPECT_TRUE(true_) << "the screen shows \"" << shownAfter.toStdString() << "\", the service holds \""
                           << c.held(*this).toStdString() << "\"";
        EXPECT_EQ(c.held(*this).toStdString(), before.toStdString())
            << "the refused change changed the service";
        if (c.typed) {
            EXPECT_EQ(c.typed(*this).toStdString(), c.typedText.toStdString()) << "the typed text is gone";
        }
        clearToasts();

        // 2. Again, the service slow and the last press made twice, 80 ms apart, as an impatient person
        // does: it goes through, once.
        const int takenAgain = faults().taken();
        faults().add(service::Fault{c.method, c.path, service::Fault::Kind::late, 500, {}, 700, 2});
        LastPress last;
        ASSERT_TRUE(changeOf(1));
        QTest::qWait(80);
        const bool pressedTwice = last.again();
        std::cout << "[twice] " << c.name << " (" << c.method << " " << c.path
                  << "): " << (pressedTwice ? "pressed again" : "nothing left to press again") << std::endl;
        ASSERT_TRUE(spinUntil([&] { return faults().taken() > takenAgain; }, 10000))
            << c.method << " " << c.path << " was never sent";
        ASSERT_TRUE(spinUntil([&] { return c.held(*this) != before; }, 10000))
            << "the second try changed nothing: " << c.held(*this).toStdString();
        EXPECT_TRUE(spinUntil([&] { return c.shown(*this) == c.held(*this); }, 10000))
            << "the screen shows \"" << c.shown(*this).toStdString() << "\", the service holds \""
            << c.held(*this).toStdString() << "\"";
        if (c.records) {
            EXPECT_EQ(c.records(*this), 1) << "the second try made more than one record";
        }
        // A second request would have come while the first was held.
        settle();
        EXPECT_EQ(faults().taken() - takenAgain, 1)
            << "pressed twice" << (pressedTwice ? "" : " (the second press found nothing to press)") << ", "
            << c.method << " " << c.path << " was sent " << faults().taken() - takenAgain << " times";
        faults().clear();
        EXPECT_FALSE(anyDangerToast()) << toastTexts().toStdString();
        clearToasts();

        // 3. Late, and the person leaves the place before the reply.
        if (!c.knownFaultLate.empty())
            GTEST_SKIP() << "late: " << c.knownFaultLate;
        ASSERT_TRUE(openFor(2));
        const QString beforeLate = c.held(*this);
        holdNext(c);
        ASSERT_TRUE(changeOf(2));
        ASSERT_TRUE(spinUntil([&] { return faults().held() == 1; }, 10000))
            << "the late change was never sent";
        closeDialogs();
        ASSERT_FALSE(HasFatalFailure());
        leaveFor(c.away);
        ASSERT_FALSE(HasFatalFailure());
        QWidget* awayScreen = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (awayScreen = shownScreen()) && sidebarRow(c.away)->isActive(); }));
        const Place awayPlace = model().place();
        if (c.goesWithPlace) {
            EXPECT_TRUE(spinUntil([&] { return faults().abandoned() > 0; }, 10000))
                << "the read went on after its place was left";
            faults().release();
            settle();
            EXPECT_EQ(c.held(*this).toStdString(), beforeLate.toStdString());
        } else {
            faults().release();
            EXPECT_TRUE(spinUntil([&] { return c.held(*this) != beforeLate; }, 10000))
                << "the change was lost when the place was left; abandoned: " << faults().abandoned();
            EXPECT_EQ(faults().abandoned(), 0);
        }
        settle();
        EXPECT_EQ(model().place(), awayPlace) << "the late reply moved the window";
        EXPECT_EQ(shownScreen(), awayScreen);
        EXPECT_FALSE(anyDialog()) << "a dialog of the left place came up: " << dialogNames();
        EXPECT_FALSE(anyDangerToast()) << toastTexts().toStdString();
        clearToasts();

        // 4. Late, and the person signs out before the reply: the sign-out waits for it, it lands, and the
        // session ends after it. A read that belongs to its place goes with the session instead.
        if (!c.knownFaultAtSignOut.empty())
            GTEST_SKIP() << "at sign-out: " << c.knownFaultAtSignOut;
        ASSERT_TRUE(openFor(3));
        const QString beforeOut = c.held(*this);
        const int abandoned = faults().abandoned();
        holdNext(c);
        ASSERT_TRUE(changeOf(3));
        ASSERT_TRUE(spinUntil([&] { return faults().held() == 1; }, 10000))
            << "the late change was never sent";
        closeDialogs();
        ASSERT_FALSE(HasFatalFailure());
        signOut();
        ASSERT_FALSE(HasFatalFailure());
        const auto signedOut = [&] { return model().phase() == AppModel::Phase::signedOut; };
        if (c.goesWithPlace) {
            ASSERT_TRUE(spinUntil(signedOut, 10000)) << "the sign-out waited for a read";
            EXPECT_TRUE(spinUntil([&] { return faults().abandoned() > abandoned; }, 10000))
                << "the read went on after the session ended";
            faults().release();
            settle();
            EXPECT_EQ(c.held(*this).toStdString(), beforeOut.toStdString());
        } else {
            // Released only while the sign-out waits for it: one that does not wait ends it unsaid.
            ASSERT_TRUE(spinUntil([&] { return model().waitsForChanges() || signedOut(); }, 10000));
            EXPECT_TRUE(model().waitsForChanges()) << "the sign-out did not wait for the change under way";
            // Quit (the tray's, wherever the keys are) meanwhile waits for it too, and says so: the app ends
            // once the change has landed.
            QuitCatcher catcher;
            QString atQuit = beforeOut;
            catcher.atQuit = [&] { atQuit = c.held(*this); };
            inEventLoop([&] {
                QMenu* tray = app->tray().menu();
                tray->popup(QPoint(200, 200));
                pick(tray, QStringLiteral("Quit Nolvar"));
                EXPECT_TRUE(spinUntil([&] { return catcher.quits > 0 || hasToast(quitSaying); }, 10000))
                    << "Quit did nothing";
                EXPECT_EQ(catcher.quits, 0) << "Quit did not wait for the change under way";
                faults().release();
                spinUntil([&] { return catcher.quits > 0; }, 10000);
            });
            EXPECT_EQ(catcher.quits, 1) << "the app did not quit";
            EXPECT_NE(atQuit.toStdString(), beforeOut.toStdString())
                << "the app ended before the change landed";
            ASSERT_TRUE(spinUntil(signedOut, 10000));
            settle();
            EXPECT_EQ(faults().abandoned(), abandoned) << "the sign-out ended the change unsaid";
            EXPECT_NE(c.held(*this).toStdString(), beforeOut.toStdString()) << "the change never landed";
        }
        EXPECT_FALSE(model().waitsForChanges());
        EXPECT_FALSE(model().me().has_value());
        EXPECT_FALSE(anyDangerToast()) << toastTexts().toStdString();
    }

    // Lets the replies on their way land: waits until the app has every reply it waits for, then lets
    // what they set off run.
    void settle() {
        const auto waiting = [] {
            for (QNetworkReply* reply : API::sharedSession().findChildren<QNetworkReply*>())
                if (reply->isRunning())
                    return true;
            return false;
        };
        EXPECT_TRUE(spinUntil([&] { return !waiting(); }, 10000)) << "a reply never came";
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace nolvar::test
