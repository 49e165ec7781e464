// The browser page reader against a fake desktop accessibility on a private bus: a launcher naming the
// bus, a registry and one application (this process) serving a browser-like tree.
#include "platform/BrowserPage.h"
#include "platform/AccessibilityBus.h"
#include "support/Await.h"
#include "support/FakeAtspi.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace nolvar;
using nolvar::test::FakeAtspi;

namespace {

// The character that marks a child's place inside its parent's text. The tests put in one mark for
// each child, in the order of the children list.
const QChar mark(0xFFFC);

// A browser with two windows: "left" on the left half of the screen and "right" on the right half, each
// with a tab bar, a hidden background tab and the showing page.
class BrowserPageTest : public test::FakeAtspiTest {
protected:
    // Builds the tree as nodes that name their children by id. The windows meet at x = 800, so a
    // test picks one by where its region lies; tests then change single nodes before they read.
    void SetUp() override {
        FakeAtspiTest::SetUp();
        // A return from the base SetUp ends only that function, so this one has to check for
        // itself before it fills in a tree.
        if (!ready())
            return;
        using Node = FakeAtspi::Node;
        fake.nodes[QStringLiteral("root")] = Node{FakeAtspi::application,
                                                  QStringLiteral("Firefox"),
                                                  {},
                                                  {QStringLiteral("left"), QStringLiteral("right")}};
        fake.nodes[QStringLiteral("left")] = Node{FakeAtspi::frame,
                                                  QStringLiteral("Left page — Browser"),
                                                  {},
                                                  {QStringLiteral("lefttabs"), QStringLiteral("leftdoc")}};
        fake.nodes[QStringLiteral("left")].extents = QRect(0, 0, 800, 1000);
        fake.nodes[QStringLiteral("lefttabs")] = Node{FakeAtspi::section, QStringLiteral("Tabs")};
        fake.nodes[QStringLiteral("leftdoc")] =
            page(QStringLiteral("https://left.example/a"), QStringLiteral("Left page"));
        fake.nodes[QStringLiteral("right")] =
            Node{FakeAtspi::frame, QStringLiteral("Right window title"), {}, {QStringLiteral("righttabs")}};
        fake.nodes[QStringLiteral("right")].extents = QRect(800, 0, 800, 1000);
        // The assignment replaces the whole list of states, so showing is named again beside
        // active. This window is the one expected when the region lies over no window.
        fake.nodes[QStringLiteral("right")].states = {FakeAtspi::showing, FakeAtspi::active};
        fake.nodes[QStringLiteral("righttabs")] =
            Node{FakeAtspi::section, {}, {}, {QStringLiteral("background"), QStringLiteral("rightdoc")}};
        fake.nodes[QStringLiteral("background")] =
            page(QStringLiteral("https://background.example/"), QStringLiteral("Background tab"));
        // Without the showing state this tab has to be passed over, although it comes before
        // rightdoc among the children and has an http address of its own.
        fake.nodes[QStringLiteral("background")].states = {};
        fake.nodes[QStringLiteral("rightdoc")] =
            page(QStringLiteral("https://right.example/b"), QStringLiteral("Right page"));
    }

    // A web document with its address among the document attributes, where the reader looks for
    // it, and with empty text until a test fills it in.
    static FakeAtspi::Node page(const QString& url, const QString& name) {
        FakeAtspi::Node doc{FakeAtspi::documentWeb, name};
        doc.document = {{QStringLiteral("DocURL"), url},
                        {QStringLiteral("MimeType"), QStringLiteral("text/html")}};
        doc.text = QString();
        return doc;
    }

    // Asks for this very process, since the fake application is served from it. The outer wait of
    // 30 seconds only guards against a read that never finishes; its fallback reason is a text of
    // its own, so that case can be told from a failure the reader reports itself.
    BrowserPage::Outcome read(QRectF rect, int deadlineMs = BrowserPage::readMs) {
        return test::await(BrowserPage::read(qint32(::getpid()), rect, fake.session, deadlineMs), 30000)
            .value_or(BrowserPage::Outcome{{}, QStringLiteral("the read never ended")});
    }
};

// The region runs from x = 700 to 1100, so 100 of its columns lie on the left window and 300 on
// the right. At a height of 300 that is 30000 against 90000, and the right window wins though the
// region starts on the left one.
TEST_F(BrowserPageTest, ReadsTheWindowThatCoversMostOfTheRegion) {
    // Mostly on the right window, a little on the left one.
    const BrowserPage::Outcome right = read(QRectF(700, 100, 400, 300));
    EXPECT_EQ(right.reason, QString());
    EXPECT_EQ(right.page.url, QStringLiteral("https://right.example/b"));
    EXPECT_EQ(right.page.title, QStringLiteral("Right page"));

    const BrowserPage::Outcome left = read(QRectF(100, 100, 400, 300));
    EXPECT_EQ(left.page.url, QStringLiteral("https://left.example/a"));
    EXPECT_EQ(left.page.title, QStringLiteral("Left page"));

    // Over no window: the active one.
    const BrowserPage::Outcome none = read(QRectF(2000, 2000, 100, 100));
    EXPECT_EQ(none.page.url, QStringLiteral("https://right.example/b"));
}

// Each step blanks the source used before it. A name of nothing but white space counts as missing,
// and the description comes back without the spaces around it; with both gone the title is that of
// the window's frame.
TEST_F(BrowserPageTest, TitleFallsBackFromNameToDescriptionToWindow) {
    auto& doc = fake.nodes[QStringLiteral("rightdoc")];
    doc.name = QStringLiteral("  \n ");
    doc.description = QStringLiteral(" Described page ");
    EXPECT_EQ(read(QRectF(900, 100, 100, 100)).page.title, QStringLiteral("Described page"));
    doc.description = QString();
    EXPECT_EQ(read(QRectF(900, 100, 100, 100)).page.title, QStringLiteral("Right window title"));
}

TEST_F(BrowserPageTest, OnlyHttpPagesAreRead) {
    auto& doc = fake.nodes[QStringLiteral("rightdoc")];
    // There is text to be had in each case, so an empty result shows that it was held back for
    // want of a web address, not that none was found.
    doc.text = QStringLiteral("Some words");
    const struct {
        FakeAtspiStrings attributes;
        QString url;
    } cases[] = {
        {{{QStringLiteral("DocURL"), QStringLiteral("file:///home/me/notes.html")}}, {}},
        {{{QStringLiteral("DocURL"), QStringLiteral("about:preferences")}}, {}},
        {{{QStringLiteral("DocURL"), QStringLiteral("javascript:alert(1)")}}, {}},
        {{}, {}},
        // Chromium names it URI.
        {{{QStringLiteral("URI"), QStringLiteral("http://plain.example/x?q=1&api_key=s3cret#top")}},
         QStringLiteral("http://plain.example/x?q=1")},
    };
    // The last case also passes through the address cleaning: q=1 stays, while api_key and the
    // fragment are dropped. The others have an address of another scheme or none, and must give no
    // page at all but a reason.
    for (const auto& c : cases) {
        doc.document = c.attributes;
        const BrowserPage::Outcome outcome = read(QRectF(900, 100, 100, 100));
        EXPECT_EQ(outcome.page.url, c.url);
        if (c.url.isEmpty()) {
            EXPECT_EQ(outcome.page, BrowserPage::Result()) << "no title or text without an address";
            EXPECT_FALSE(outcome.reason.isEmpty());
        } else {
            EXPECT_EQ(outcome.page.text, QStringLiteral("Some words"));
        }
    }
}

TEST_F(BrowserPageTest, TextKeepsRunsTogetherAndSkipsWhatIsTyped) {
    // <doc>Intro <p>Hello <a>link</a> world</p><input value="typed"><input type=password>
    //      <label>Name:</label><label>Ada</label><div editable>draft</div> end</doc>
    auto& doc = fake.nodes[QStringLiteral("rightdoc")];
    // Six children for the six marks in the text below. Number and order have to agree, or a
    // child's text would land in another's place.
    doc.children = {QStringLiteral("p"),  QStringLiteral("search"), QStringLiteral("secret"),
                    QStringLiteral("l1"), QStringLiteral("l2"),     QStringLiteral("draft")};
    doc.text = QStringLiteral("Intro  ") + QString(6, mark) + QStringLiteral(" end");
    fake.nodes[QStringLiteral("p")] = {FakeAtspi::paragraph, {}, {}, {QStringLiteral("a")}};
    fake.nodes[QStringLiteral("p")].text = QStringLiteral("Hello\t") + mark + QStringLiteral(" world\n");
    fake.nodes[QStringLiteral("a")] = {FakeAtspi::link, QStringLiteral("link")};
    fake.nodes[QStringLiteral("a")].text = QStringLiteral("link");
    fake.nodes[QStringLiteral("search")] = {FakeAtspi::entry, QStringLiteral("Search")};
    fake.nodes[QStringLiteral("search")].text = QStringLiteral("typed query");
    // The entry and the password field are known by their role. The draft further down has the
    // role of a plain section, and only its editable state tells that its text is the user's own.
    fake.nodes[QStringLiteral("secret")] = {FakeAtspi::password};
    fake.nodes[QStringLiteral("secret")].text = QStringLiteral("hunter2");
    fake.nodes[QStringLiteral("l1")] = {FakeAtspi::staticText};
    fake.nodes[QStringLiteral("l1")].text = QStringLiteral("Name:");
    fake.nodes[QStringLiteral("l2")] = {FakeAtspi::label};
    fake.nodes[QStringLiteral("l2")].text = QStringLiteral("Ada");
    fake.nodes[QStringLiteral("draft")] = {FakeAtspi::section};
    fake.nodes[QStringLiteral("draft")].text = QStringLiteral("my draft");
    fake.nodes[QStringLiteral("draft")].states = {FakeAtspi::showing, FakeAtspi::editable};

    // The marks of the two labels follow each other, so "Name:" and "Ada" share a line with the
    // document's closing " end", parted by a space that neither label holds. The search field, the
    // password and the draft leave nothing behind, not even the name "Search".
    const BrowserPage::Outcome outcome = read(QRectF(900, 100, 100, 100));
    EXPECT_EQ(outcome.page.text, QStringLiteral("Intro\nHello\nlink\nworld\nName: Ada end"));
    for (const char* typed : {"typed", "hunter2", "draft"})
        EXPECT_FALSE(outcome.page.text.contains(QLatin1String(typed))) << typed;
}

TEST_F(BrowserPageTest, TextIsBounded) {
    // A long page: 300 paragraphs of 100 characters give at most 12000 characters.
    auto& doc = fake.nodes[QStringLiteral("rightdoc")];
    // Paragraph i repeats one letter 99 times and ends with a full stop. The letters go round
    // after 26, so p0 holds a, p1 holds b and p26 holds a again, which makes neighbours easy to
    // tell apart.
    for (int i = 0; i < 300; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        doc.children.append(id);
        fake.nodes[id] = {FakeAtspi::paragraph};
        fake.nodes[id].text = QString(99, QChar(u'a' + i % 26)) + QStringLiteral(".");
    }
    // One mark for each of the 300 paragraphs, which come to 30000 characters before any line
    // breaks, far above the limit.
    doc.text = QString(300, mark);
    const BrowserPage::Outcome outcome = read(QRectF(900, 100, 100, 100));
    EXPECT_FALSE(outcome.page.text.isEmpty());
    EXPECT_LE(outcome.page.text.size(), BrowserPage::maxText);
    // The first 200 characters must be paragraph a, a line break and the letters of paragraph b,
    // so a text that is too long keeps its beginning.
    EXPECT_TRUE(outcome.page.text.startsWith(QString(99, u'a') + QStringLiteral(".\n") + QString(99, u'b')));
}

// Each case breaks one link in the chain from process to page. In the last one the left window
// still has its page, but the region lies on the right window, so that page must not be given in
// its stead.
TEST_F(BrowserPageTest, EveryFailureEndsEmptyWithAReason) {
    const struct {
        const char* name;
        std::function<void(FakeAtspi&)> arrange;
        qint32 pid;
    } cases[] = {
        {"another process", [](FakeAtspi&) {}, qint32(::getpid()) + 100000},
        {"no process", [](FakeAtspi&) {}, 0},
        {"not listed by the registry", [](FakeAtspi& f) { f.listsApp = false; }, qint32(::getpid())},
        {"no windows", [](FakeAtspi& f) { f.nodes[QStringLiteral("root")].children.clear(); },
         qint32(::getpid())},
        {"no web page", [](FakeAtspi& f) { f.nodes[QStringLiteral("righttabs")].children.clear(); },
         qint32(::getpid())},
    };
    for (const auto& c : cases) {
        // Copies, not references, because some cases clear the children of these nodes. They are
        // put back after the read together with listsApp, so each case starts from the whole tree.
        FakeAtspi::Node root = fake.nodes[QStringLiteral("root")];
        FakeAtspi::Node tabs = fake.nodes[QStringLiteral("righttabs")];
        c.arrange(fake);
        // The fallback has an empty reason on purpose: a read that never ends then fails the check
        // for a reason below.
        const BrowserPage::Outcome outcome =
            test::await(BrowserPage::read(c.pid, QRectF(900, 100, 100, 100), fake.session), 30000)
                .value_or(BrowserPage::Outcome{{}, {}});
        EXPECT_EQ(outcome.page, BrowserPage::Result()) << c.name;
        EXPECT_FALSE(outcome.reason.isEmpty()) << c.name;
        fake.listsApp = true;
        fake.nodes[QStringLiteral("root")] = root;
        fake.nodes[QStringLiteral("righttabs")] = tabs;
    }
    // No accessibility bus at all.
    const BrowserPage::Outcome nobus =
        test::await(BrowserPage::read(qint32(::getpid()), QRectF(), QDBusConnection(QStringLiteral("none"))),
                    30000)
            .value_or(BrowserPage::Outcome{});
    EXPECT_EQ(nobus.page, BrowserPage::Result());
    EXPECT_FALSE(nobus.reason.isEmpty());
}

TEST_F(BrowserPageTest, ABrowserThatNeverAnswersOrCrawlsEndsByTheDeadline) {
    // Held replies end at each call's time-out; slow ones add up until the whole read's deadline.
    for (const int delay : {-1, 250}) {
        // With -1 a reply is never sent; with 250 each one comes a quarter of a second late, so no
        // more than six in a row fit into the 1500 ms given to the read.
        fake.delayMs = delay;
        QElapsedTimer clock;
        clock.start();
        const BrowserPage::Outcome outcome = read(QRectF(900, 100, 100, 100), 1500);
        EXPECT_EQ(outcome.page, BrowserPage::Result()) << delay;
        EXPECT_FALSE(outcome.reason.isEmpty()) << delay;
        // This reason comes from the fixture's outer wait, so seeing it would mean that the reader
        // did not end by itself.
        EXPECT_NE(outcome.reason, QStringLiteral("the read never ended")) << delay;
        // Generous: the deadline plus one call's time-out and a loaded machine's slack.
        EXPECT_LT(clock.elapsed(), 1500 + BrowserPage::callMs + 3000) << delay;
    }
}

// Parameters are dropped by name in any letter case, and country_code and author go along with the
// plain secrets, so a name need not be a secret's to be lost. Names are decoded first: a%5Fkey is
// a_key. When no parameter is left, the question mark goes as well. User, password and fragment
// are removed, and other schemes give an empty string.
TEST(BrowserPage, CleanURL) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://example.com/a?q=cats&page=2", "https://example.com/a?q=cats&page=2"},
        {"https://example.com/a?api_key=1&auth_token=2&Signature=3&passcode=4&country_code=5&author=6&q=x",
         "https://example.com/a?q=x"},
        {"https://example.com/a?token=1&SESSION=2#frag", "https://example.com/a"},
        {"https://user:pw@example.com/p#section", "https://example.com/p"},
        {"HTTP://Example.com/x", "http://example.com/x"},
        {"https://example.com/?jwt=a&otp=b&credentials=c&secret_thing=d&keep=e",
         "https://example.com/?keep=e"},
        {"https://example.com/?jwt=a&otp=b", "https://example.com/"},
        {"https://example.com/?a%5Fkey=1&b=2", "https://example.com/?b=2"},
        {"ftp://example.com/file", ""},
        {"file:///etc/passwd", ""},
        {"tesquaar://seance?start=1", ""},
        {"javascript:alert(1)", ""},
        {"not a url", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserPage::cleanURL(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // 20 characters of address and 3000 of path make 3020. An address that is too long is cut to
    // exactly the limit, not refused.
    const QString longer = QStringLiteral("https://example.com/") + QString(3000, u'x');
    EXPECT_EQ(BrowserPage::cleanURL(longer).size(), BrowserPage::maxURL);
}

// The kind follows from the program's path. Linux adds " (deleted)" to the path of a running
// program whose file has been removed or replaced, as an update does, and such a browser must
// still be known.
TEST(BrowserPage, KnowsBrowsersByTheirProgram) {
    const struct {
        const char* executable;
        BrowserPage::Kind kind;
    } cases[] = {
        {"/usr/lib/firefox-esr/firefox-esr", BrowserPage::Kind::browser},
        {"/opt/zen/zen-bin", BrowserPage::Kind::browser},
        {"/usr/lib/chromium/chromium", BrowserPage::Kind::chromium},
        {"/opt/google/chrome/chrome", BrowserPage::Kind::chromium},
        {"/opt/brave.com/brave/brave (deleted)", BrowserPage::Kind::chromium},
        {"/opt/microsoft/msedge/msedge", BrowserPage::Kind::chromium},
        {"/usr/bin/gedit", BrowserPage::Kind::other},
        {"", BrowserPage::Kind::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserPage::kindOfExecutable(QString::fromUtf8(c.executable)), c.kind) << c.executable;
    // The test program itself is no browser, yet the fixture above reads pages from this same
    // process: read() does not make this check for its caller.
    EXPECT_FALSE(BrowserPage::isBrowser(qint32(::getpid())));
    EXPECT_FALSE(BrowserPage::isBrowser(0));
    EXPECT_FALSE(BrowserPage::isBrowser(-5));
}

} // namespace
