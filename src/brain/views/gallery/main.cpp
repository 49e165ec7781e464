// nolvar-brain-gallery [folder]: renders the views of a Brain entry (analysis, mind map, points editor,
// voices, text parts, kept picture), light and dark, to PNG files in `folder` (default: ./gallery).
#include "GalleryPage.h"

#include "brain/KeptPictures.h"
#include "brain/Memory.h"
#include "brain/VoiceNaming.h"
#include "brain/views/AnalysisView.h"
#include "brain/views/EntryVoices.h"
#include "brain/views/FreeText.h"
#include "brain/views/KeptPicture.h"
#include "brain/views/MindMapView.h"
#include "brain/views/PointsEditor.h"
#include "brain/views/ProjectBlank.h"
#include "brain/views/RowSurfaceFlat.h"
#include "brain/views/Section.h"
#include "design/Badge.h"
#include "design/Compact.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cstdio>

using namespace nolvar;
using namespace nolvar::gallery;

namespace {

// The sample puts differing shapes side by side: a heading with a sentence, labelled items, one
// with a space before its colon, links, chains, questions and a time whose colon is no label.
// Blank lines split it into three blocks, and analysisPlainPage relies on their order. The literal
// holds UTF-8 bytes, hence fromUtf8.
const QString launchAnalysis = QString::fromUtf8(
    "Where the launch stands\n"
    "The team agreed to move the public launch by one week so that onboarding and billing ship together.\n"
    "- Launch date: Tuesday 14 October, with a soft opening for beta customers on the Friday before\n"
    "- Scope : onboarding flow, team billing and the new import from spreadsheets\n"
    "- Risk: the billing provider's review may take longer than the five working days they promise\n"
    "\n"
    "How the pieces connect\n"
    "- Signup form \xe2\x86\x92 Billing service: creates the customer and the first invoice draft\n"
    "- Importer \xe2\x86\x92 Brain: writes one entry per imported sheet, with its owner\n"
    "- Release plan: code freeze \xe2\x86\x92 QA pass \xe2\x86\x92 Beta: soft opening \xe2\x86\x92 Public "
    "launch\n"
    "- Support rota: Mon: Ana \xe2\x86\x92 Tue: Ben \xe2\x86\x92 Wed: Chloé \xe2\x86\x92 Thu: Dev "
    "\xe2\x86\x92 Fri: everyone\n"
    "\n"
    "Open questions\n"
    "- Do we keep the old pricing page live during the beta week?\n"
    "- Who writes the migration guide for teams already on the legacy plan?\n"
    "- Start at 10:30 on launch day, before the US wakes up\n");

// The branches carry from no children ("Beta week") to three ("Marketing"), so the drawing shows
// uneven lengths. The first string is the same as the heading of the second block of
// launchAnalysis, which analysisPage shows together with this map.
MindMap sevenBranches() {
    return MindMap{
        QStringLiteral("How the pieces connect"),
        QStringLiteral("Launch in October"),
        {
            {QStringLiteral("Onboarding"),
             {QStringLiteral("Three-step signup"), QStringLiteral("Invite teammates")}},
            {QStringLiteral("Billing"),
             {QStringLiteral("Team plans"), QStringLiteral("Invoices in EUR and USD")}},
            {QStringLiteral("Import"), {QStringLiteral("Spreadsheets first"), QStringLiteral("Notes later")}},
            {QStringLiteral("Support"), {QStringLiteral("Rota across the week")}},
            {QStringLiteral("Marketing"),
             {QStringLiteral("Launch post"), QStringLiteral("Customer stories"),
              QStringLiteral("Newsletter")}},
            {QStringLiteral("Risks"), {QStringLiteral("Provider review may slip")}},
            {QStringLiteral("Beta week"), {}},
        }};
}

// The unnamed bool is there to fit the Builder type that main's table stores; the page functions
// here leave it unused.
QWidget* analysisPage(bool) {
    return new AnalysisView(launchAnalysis, true, sevenBranches());
}

QWidget* analysisPlainPage(bool) {
    // Blocks count from 0, so section 1 is "How the pieces connect" with its four items of links
    // and chains. Another block placed before it in launchAnalysis would change what this page
    // shows.
    auto* drawn = new AnalysisView(launchAnalysis.section(QStringLiteral("\n\n"), 1, 1), false, std::nullopt);
    auto* paragraphs = new AnalysisView(
        QStringLiteral(
            "A short note without any items reads as paragraphs.\nA single line break stays a line break.\n\n"
            "A blank line starts the next paragraph."),
        false, std::nullopt);
    return column({row(QStringLiteral("Not drawn: links and chains read as term lines"), {drawn}, true),
                   row(QStringLiteral("Paragraph mode"), {paragraphs}, true)},
                  24);
}

// Shows the map twice, once plain and once inside a wrapper marked compact. The flag is set on the
// wrapper and the map is laid out as its child.
QWidget* mindMapPage(bool) {
    auto* compact = new MindMapView(MindMap{
        {},
        QStringLiteral("Hiring plan"),
        {{QStringLiteral("Design"), {QStringLiteral("Senior product designer")}},
         {QStringLiteral("Engineering"), {QStringLiteral("Two backend"), QStringLiteral("One mobile")}},
         {QStringLiteral("Sales"), {}}}});
    auto* narrow = new QWidget;
    setCompact(narrow, true);
    auto* box = new QVBoxLayout(narrow);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(compact);
    return column({row(QStringLiteral("Seven branches"), {new MindMapView(sevenBranches())}, true),
                   row(QStringLiteral("Compact outline"), {narrow}, true)},
                  24);
}

// The titles repeat three of the action texts in pointsPage word for word, so change them
// together. Only t1 has a completion time; t2 and t3 leave it empty, and pointsPage refers to t2
// by its id.
QList<JSON> launchTasks() {
    return {JSON::object(
                {{"id", "t1"}, {"title", "Send the beta invite list"}, {"done_at", "2026-10-02T09:00:00Z"}}),
            JSON::object({{"id", "t2"}, {"title", "Book the launch review"}, {"done_at", ""}}),
            JSON::object({{"id", "t3"}, {"title", "Write the migration guide"}, {"done_at", ""}})};
}

// Builds three editors from related samples: action points with tasks and quotes, decisions with
// quotes, and a single read-only point whose tick is under way. The actions and the tasks share
// their wording, while the decisions and their quotes come from one Memory made here.
QWidget* pointsPage(bool) {
    // The five actions differ on purpose: two carry a quote with a number (12 and 48), the others
    // have no quote, and the last has no name either. The fourth is long enough to show how wide
    // text is handled.
    const QList<ActionItem> actions = {
        {QStringLiteral("Send the beta invite list"), QStringLiteral("Ana"),
         QStringLiteral("I'll send the list tonight"), 12},
        {QStringLiteral("Book the launch review"), QStringLiteral("Ben"), {}, std::nullopt},
        {QStringLiteral("Write the migration guide"), QStringLiteral("Chloé"), {}, std::nullopt},
        {QStringLiteral(
             "Ask the billing provider for a firm review date, and share it in the launch channel"),
         QStringLiteral("Dev"), QStringLiteral("I can call them on Monday morning"), 48},
        {QStringLiteral("Draft the launch post"), {}, {}, std::nullopt},
    };
    auto* owned = new PointsEditor(actions, {true, true, QStringLiteral("Action point")});
    owned->setTasks(launchTasks());
    // The action does nothing, so a tick in the gallery has no effect outside the page.
    owned->setTickAction([](const JSON&) {});
    Memory memory;
    memory.transcript = QStringLiteral("…");
    memory.actionItems = actions;
    memory.decisions = {QStringLiteral("Move the public launch by one week"),
                        QStringLiteral("Keep the old pricing page during the beta")};
    // There are as many entries as decisions, and the second is empty, which gives one decision
    // with a quote and one without.
    memory.decisionQuotes = {Quote{QStringLiteral("One more week and billing ships with it"), 7},
                             std::nullopt};
    // The lambda takes its own copy of memory: the editor is still in use after this function
    // returns, when the local one is gone.
    owned->setQuotes([memory](const QString& text) { return memory.quote(text); }, [](qint64) {});

    // The editor takes action items, so each decision is wrapped as one with its text alone.
    QList<ActionItem> decisionItems;
    for (const QString& d : memory.decisions)
        decisionItems.append(ActionItem{d, {}, {}, std::nullopt});
    auto* decisions = new PointsEditor(decisionItems, {false, true, QStringLiteral("Decision")});
    decisions->setQuotes([memory](const QString& text) { return memory.quote(text); }, [](qint64) {});

    auto* ticking = new PointsEditor(
        {{QStringLiteral("Book the launch review"), QStringLiteral("Ben"), {}, std::nullopt}},
        {true, false, QStringLiteral("Action point")});
    ticking->setTasks(launchTasks());
    ticking->setTickAction([](const JSON&) {});
    // This is the id of the task titled "Book the launch review", the same text as this editor's
    // only point.
    ticking->setTicked(QStringLiteral("t2"));

    return column({new Section(QStringLiteral("Action points"), owned),
                   new Section(QStringLiteral("Decisions"), decisions),
                   row(QStringLiteral("A tick under way, read only"), {ticking}, true)},
                  8);
}

// Shows the same list of voices twice: editable, with known names and a naming object, and read
// only, with no names and a null naming object.
QWidget* voicesPage(bool) {
    // The voices cover forms of input that differ: "said" comes as an array or as a string that
    // itself holds JSON, a name may be empty, and two voices share the label "Voice 2" with
    // different lines.
    const JSON voices = JSON::parse(QByteArray(R"([
        {"label":"Voice 1","name":"Ana","said":["Billing has to ship with onboarding, or support drowns.","I'll send the list tonight."]},
        {"label":"Voice 2","name":"","said":"[\"One more week and billing ships with it.\"]"},
        {"label":"Voice 2","name":"","said":["Same label, its own lines."]}
    ])"));
    const QList<JSON> list(voices.arrayValue().begin(), voices.arrayValue().end());
    auto* naming = new VoiceNaming;
    // Reports success at once, without a server. The lambda captures nothing, so its coroutine
    // doesn't depend on how long the lambda lives.
    naming->setNameAction([](QString, QString) -> QCoro::Task<bool> { co_return true; });
    naming->name(QStringLiteral("Voice 2"), QStringLiteral("Ben")); // a saved name offers "Summarize again"
    auto* editable = new EntryVoices(
        list, {QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Chloé")}, true, naming);
    // The naming object has to exist before the view that takes it, so it starts without a parent
    // and is given one here; the view then deletes it along with its other children.
    naming->setParent(editable);
    auto* reading = new EntryVoices(list, {}, false, nullptr);
    return column(
        {new Section(QStringLiteral("Voices"), editable), row(QStringLiteral("Read only"), {reading}, true)},
        8);
}

// Gathers the small parts of an entry in differing states. Text in editing, the opened project and
// the hovered row are states a user would normally bring about, so the code puts the widgets into
// them itself.
QWidget* partsPage(bool) {
    auto* title =
        new FreeText(QStringLiteral("Launch planning, week 40"), {true, QStringLiteral("Title"), true, true});
    auto* summary = new FreeText(QStringLiteral("The launch moves one week so that onboarding and billing "
                                                "ship together. Ana sends the beta invite "
                                                "list; Ben books the launch review."),
                                 {true, QStringLiteral("Summary"), false, false, TextStep::lg});
    auto* muted = new FreeText(QStringLiteral("Typed during the séance: ask about EUR invoices."),
                               {false, QStringLiteral("Notes"), false, false, TextStep::base, true});
    auto* editing =
        new FreeText(QStringLiteral("Ana, Ben, Chloé"), {true, QStringLiteral("People"), false, false});
    // Called while the page is built, so that the field is already being edited when the page is
    // rendered.
    editing->beginEditing();

    auto* projects = new QWidget;
    auto* line = new QHBoxLayout(projects);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Spacing::md);
    // Held in a variable because it is clicked below, once it has its place as the fourth widget
    // of the line.
    auto* open = new ProjectBlank(QStringLiteral("Launch"));
    line->addWidget(new ProjectBlank(QStringLiteral("Launch")));
    line->addWidget(new ProjectBlank(QString()));
    line->addWidget(new Badge(Badge::Tone::brand, QStringLiteral("Read only")));
    line->addWidget(open);
    line->addStretch();
    // The slot is looked up by name at run time. If the class had none called "click", Qt would
    // return false, which isn't checked, and the widget would stay at rest.
    QMetaObject::invokeMethod(open, "click");

    // Makes a new padded label at each call, since a row takes ownership of its label and two rows
    // can't share one.
    auto rowLabel = [](const QString& text) {
        auto* box = new QWidget;
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(Spacing::smPlus, Spacing::sm, Spacing::smPlus, Spacing::sm);
        l->addWidget(new TokenLabel(text, systemFont(13), Palette::text));
        return box;
    };
    auto* lit = new RowSurfaceFlat(rowLabel(QStringLiteral("Related: Pricing review, 2 October")));
    auto* quiet = new RowSurfaceFlat(rowLabel(QStringLiteral("Related: Beta feedback, 26 September")));
    lit->setFixedHeight(36);
    // A zero timer fires when events are next handled, after the row has been placed in its
    // column. With lit as the context object, the call is dropped if the row is deleted first.
    QTimer::singleShot(0, lit, [lit] { hover(lit); });
    quiet->setFixedHeight(36);
    return column({new Section(QStringLiteral("Title"), title),
                   new Section(QStringLiteral("Summary"), summary),
                   new Section(QStringLiteral("Notes typed during it"), muted),
                   new Section(QStringLiteral("People, editing"), editing),
                   row(QStringLiteral("Project: badge, add, read only, editing"), {projects}, true),
                   row(QStringLiteral("Rows: hovered and at rest"), {lit, quiet}, true)},
                  4);
}

// Paints a stand-alone picture in memory, so the gallery needs no image file: a gradient, a white
// card and four bars on it.
QImage samplePicture() {
    QImage image(480, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(0x0067FF));
    sky.setColorAt(1, QColor(0x9FC2FD));
    // A new QImage has undefined pixels, so the gradient has to cover the whole of it before
    // anything else is drawn.
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFFFFF));
    p.drawRoundedRect(QRectF(40, 60, 400, 180), Radius::card, Radius::card);
    p.setBrush(QColor(0xEEF5FF));
    // The bars start at 88, 122, 156 and 190 and are 220, 320, 220 and 320 wide. The last ends at
    // 208 and the widest at 384, inside the card's edges at 240 and 440.
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(64, 88 + i * 34, 220 + (i % 2) * 100, 18), Radius::tile, Radius::tile);
    return image;
}

QWidget* picturesPage(bool) {
    // Built on the first call and reused if the page is built again. A cache made at file level
    // would come before main creates the application, when qApp is still null; as qApp's child it
    // is deleted with the application.
    static KeptPictures* cache = [] {
        auto* c = new KeptPictures(8, 1 << 24, qApp);
        // The path is the key: the picture rows below must ask for exactly this string. The
        // placeholders pass an empty path instead.
        c->insert(QStringLiteral("/api/brain/m1/picture"), samplePicture());
        return c;
    }();
    // The cache is a static local, so the lambda can use it without capturing it.
    auto make = [](const QString& path, bool fill, QSize size) {
        auto* picture = new KeptPicture(path, fill);
        picture->setCache(cache);
        picture->setFixedSize(size);
        return picture;
    };
    // The sample is 480 by 300, or 1.6:1. Fitted to a width of 240 it is 150 high, which leaves 30
    // points spare in the box of 180; the square thumbnails show the filled case.
    return column({row(QStringLiteral("Thumbnails: picture and placeholder (fill)"),
                       {make(QStringLiteral("/api/brain/m1/picture"), true, {56, 56}),
                        make(QString(), true, {56, 56})}),
                   row(QStringLiteral("Fitted: picture and 1.6:1 placeholder"),
                       {make(QStringLiteral("/api/brain/m1/picture"), false, {240, 180}),
                        make(QString(), false, {240, 180})})},
                  16);
}

} // namespace

// Renders each page of the table in turn and reports the outcome through one printed line and the
// exit status.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The argument arrives in the system's local encoding, so a folder name with accents needs
    // this conversion.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(folder);
    // Comes after the application object, which Qt's font database needs, and before the first
    // page is built, so that text is measured with these fonts.
    registerFonts();
    // One entry of the table: the name passed to renderPage, the function that builds the page,
    // and its width.
    struct Page {
        const char* name;
        Builder build;
        int width;
    };
    const Page pages[] = {
        {"brain-analysis", analysisPage, 820},     {"brain-analysis-plain", analysisPlainPage, 620},
        {"brain-mind-map", mindMapPage, 820},      {"brain-points-editor", pointsPage, 620},
        {"brain-voices", voicesPage, 560},         {"brain-entry-parts", partsPage, 620},
        {"brain-kept-picture", picturesPage, 560},
    };
    int failures = 0;
    // A page that fails is counted and the loop goes on, so one run tries the whole table.
    for (const auto& page : pages)
        if (!renderPage(folder, QString::fromLatin1(page.name), page.build, page.width))
            ++failures;
    // The counts are of pages, not of files written: with seven pages and one failure it prints 6
    // rendered and 1 failed.
    std::printf("%d brain pages rendered to %s, %d failed\n", int(std::size(pages)) - failures,
                qPrintable(QDir(folder).absolutePath()), failures);
    // A single failed page makes the exit status 1, so a script can tell without reading the
    // output.
    return failures == 0 ? 0 : 1;
}
