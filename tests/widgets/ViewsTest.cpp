// The four widgets' faces built from values: which rows, texts and links each size shows, where a tap lands,
// and a picture of every widget in every size, light and dark, from the sample glance
// (<build>/screenshots/widgets/).

#include "WidgetsTestKit.h"
#include "client/WidgetKind.h"
#include "client/WidgetLinks.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "widgets/WidgetText.h"
#include "widgets/WidgetViews.h"
#include "widgets/model/GlanceWording.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

using namespace nolvar;

namespace {

// Local time, unlike the timelines' UTC. The due days below are judged against this date, so
// 2026-03-09 is late and 2026-03-10 is today.
const QDateTime shownAt(QDate(2026, 3, 10), QTime(10, 0));

class ViewsTest : public ::testing::Test {
protected:
    // The expected texts are English, so the locale must not come from the machine. Both settings
    // act on the whole process and have to be in place before a face is built.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        registerFonts();
    }

    // Builds a face, shows it and lets pending events run, so that its layout is settled before a
    // test maps points or takes a picture. The fixture owns the face; the returned pointer stays
    // good until the test ends, also when more faces are made.
    WidgetFaceView* face(const QString& kind, WidgetFamily family, const WidgetEntry& entry) {
        faces.emplace_back(makeWidgetFace(kind, family, entry));
        WidgetFaceView* made = faces.back().get();
        made->show();
        QApplication::processEvents();
        return made;
    }
    // Gathers the texts at any depth below the widget, not just its direct children.
    static QStringList texts(const QWidget* widget) {
        QStringList list;
        for (const WidgetText* text : widget->findChildren<WidgetText*>())
            list.append(text->text());
        return list;
    }
    // Looks for the whole text, so "4" does not find "4 more", and returns the first match or
    // null.
    static const WidgetText* textNamed(const QWidget* widget, const QString& text) {
        for (const WidgetText* item : widget->findChildren<WidgetText*>()) {
            if (item->text() == text)
                return item;
        }
        return nullptr;
    }
    // Counts by object name, whatever the class. The names set in the views are therefore part of
    // what these tests rely on.
    static qsizetype count(const QWidget* widget, const char* name) {
        return widget->findChildren<QWidget*>(QString::fromLatin1(name)).size();
    }

    static GlanceEntryPoint glance(Glance value, bool signedIn = true) {
        return {shownAt, std::move(value), signedIn};
    }
    // Tasks t0, t1 and so on, with no due day, so they bring no due labels into a count.
    static QList<GlanceTask> someTasks(int n) {
        QList<GlanceTask> list;
        for (int i = 0; i < n; ++i)
            list.append(
                {QStringLiteral("t%1").arg(i), QStringLiteral("Task %1").arg(i), QString(), QString()});
        return list;
    }

    // The faces are built without a parent, so this list is what deletes them. Holding pointers
    // keeps each view in place when the vector grows.
    std::vector<std::unique_ptr<WidgetFaceView>> faces;
};

} // namespace

TEST_F(ViewsTest, TasksShowTwoThreeOrEightRowsAndTheRestInLarge) {
    const struct {
        WidgetFamily family;
        int tasks;
        qsizetype rows;
        // Whether the line for the remaining tasks shows: 12 - 8 leaves "4 more" in large, while
        // exactly 8 fit and need no line. Small and medium cut the list without one.
        bool more;
    } cases[] = {
        {WidgetFamily::small, 12, 2, false}, {WidgetFamily::medium, 12, 3, false},
        {WidgetFamily::large, 12, 8, true},  {WidgetFamily::large, 8, 8, false},
        {WidgetFamily::small, 1, 1, false},
    };
    for (const auto& c : cases) {
        WidgetFaceView* shown = face(tasks, c.family, glance(Glance{someTasks(c.tasks), {}, {}}));
        EXPECT_EQ(count(shown, "taskRow"), c.rows) << c.tasks;
        EXPECT_EQ(textNamed(shown, QStringLiteral("4 more")) != nullptr, c.more) << c.tasks;
        // The header counts all the tasks, not the rows: 12 even where two rows fit.
        EXPECT_TRUE(textNamed(shown, QString::number(c.tasks))) << "header count " << c.tasks;
        // A face keeps the link for a tap outside its pieces in this property, and for tasks it is
        // the same in each size tried here.
        EXPECT_EQ(shown->property(widgetLinkProperty).toString(), tasksLink());
    }
}

TEST_F(ViewsTest, TasksWordTheirDueDaysAndShowLateInTheDangerColour) {
    // One task due the day before, one on the day itself and one without a date, which makes two
    // due labels for three tasks.
    const QList<GlanceTask> list = {
        {"a", "Overdue", "2026-03-09", ""}, {"b", "Now", "2026-03-10", ""}, {"c", "No day", "", ""}};
    WidgetFaceView* medium = face(tasks, WidgetFamily::medium, glance(Glance{list, {}, {}}));
    const WidgetText* late = textNamed(medium, QStringLiteral("Late"));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->color(), Palette::danger);
    EXPECT_EQ(textNamed(medium, QStringLiteral("Today"))->color(), Palette::textMuted);
    EXPECT_EQ(count(medium, "due"), 2);
    // Small: titles on two lines, no due days, and only the ticks open the list.
    WidgetFaceView* small = face(tasks, WidgetFamily::small, glance(Glance{list, {}, {}}));
    EXPECT_EQ(count(small, "due"), 0);
    EXPECT_EQ(small->findChild<WidgetText*>(QStringLiteral("taskTitle"))->maxLines(), 2);
    // Small shows two of the three rows, so these are the face's own link and one for each tick.
    EXPECT_EQ(linksOf(small), QStringList({tasksLink(), tasksLink(), tasksLink()}));
    const QWidget* tick = small->findChild<QWidget*>(QStringLiteral("tick"));
    // findChild gives the first tick, and "Overdue" is that task's title, not a word for its
    // state.
    EXPECT_EQ(tick->accessibleName(), "Tick off Overdue");
}

TEST_F(ViewsTest, EmptyWidgetsSayWhetherTheUserIsSignedIn) {
    // With nothing to list, being signed out decides the message before the kind of widget does:
    // tasks and brain share the same sign-in text.
    const struct {
        QString kind;
        bool signedIn;
        const char* message;
    } cases[] = {
        {tasks, true, "Nothing to do"},
        {tasks, false, "Sign in to Nolvar"},
        {brain, true, "Nothing kept yet"},
        {brain, false, "Sign in to Nolvar"},
    };
    for (const auto& c : cases) {
        for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
            WidgetFaceView* shown = face(c.kind, family, glance(Glance{}, c.signedIn));
            EXPECT_TRUE(textNamed(shown, QString::fromLatin1(c.message))) << c.message;
            // An empty list has no count at all, rather than a 0 in the header.
            EXPECT_FALSE(shown->findChild<QWidget*>(QStringLiteral("count")));
        }
    }
    // With no entry to open, the small brain widget leads to the list. With entries it opens the
    // first one, as the next test shows.
    EXPECT_EQ(face(brain, WidgetFamily::small, glance(Glance{}))->property(widgetLinkProperty).toString(),
              brainLink());
    EXPECT_TRUE(textNamed(face(ask, WidgetFamily::medium, glance(Glance{})), QStringLiteral("No chats yet")));
}

TEST_F(ViewsTest, BrainShowsItsEntriesWithTheirSummaryState) {
    Glance sample = sampleGlance(shownAt);
    // A copy, so emptying its title and failing its summary leaves the sample's second entry
    // alone. The new id gives it a link of its own.
    GlanceEntry failed = sample.entries[1];
    failed.id = QStringLiteral("f");
    failed.title.clear();
    failed.state = QStringLiteral("failed");
    sample.entries.append(failed);
    // These copies change only their id. The sample has at least three entries, so with the three
    // added here there are at least six, more than large shows.
    sample.entries.append(sample.entries[2]);
    sample.entries.last().id = QStringLiteral("s4");
    sample.entries.append(sample.entries[2]);
    sample.entries.last().id = QStringLiteral("s5");

    WidgetFaceView* small = face(brain, WidgetFamily::small, glance(sample));
    // Small is given over to the first entry alone: its title, its summary's progress and its
    // link, with no rows.
    EXPECT_EQ(small->findChild<WidgetText*>(QStringLiteral("title"))->text(), "Acme pitch");
    EXPECT_TRUE(textNamed(small, QStringLiteral("Summarizing, 44%")));
    EXPECT_EQ(count(small, "entryRow"), 0);
    EXPECT_EQ(small->property(widgetLinkProperty).toString(), "tesquaar://entry?id=s1");

    WidgetFaceView* medium = face(brain, WidgetFamily::medium, glance(sample));
    EXPECT_EQ(count(medium, "entryRow"), 2);
    WidgetFaceView* large = face(brain, WidgetFamily::large, glance(sample));
    EXPECT_EQ(count(large, "entryRow"), 5);
    // The emptied title and the failed state of the copy each get words of their own instead of a
    // blank.
    EXPECT_TRUE(textNamed(large, QStringLiteral("Untitled")));
    EXPECT_TRUE(textNamed(large, QStringLiteral("No summary yet")));
    EXPECT_TRUE(textNamed(large, QStringLiteral("Yesterday")));
    // Two note tiles and three seance tiles make five, one for each row in large.
    EXPECT_EQ(count(large, "noteTile"), 2);
    EXPECT_EQ(count(large, "seanceTile"), 3);
    // An entry without a title or a summary can still be opened.
    EXPECT_TRUE(linksOf(large).contains("tesquaar://entry?id=f"));
}

TEST_F(ViewsTest, AskOffersANewChatTheMicrophoneAndRecentChats) {
    Glance five;
    for (int i = 0; i < 5; ++i)
        five.chats.append({QStringLiteral("c%1").arg(i), QStringLiteral("Chat %1").arg(i)});
    // Chat 1 is among the two that medium shows, so its row and link must survive an empty title.
    five.chats[1].title.clear();
    // The voice link differs from the plain ask link by its parameter alone, so the lists below
    // tell the microphone from the Ask button.
    const QString speak = widgetLink(QStringLiteral("ask"), {{QStringLiteral("voice"), QStringLiteral("1")}});

    WidgetFaceView* small = face(ask, WidgetFamily::small, glance(five));
    EXPECT_EQ(count(small, "chatRow"), 0);
    EXPECT_TRUE(textNamed(small, QStringLiteral("Ask Nolvar")));
    EXPECT_TRUE(textNamed(small, QStringLiteral("Ask")));
    // The order counts here: the face's own link, the Ask button, then the microphone.
    EXPECT_EQ(linksOf(small), QStringList({"tesquaar://ask", "tesquaar://ask", speak}));

    WidgetFaceView* medium = face(ask, WidgetFamily::medium, glance(five));
    // Two of the five chats, the first ones in stored order.
    EXPECT_EQ(count(medium, "chatRow"), 2);
    EXPECT_EQ(linksOf(medium), QStringList({"tesquaar://ask", "tesquaar://ask", speak,
                                            "tesquaar://chat?id=c0", "tesquaar://chat?id=c1"}));
    EXPECT_EQ(medium->findChild<QWidget*>(QStringLiteral("speak"))->accessibleName(), "Speak to Nolvar");
}

TEST_F(ViewsTest, ATapOpensThePieceUnderItOrTheWidgetsOwnLink) {
    Glance chats;
    chats.chats = {{"c0", "First"}, {"c1", "Second"}};
    WidgetFaceView* medium = face(ask, WidgetFamily::medium, glance(chats));
    const QList<QWidget*> rows = medium->findChildren<QWidget*>(QStringLiteral("chatRow"));
    ASSERT_EQ(rows.size(), 2);
    // linkAt takes a point in the face's coordinates, so the row's centre is mapped up to the
    // face. That needs the finished layout that face() waits for.
    const QPoint onSecond = rows[1]->mapTo(medium, rows[1]->rect().center());
    EXPECT_EQ(linkAt(medium, onSecond), "tesquaar://chat?id=c1");
    const QWidget* speak = medium->findChild<QWidget*>(QStringLiteral("speak"));
    EXPECT_EQ(linkAt(medium, speak->mapTo(medium, speak->rect().center())), "tesquaar://ask?voice=1");
    // Four pixels in from the bottom left corner there is no piece, so the tap falls through to
    // the widget's own link.
    EXPECT_EQ(linkAt(medium, QPoint(4, medium->height() - 4)), "tesquaar://ask");
}

TEST_F(ViewsTest, ComingUpWordsTheNextMeetingAndLinksToItsSeance) {
    const QDateTime ten = shownAt;
    // Starts 300 seconds after the entry's date, which is worded as "In 5 min". The ampersand in
    // the title has to be escaped in the links.
    const UpcomingMeeting sync{"m1", "uid-1", "Sync & plan", ten.addSecs(300), ten.addSecs(1800)};
    const UpcomingMeeting second{"m2", "", "Second", ten.addSecs(3600), ten.addSecs(4000)};
    const UpcomingMeeting third{"m3", "", "Third", ten.addSecs(5000), ten.addSecs(6000)};
    const UpcomingMeeting fourth{"m4", "", "Fourth", ten.addSecs(7000), ten.addSecs(8000)};

    WidgetFaceView* medium =
        face(comingUp, WidgetFamily::medium, ComingUpEntry{ten, {sync, second, third, fourth}, true});
    EXPECT_EQ(medium->findChild<WidgetText*>(QStringLiteral("time"))->text(), "In 5 min");
    // The first meeting is the headline and the next two are rows. The fourth is dropped without a
    // word.
    EXPECT_EQ(count(medium, "laterRow"), 2);
    EXPECT_TRUE(textNamed(medium, QStringLiteral("Third")));
    EXPECT_FALSE(textNamed(medium, QStringLiteral("Fourth")));
    // The face and its record button lead to the same meeting and differ only in whether recording
    // starts.
    EXPECT_EQ(medium->property(widgetLinkProperty).toString(), seanceLink(sync, false));
    EXPECT_EQ(medium->findChild<QWidget*>(QStringLiteral("record"))->property(widgetLinkProperty).toString(),
              seanceLink(sync, true));

    // Not watching, yet the meeting shows: the flag matters only once there are no meetings.
    WidgetFaceView* one = face(comingUp, WidgetFamily::medium, ComingUpEntry{ten, {sync}, false});
    EXPECT_TRUE(textNamed(one, QStringLiteral("Nothing else today")));
    EXPECT_EQ(one->property(widgetLinkProperty).toString(), seanceLink(sync, false));

    // The two empty states differ in what helps next: with a calendar chosen the face opens a
    // seance, without one it opens the settings where calendars are picked.
    const struct {
        bool watching;
        const char* empty;
        QString link;
    } cases[] = {{true, "No meetings", "tesquaar://seance"},
                 {false, "No calendar chosen", "tesquaar://settings?tab=device"}};
    for (const auto& c : cases) {
        WidgetFaceView* none = face(comingUp, WidgetFamily::medium, ComingUpEntry{ten, {}, c.watching});
        EXPECT_EQ(none->findChild<WidgetText*>(QStringLiteral("empty"))->text(), c.empty);
        EXPECT_EQ(none->property(widgetLinkProperty).toString(), c.link);
        // The record button works without a meeting and gives the same link in both empty states.
        EXPECT_EQ(
            none->findChild<QWidget*>(QStringLiteral("record"))->property(widgetLinkProperty).toString(),
            "tesquaar://seance?start=1");
        // The column for later meetings is still there, only without texts.
        EXPECT_TRUE(texts(none->findChild<QWidget*>(QStringLiteral("later"))).isEmpty());
    }
}

TEST_F(ViewsTest, PicturesOfEveryWidgetInEverySizeLightAndDark) {
    // The root comes from the build as a macro and must be a string literal, because
    // QStringLiteral takes nothing else.
    const QString folder = QDir(QStringLiteral(NOLVAR_SCREENSHOTS_ROOT)).filePath(QStringLiteral("widgets"));
    // mkpath also succeeds when the folder is already there, so a second run writes over the old
    // pictures.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const WidgetKindInfo& info : widgetCatalog()) {
        const WidgetEntry entry = placeholderFor(info.kind, shownAt);
        // The part after the last dot: "a.b.ask" would give "ask", and a kind without a dot stays
        // whole. It keeps the file names short.
        const QString shortName = info.kind.section(QLatin1Char('.'), -1);
        for (WidgetFamily family : info.families) {
            for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
                WidgetFaceView* shown = face(info.kind, family, entry);
                // Forced on this one face after it is built and before it is grabbed, so the
                // desktop's own light or dark setting does not decide the picture.
                Appearance::force(shown, scheme);
                const QString name =
                    QStringLiteral("%1-%2-%3.png")
                        .arg(shortName, familyName(family),
                             scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"));
                const QImage picture = shown->grab().toImage();
                // The grabbed picture is measured in device pixels and the family size in logical
                // ones: at a ratio of 2, a face of 100 by 50 gives 200 by 100.
                EXPECT_EQ(picture.size(), familySize(family) * shown->devicePixelRatioF());
                // The ending of the name selects the PNG format, and save answers false when the
                // file cannot be written.
                ASSERT_TRUE(picture.save(QDir(folder).filePath(name))) << name.toStdString();
            }
        }
    }
}
