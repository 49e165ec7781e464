#pragma once

#include "session/AppModel.h"
#include "session/CalendarPort.h"
#include "session/ProfileCache.h"
#include "session/SeancePort.h"
#include "session/WidgetFeedPort.h"
#include "support/BrowserPlayer.h"
#include "support/ServiceFixture.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace nolvar::test {

// A séance controller that records what the app state asks of it.
class FakeSeance final : public SeancePort {
public:
    State state() const override { return currentState; }
    bool hasUnsent() const override { return unsent; }
    void setAccount(const std::optional<QString>& account) override { accounts.append(account); }
    void setAccountUnknown() override { accounts.append(unknown); }
    void tellUser(QObject* context, std::function<void(const QString&)> tell) override {
        Q_UNUSED(context);
        told = std::move(tell);
    }
    QString participants() const override { return participantsText; }
    QString typedTitle() const override { return typed; }
    void setPlannedUid(const QString& uid) override { plannedUid = uid; }
    void setPlannedTitle(const QString& title) override { plannedTitle = title; }
    void setPlannedGuests(const QStringList& guests) override { plannedGuests = guests; }
    void setPlannedInvitees(const QList<CalendarPort::Invitee>& invitees) override {
        plannedInvitees = invitees;
    }
    void setParticipants(const QString& participants) override { participantsText = participants; }
    void setCaptureSystemAudio(bool capture) override { captures = capture; }
    QCoro::Task<> start(bool keepTitle) override {
        starts.append(keepTitle);
        co_return;
    }

    State currentState = State::idle;
    bool unsent = false;
    QString typed;
    QString participantsText;
    std::optional<QString> plannedUid;
    std::optional<QString> plannedTitle;
    std::optional<QStringList> plannedGuests;
    std::optional<QList<CalendarPort::Invitee>> plannedInvitees;
    std::optional<bool> captures;
    // keepTitle of each start.
    QList<bool> starts;
    // Each account the séance was told of; none for nobody signed in, `unknown` for one not known yet.
    QList<std::optional<QString>> accounts;
    static inline const QString unknown = QStringLiteral("(not known yet)");
    // How the séance tells the user something.
    std::function<void(const QString&)> told;
};

class FakeCalendar final : public CalendarPort {
public:
    QList<Item> upcoming() const override { return items; }
    QCoro::Task<> start() override {
        ++starts;
        calls.append("start");
        co_return;
    }
    void setAccountEmail(const QString& email) override { calls.append("email " + email); }
    QList<Item> items;
    int starts = 0;
    // "email <address>" and "start", in order.
    QStringList calls;
};

class FakeWidgetFeed final : public WidgetFeedPort {
public:
    void startWidgetFeed(AppModel* model) override {
        Q_UNUSED(model);
        ++starts;
    }
    void stopWidgetFeed() override { ++stops; }
    void publishGlanceChats(const QList<ChatSummary>& chats) override { published.append(chats); }
    int starts = 0;
    int stops = 0;
    QList<QList<ChatSummary>> published;
};

// A profile reply of the stand-in service.
inline std::string profileJSON(const std::string& analytics = "yes",
                               const std::string& name = "Ada Lovelace") {
    return R"({"account":{"id":"acc-1","email":"ada@example.com","name":")" + name + R"(","analytics":")" +
           analytics +
           R"("},"workspace":{"id":"w1","name":"Personal","kind":"personal"},)"
           R"("workspaces":[{"id":"w1","name":"Personal","kind":"personal"},{"id":"w2","name":"Team"}]})";
}

inline const std::string recentsJSON =
    R"({"chats":[{"id":"c1","title":"First","updated_at":"2026-03-01T09:00:00Z","snippet":"a"},)"
    R"({"id":"c2","title":"Second","snippet":"b"}]})";

// The app state over the stand-in service, with the ports replaced by recording fakes and the toasts on the
// manual clock. Nothing is cached and no token is stored when a test begins.
class SessionFixture : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        ProfileCache::remove();
        model = std::make_unique<AppModel>(clock);
        model->setPageOpener(browser.opener());
        model->setSeancePort(&seance);
        model->setCalendarPort(&calendar);
        model->setWidgetFeedPort(&feed);
    }
    void TearDown() override {
        model.reset();
        ProfileCache::remove();
        ServiceFixture::TearDown();
    }

    void signInStored() { store->items.insert(TokenStore::deviceTokenKey, "tok-1"); }
    bool tokenStored() const { return store->items.contains(TokenStore::deviceTokenKey); }

    // Runs start-up with a stored token and a profile from the service, ending signed in with the recents.
    void bootSignedIn() {
        signInStored();
        service.on("GET", "/api/me", standin::Reply::json(200, profileJSON()));
        service.on("GET", "/api/chats", standin::Reply::json(200, recentsJSON));
        ASSERT_TRUE(awaitVoid(model->boot()));
        ASSERT_EQ(model->phase(), AppModel::Phase::signedIn);
    }

    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& toast : model->toasts().items())
            texts << toast.text;
        return texts;
    }

    FakeSeance seance;
    FakeCalendar calendar;
    FakeWidgetFeed feed;
    BrowserPlayer browser;
    std::unique_ptr<AppModel> model;
};

} // namespace nolvar::test
