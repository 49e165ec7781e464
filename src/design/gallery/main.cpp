// nolvar-gallery [folder]: renders every view of the design system, light and dark, in its states, to PNG
// files in `folder` (default: ./gallery), for people to look at.
#include "GalleryPage.h"

#include "design/Appearance.h"
#include "design/Avatar.h"
#include "design/Badge.h"
#include "design/BrandMark.h"
#include "design/BrandText.h"
#include "design/ConstellationModel.h"
#include "design/ConstructModel.h"
#include "design/DayPicker.h"
#include "design/Dialog.h"
#include "design/DialogHost.h"
#include "design/Empty.h"
#include "design/ErasingText.h"
#include "design/Field.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/InfoTip.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MCard.h"
#include "design/MSwitch.h"
#include "design/MarkdownView.h"
#include "design/MenuItem.h"
#include "design/Metrics.h"
#include "design/MonthGrid.h"
#include "design/NolvarStyle.h"
#include "design/OwnMark.h"
#include "design/OwnToggle.h"
#include "design/Page.h"
#include "design/Palette.h"
#include "design/Part.h"
#include "design/Parts.h"
#include "design/Popover.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "design/Settled.h"
#include "design/ShadowToken.h"
#include "design/SpaceMark.h"
#include "design/Spinner.h"
#include "design/Summarizing.h"
#include "design/TextArea.h"
#include "design/Thinking.h"
#include "design/TickMark.h"
#include "design/TimeField.h"
#include "design/ToastHost.h"
#include "design/TokenLabel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace nolvar;
using namespace nolvar::gallery;

namespace {

// One colour token drawn as a chip with its name. The token is kept as such and resolved in
// paintEvent() on this widget, so one class serves both sides: whichever canvas the swatch stands
// in decides between the light and the dark value.
class Swatch : public QWidget {
public:
    Swatch(const char* name, const Token& token) : m_name(QString::fromLatin1(name)), m_token(token) {
        setFixedSize(120, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF chip(0, 0, 28, 28);
        p.setPen(QPen(Palette::line.on(this), 1));
        p.setBrush(m_token.on(this));
        // A pen 1 wide is drawn half on each side of its path. Pulling the 28-wide chip in by 0.5
        // puts the path at 0.5 and 27.5, so the border fills pixels 0 and 27 whole instead of
        // smearing over two.
        p.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), Radius::tile, Radius::tile);
        p.setPen(Palette::textMuted.on(this));
        p.setFont(systemFont(11));
        p.drawText(QRectF(34, 0, width() - 34, 28), Qt::AlignVCenter | Qt::AlignLeft, m_name);
    }

private:
    QString m_name;
    Token m_token;
};

// The flag is unnamed here and in the page builders below: it is there to fit Builder, and the
// samples find light or dark from the canvas they stand in.
QWidget* palettePage(bool) {
    // Pointers to the shared tokens, so the table copies none; each Swatch then takes its own
    // copy. The order here is the order on the page, read from left to right.
    const std::pair<const char*, const Token*> tokens[] = {
        {"canvas", &Palette::canvas},
        {"surface", &Palette::surface},
        {"fill", &Palette::fill},
        {"line", &Palette::line},
        {"lineStrong", &Palette::lineStrong},
        {"text", &Palette::text},
        {"textMuted", &Palette::textMuted},
        {"textFaint", &Palette::textFaint},
        {"brand", &Palette::brand},
        {"brandHover", &Palette::brandHover},
        {"onBrand", &Palette::onBrand},
        {"secondaryFill", &Palette::secondaryFill},
        {"secondaryText", &Palette::secondaryText},
        {"accent", &Palette::accent},
        {"onAccent", &Palette::onAccent},
        {"brandSoft", &Palette::brandSoft},
        {"brandText", &Palette::brandText},
        {"scrim", &Palette::scrim},
        {"success", &Palette::success},
        {"successSoft", &Palette::successSoft},
        {"warning", &Palette::warning},
        {"warningSoft", &Palette::warningSoft},
        {"danger", &Palette::danger},
        {"dangerSoft", &Palette::dangerSoft},
        {"series0", &Palette::series0},
        {"series1", &Palette::series1},
        {"series2", &Palette::series2},
        {"series3", &Palette::series3},
        {"series4", &Palette::series4},
        {"series5", &Palette::series5},
        {"railHover", &Palette::railHover},
        {"railActive", &Palette::railActive},
    };
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const auto& [name, token] : tokens) {
        // Four to a row: the 32 tokens fill 8 rows, and railActive, at index 31, lands in row 31 /
        // 4 = 7 and column 31 % 4 = 3.
        grid->addWidget(new Swatch(name, *token), i / 4, i % 4);
        ++i;
    }
    return page;
}

// A card with one shadow under it. The widget is larger than the card because a widget can't paint
// outside itself: 150 by 120 around a card of 110 by 70 at (20, 16) leaves 20 on either side, 16
// above and 34 below for the shadow to spread.
class ShadowSample : public QWidget {
public:
    ShadowSample(const char* name, const ShadowToken& token)
        : m_name(QString::fromLatin1(name)), m_token(token) {
        setFixedSize(150, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card(20, 16, 110, 70);
        const bool dark = Appearance::isDark(this);
        // The shadow has to come first, as the card is then filled over the part of it that lies
        // underneath.
        paintShadow(p, card, Radius::control, m_token, dark);
        QPainterPath path;
        path.addRoundedRect(card, Radius::control, Radius::control);
        p.fillPath(path, Palette::surface.resolve(dark));
        p.setPen(Palette::textMuted.resolve(dark));
        p.setFont(systemFont(13));
        p.drawText(card, Qt::AlignCenter, m_name);
    }

private:
    QString m_name;
    ShadowToken m_token;
};

QWidget* typePage(bool) {
    QList<QWidget*> items;
    // Looked up by the number of the step, so the names must stand in the order of TextStep's
    // values. The loop lists its steps itself, so a further step shows up only once it is added
    // there too.
    const char* names[] = {"xs", "sm", "base", "lg", "xl", "xxl", "xxxl", "x4", "x5"};
    for (TextStep step : {TextStep::xs, TextStep::sm, TextStep::base, TextStep::lg, TextStep::xl,
                          TextStep::xxl, TextStep::xxxl}) {
        items.append(new BrandLabel(QStringLiteral("Heading %1 · Serif").arg(QLatin1String(names[int(step)])),
                                    BrandText{step, true, QFont::Normal}));
        items.append(new BrandLabel(
            QStringLiteral("Body %1 semibold and regular text").arg(QLatin1String(names[int(step)])),
            BrandText{step, false, step == TextStep::base ? semibold : QFont::Normal}));
    }
    auto* mono = new TokenLabel(QStringLiteral("monoFont: nolvar connect --agent 0123456789"),
                                monoFont(TextStep::sm, QFont::Normal), Palette::text);
    auto* monoBold = new TokenLabel(QStringLiteral("monoFont semibold: Ctrl+Alt+S  Ctrl+Alt+Space"),
                                    monoFont(TextStep::sm, semibold), Palette::text);
    items << mono << monoBold;
    items << row(QStringLiteral("ShadowToken sm, md, lg"),
                 {new ShadowSample("sm", ShadowToken::sm), new ShadowSample("md", ShadowToken::md),
                  new ShadowSample("lg", ShadowToken::lg)});
    return column(items, 8);
}

// One icon above its name. At a width of 76 the 22-wide icon starts at (76 - 22) / 2 = 27, and the
// name has the 24 points below 30.
class IconCell : public QWidget {
public:
    explicit IconCell(const QString& name) : m_name(name) { setFixedSize(76, 58); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintIcon(p, Lucide::named(m_name), QRectF((width() - 22) / 2.0, 4, 22, 22), iconWeight,
                  Palette::text.on(this));
        p.setPen(Palette::textMuted.on(this));
        p.setFont(systemFont(9));
        // A name may be one long word with no space, so the text may break at any letter rather
        // than be cut at the cell's edges.
        p.drawText(QRectF(0, 30, width(), 24), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                   m_name);
    }

private:
    QString m_name;
};

QWidget* iconsPage(bool) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(Spacing::xxs);
    const QStringList names = Lucide::names();
    // Takes whatever Lucide::names() gives, so the page needs no list of its own. Nine to a row:
    // index 20 goes to row 2, column 2.
    for (int i = 0; i < names.size(); ++i)
        grid->addWidget(new IconCell(names[i]), i / 9, i % 9);
    return page;
}

QWidget* iconSizesPage(bool) {
    QList<QWidget*> sizes;
    for (int size : {12, 16, 18, 22, 32, 48})
        sizes.append(new Icon(Lucide::named(u"key-round"), size));
    QList<QWidget*> tinted = {new Icon(Lucide::named(u"info"), 22, iconWeight, Palette::brandText),
                              new Icon(Lucide::named(u"triangle-alert"), 22, iconWeight, Palette::warning),
                              new Icon(Lucide::named(u"circle-check"), 22, iconWeight, Palette::success),
                              new Icon(Lucide::named(u"trash-2"), 22, iconWeight, Palette::danger),
                              new Icon(Lucide::named(u"smartphone"), 22, 2.5, Palette::text)};
    QList<QWidget*> marks = {new Mark(16, true), new Mark(32), new Mark(64), new Mark(128)};
    return column({row(QStringLiteral("Icon at 12, 16, 18, 22, 32, 48"), sizes),
                   row(QStringLiteral("Tinted with tokens; weight 2.5"), tinted),
                   row(QStringLiteral("Mark (small 16; 32, 64, 128)"), marks)});
}

QWidget* buttonsPage(bool) {
    const std::pair<const char*, ButtonVariant> variants[] = {
        {"primary", ButtonVariant::primary}, {"secondary", ButtonVariant::secondary},
        {"ghost", ButtonVariant::ghost},     {"outline", ButtonVariant::outline},
        {"danger", ButtonVariant::danger},   {"dangerSoft", ButtonVariant::dangerSoft},
    };
    QList<QWidget*> rows;
    // Each variant gets a row of five separate buttons, since a picture can't show one button in
    // several states. The states are set while the buttons have no parent yet; hover() and press()
    // aim at the centre of the size a button has at that moment, so the point is inside it all the
    // same.
    for (const auto& [name, variant] : variants) {
        auto* rest = new MButton(QString::fromLatin1(name), nullptr, variant);
        auto* hovered = new MButton(QStringLiteral("Hover"), nullptr, variant);
        hover(hovered);
        auto* pressed = new MButton(QStringLiteral("Pressed"), nullptr, variant);
        press(pressed);
        auto* disabled = new MButton(QStringLiteral("Disabled"), nullptr, variant);
        disabled->setEnabled(false);
        auto* loading = new MButton(QStringLiteral("Loading"), &Lucide::named(u"download"), variant);
        loading->setLoading(true);
        rows.append(
            row(QString::fromLatin1(name) + QStringLiteral(": rest, hover, pressed, disabled, loading"),
                {rest, hovered, pressed, disabled, loading}));
    }
    rows.append(row(QStringLiteral("Sizes sm, md, lg with icons"),
                    {new MButton(QStringLiteral("Small"), &Lucide::named(u"plus"), ButtonVariant::primary,
                                 ControlSize::sm),
                     new MButton(QStringLiteral("Medium"), &Lucide::named(u"plus"), ButtonVariant::secondary,
                                 ControlSize::md),
                     new MButton(QStringLiteral("Large"), &Lucide::named(u"plus"), ButtonVariant::outline,
                                 ControlSize::lg)}));
    auto* full = new MButton(QStringLiteral("Full width"), &Lucide::named(u"arrow-right"));
    full->setFull(true);
    // Laid out vertically, because there the item gets no alignment and can take the full width; a
    // horizontal row would add a stretch beside it.
    rows.append(row(QStringLiteral("Full"), {full}, true));
    rows.append(row(QStringLiteral("Spinner 12, 14, 16, 24"),
                    {new Spinner(12), new Spinner(14, Palette::textMuted),
                     new Spinner(16, Palette::brandText), new Spinner(24)}));
    return column(rows, 14);
}

QWidget* smallControlsPage(bool) {
    QList<QWidget*> rows;
    // std::pair{...} turns both names into const char*, so the two entries have one type, which
    // the braced list needs. Two variants by two sizes make four rows of five buttons.
    for (const auto& [name, variant] :
         {std::pair{"ghost", ButtonVariant::ghost}, std::pair{"primary", ButtonVariant::primary}}) {
        for (ControlSize size : {ControlSize::sm, ControlSize::md}) {
            auto* rest =
                new IconButton(Lucide::named(u"settings"), QStringLiteral("Settings"), size, false, variant);
            auto* hovered =
                new IconButton(Lucide::named(u"settings"), QStringLiteral("Settings"), size, false, variant);
            hover(hovered);
            auto* active =
                new IconButton(Lucide::named(u"settings"), QStringLiteral("Settings"), size, true, variant);
            auto* pressed =
                new IconButton(Lucide::named(u"settings"), QStringLiteral("Settings"), size, false, variant);
            press(pressed);
            auto* disabled =
                new IconButton(Lucide::named(u"settings"), QStringLiteral("Settings"), size, false, variant);
            // Hovered first and disabled afterwards, so the picture shows a button switched off
            // under the pointer.
            hover(disabled);
            disabled->setEnabled(false);
            rows.append(row(QStringLiteral("IconButton %1 %2: rest, hover, active, pressed, disabled")
                                .arg(QLatin1String(name),
                                     size == ControlSize::sm ? QStringLiteral("sm") : QStringLiteral("md")),
                            {rest, hovered, active, pressed, disabled}));
        }
    }
    auto* undo = new MButton(QStringLiteral("Undo"), nullptr, ButtonVariant::ghost, ControlSize::sm);
    rows.append(
        row(QStringLiteral("Settled: done (with an action), off, busy"),
            {new Settled(Settled::Tone::done, Lucide::named(u"pause"), QStringLiteral("Connected to Slack"),
                         undo),
             new Settled(Settled::Tone::off, Lucide::named(u"pause"), QStringLiteral("Paused")),
             new Settled(Settled::Tone::busy, Lucide::named(u"pause"), QStringLiteral("Connecting…"))},
            true));
    rows.append(
        row(QStringLiteral("InfoTip (closed, open in the popovers page); with no items nothing shows"),
            {new InfoTip(QStringLiteral("About"), {QStringLiteral("One")}),
             new InfoTip(QStringLiteral("Empty"), {})}));
    return column(rows, 14);
}

QWidget* fieldsPage(bool) {
    QList<QWidget*> rows;
    auto* name = new InputField(QStringLiteral("Your name"));
    rows.append(new Field(QStringLiteral("Name"), name, QStringLiteral("Shown to your workspace.")));
    auto* filled = new InputField(QStringLiteral("Email"));
    filled->setText(QStringLiteral("ada@example.com"));
    auto* focused = new Field(QStringLiteral("Email (focused)"), filled);
    // Keyboard focus belongs to one widget at a time and both sides of the page share a window, so
    // real focus couldn't show in the two copies at once. The override asks for the focused look
    // instead.
    filled->setFocusedOverride(true);
    rows.append(focused);
    auto* secret = new InputField(QStringLiteral("Password"), true);
    secret->setText(QStringLiteral("hunter22"));
    // Both a help text and a problem text are given, to show what the field does when it has the
    // two at once.
    rows.append(new Field(QStringLiteral("Password"), secret, QStringLiteral("help"),
                          QStringLiteral("That password is too short.")));
    auto* disabled = new InputField(QStringLiteral("Disabled"));
    disabled->setText(QStringLiteral("Can't touch this"));
    disabled->setEnabled(false);
    rows.append(new Field(QStringLiteral("Disabled"), disabled));
    auto* notes = new TextArea(QStringLiteral("Write a note…"), 0);
    rows.append(new Field(QStringLiteral("Notes"), notes));
    // The current choice is given by an option's key, not by its label: "fr" picks Français here,
    // and the small one picks by the number 1.
    auto* select = new SelectField({{QStringLiteral("en"), QStringLiteral("English")},
                                    {QStringLiteral("fr"), QStringLiteral("Français")}},
                                   QStringLiteral("fr"));
    auto* small = new SelectField({{1, QStringLiteral("Small select")}}, 1, true);
    rows.append(row(QStringLiteral("SelectField normal and small"), {select, small}, true));
    auto* on = new MSwitch(QStringLiteral("On"), true);
    auto* off = new MSwitch(QStringLiteral("Off"), false);
    auto* disabledOn = new MSwitch(QStringLiteral("Disabled"), true);
    disabledOn->setEnabled(false);
    rows.append(row(QStringLiteral("MSwitch on, off, disabled"), {on, off, disabledOn}));
    return column(rows, 12);
}

QWidget* pickersPage(bool) {
    QList<QWidget*> rows;
    // The days are written out, today included, so the grids don't change with the date on which
    // the gallery is run.
    auto* days = new MonthGrid(QStringLiteral("2026-03-14"), QStringLiteral("2026-03-04"), std::nullopt, true,
                               QStringLiteral("2026-03-18"));
    // Today lies in May while the chosen day lies in March, so the two fall on different cells
    // once the grid shows months.
    auto* months = new MonthGrid(QStringLiteral("2026-03-14"), std::nullopt, std::nullopt, false,
                                 QStringLiteral("2026-05-18"));
    // A grid starts on its days, as the one above does, and has to be switched over before the
    // picture.
    months->toggleMonths();
    rows.append(row(QStringLiteral("MonthGrid: days (min 4 March, today 18th) and months"), {days, months}));
    auto* date = new DateField(QStringLiteral("2026-03-14"), QStringLiteral("Pick a day"));
    date->setTodayProvider([] { return QStringLiteral("2026-03-10"); });
    auto* noDate = new DateField(QString(), QStringLiteral("Pick a day"));
    rows.append(row(QStringLiteral("DateField with a day, and empty"), {date, noDate}, true));
    auto* time = new TimeField(QStringLiteral("09:30"), std::nullopt, std::nullopt, QStringLiteral("Start"));
    auto* noTime =
        new TimeField(QString(), QStringLiteral("09:00"), QStringLiteral("No end"), QStringLiteral("End"));
    rows.append(row(QStringLiteral("TimeField with a time, and empty with its no-time wording"),
                    {time, noTime}, true));
    return column(rows, 14);
}

// The same wait as settle() in GalleryPage.cpp, which is local to that file. The popovers aren't
// drawn by renderPage(), so its waits don't cover them.
void settleFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Opens each kind of popover, light and dark, and saves what it shows.
int renderPopovers(const QString& folder) {
    // Counts pictures, not kinds of popover: three on each of the two sides, so 6 at most, the
    // number main() adds to its total.
    int failures = 0;
    for (bool dark : {false, true}) {
        const QString side = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // A new host for each side, made on the stack, so the fields of the light side are gone
        // before the dark one begins.
        QWidget host;
        Appearance::force(&host, dark ? ColorScheme::dark : ColorScheme::light);
        auto* layout = new QVBoxLayout(&host);
        auto* date = new DateField(QStringLiteral("2026-03-14"), QStringLiteral("Pick a day"), std::nullopt,
                                   std::nullopt, true);
        date->setTodayProvider([] { return QStringLiteral("2026-03-18"); });
        auto* time = new TimeField(QStringLiteral("09:30"), QStringLiteral("09:00"), std::nullopt,
                                   QStringLiteral("End"));
        auto* tip =
            new InfoTip(QStringLiteral("About"), {QStringLiteral("Works with any agent that reads MCP."),
                                                  QStringLiteral("Keys stay on this computer."),
                                                  QStringLiteral("Revoke access at any time in Settings.")});
        layout->addWidget(date);
        layout->addWidget(time);
        layout->addWidget(tip);
        host.resize(320, 200);
        host.show();
        // Lets the window be shown and laid out first, as a popover opened from a field needs the
        // field in its final place.
        settleFor(50);
        date->open();
        settleFor(250);
        // The tests run in order: without a popover nothing is grabbed, and a picture that can't
        // be written counts as a failure just as a missing popover does.
        if (!date->popover() ||
            !date->popover()->grab().save(folder + QStringLiteral("/popover-day-picker-%1.png").arg(side)))
            ++failures;
        date->popover()->withdraw();
        time->openList();
        settleFor(250);
        if (!time->popover() ||
            !time->popover()->grab().save(folder + QStringLiteral("/popover-time-list-%1.png").arg(side)))
            ++failures;
        // Choosing a time is how the list is finished with before the tip opens; the tip in turn
        // gets a second trigger(), the call that opened it.
        time->pick(QStringLiteral("10:00"));
        tip->trigger();
        settleFor(250);
        if (!tip->popover() ||
            !tip->popover()->grab().save(folder + QStringLiteral("/popover-info-tip-%1.png").arg(side)))
            ++failures;
        tip->trigger();
    }
    return failures;
}

// --- Layout kit, dialogs, toasts, markdown and waiting animations ---

QWidget* chip(const QString& text) {
    return new Badge(Badge::Tone::neutral, text);
}

QWidget* flowSample(FlowAlignment alignment) {
    auto* box = new QWidget;
    // Words wrap by width, so the box is held at 300, and the height below must be asked for at
    // that same 300.
    box->setFixedWidth(300);
    auto* flow = new FlowLayout(Spacing::sm, Spacing::xsPlus, alignment, box);
    // Short and long words mixed, so the lines end at different places and the three alignments
    // can be told apart.
    for (const char* word :
         {"Meetings", "Design review", "Q3", "Hiring", "A much longer tag", "Budget", "Notes"})
        flow->addWidget(chip(QString::fromUtf8(word)));
    box->setMinimumHeight(flow->heightForWidth(300)); // the gallery sizes its window from size hints
    return box;
}

QWidget* flowPage(bool) {
    // The 8 and 6 in the caption are typed in by hand for Spacing::sm and Spacing::xsPlus in
    // flowSample() and have to follow them.
    return column({row(QStringLiteral("FlowLayout leading, 300 wide, spacing 8, line spacing 6"),
                       {flowSample(FlowAlignment::leading)}),
                   row(QStringLiteral("center"), {flowSample(FlowAlignment::center)}),
                   row(QStringLiteral("trailing"), {flowSample(FlowAlignment::trailing)})});
}

QWidget* pageKitPage(bool) {
    auto* parts = new Parts;
    auto* people = new QWidget;
    auto* list = new QVBoxLayout(people);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    list->addWidget(new Row(QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com"),
                            new Avatar(QString(), QStringLiteral("Ada Lovelace"), 32),
                            new Badge(Badge::Tone::brand, QStringLiteral("Owner"))));
    list->addWidget(new Row(QStringLiteral("A row without a sub line"), QString(),
                            new Icon(Lucide::named(u"calendar-days"), 18), new MSwitch(QString(), true)));
    parts->addPart(new Part(QStringLiteral("People"), 3,
                            new MButton(QStringLiteral("Invite"), &Lucide::named(u"user-plus"),
                                        ButtonVariant::secondary, ControlSize::sm),
                            people));
    auto* cardText =
        new TokenLabel(QStringLiteral("An MCard with 20 points of padding."), systemFont(13), Palette::text);
    parts->addPart(new Part(QStringLiteral("Card, count 0 shows nothing"), 0, nullptr,
                            new MCard(Spacing::lgPlus, cardText)));
    auto* empty =
        new Empty(&Lucide::named(u"list-checks"), QStringLiteral("No tasks yet"),
                  QStringLiteral("Tasks you add, or that Nolvar finds in your meetings, show up here."),
                  new MButton(QStringLiteral("Add a task"), &Lucide::named(u"plus")));
    empty->setMinimumHeight(240);
    parts->addPart(new Part(std::nullopt, std::nullopt, nullptr, empty));
    auto* page = new Page(QStringLiteral("Tasks and people"),
                          {new IconButton(Lucide::named(u"search"), QStringLiteral("Search")),
                           new MButton(QStringLiteral("New"), &Lucide::named(u"plus"))},
                          parts);
    // Held at a fixed size so the page is laid out as in a window of that size; 640 has to fit in
    // the 700 that main() gives this page, less the canvas's margins.
    page->setFixedSize(640, 860);
    auto* narrow = new Page(QStringLiteral("A page title long enough to wrap onto a third line when narrow"),
                            {new MButton(QStringLiteral("Action"))}, new QWidget);
    narrow->setFixedSize(340, 260);
    return column({row(QStringLiteral("Page (title with actions), Parts of Part, Row, MCard, Empty"), {page}),
                   row(QStringLiteral("Narrow page: actions under a two-line title"), {narrow})});
}

// A made-up profile whose workspace has the given kind. Its personal id, "p1", is the one
// marksPage() passes to OwnMark, and the workspace name is what the toggle's caption quotes, so
// changing either here needs the same change there.
Me galleryProfile(const QString& kind) {
    Me me;
    me.account.name = QStringLiteral("Ada Lovelace");
    me.account.email = QStringLiteral("ada@example.com");
    me.workspace.kind = kind;
    me.workspace.name = QStringLiteral("Acme");
    me.personal = QStringLiteral("p1");
    return me;
}

QWidget* marksPage(bool) {
    QList<QWidget*> badges;
    const std::pair<const char*, Badge::Tone> tones[] = {{"Neutral", Badge::Tone::neutral},
                                                         {"Brand", Badge::Tone::brand},
                                                         {"Done", Badge::Tone::success},
                                                         {"Late", Badge::Tone::warning},
                                                         {"Failed", Badge::Tone::danger}};
    for (const auto& [text, tone] : tones)
        badges.append(new Badge(tone, QString::fromUtf8(text)));
    badges.append(new Badge(Badge::Tone::brand, QStringLiteral("Private"), &Lucide::named(u"lock")));
    // The spaces around "plato", like those before "acme" below, belong to the sample: they show
    // what a mark makes of a name that wasn't trimmed.
    QList<QWidget*> avatars = {new Avatar(QString(), QStringLiteral("Ada Lovelace"), 28),
                               new Avatar(QString(), QStringLiteral("grace.hopper@example.com"), 40),
                               new Avatar(QString(), QStringLiteral("  plato "), 40),
                               new Avatar(QString(), QString(), 28)};
    Space team;
    team.name = QStringLiteral("  acme");
    Space personal;
    personal.kind = QStringLiteral("personal");
    QList<QWidget*> spaces = {new SpaceMark(team, std::nullopt, 28), new SpaceMark(team, std::nullopt, 40),
                              new SpaceMark(personal, galleryProfile(QStringLiteral("team")), 28),
                              new SpaceMark(personal, std::nullopt, 28)};
    const Me inTeam = galleryProfile(QStringLiteral("team"));
    QList<QWidget*> own = {new OwnMark(inTeam, QStringLiteral("p1")), new OwnToggle(inTeam, false),
                           new OwnToggle(inTeam, true)};
    return column(
        {row(QStringLiteral("Badge: neutral, brand, success, warning, danger; with an icon"), badges),
         row(QStringLiteral("Avatar: 28 and 40, e-mail, one word, empty"), avatars),
         row(QStringLiteral("SpaceMark: team 28 and 40, personal with and without a profile"), spaces),
         row(QStringLiteral("OwnMark; OwnToggle off (\"In Acme\") and on"), own)});
}

QWidget* markdownPage(bool) {
    // Each piece is an edge case for the parser: tags as plain text, a nested item, a numbered
    // list that goes from 3 to 7, a table whose last row has two cells for three columns, and bold
    // that isn't closed. Tidying the text would lose them.
    const QString text = QStringLiteral(
        "Here is **the summary** of the call, with <b>tags</b> shown as written.\n"
        "A second line of the same paragraph.\n\n"
        "- First point with **bold**\n- Second point, long enough to wrap onto a second line in this column\n"
        "  - an indented item joins the list\n\n"
        "3. Numbered from one\n7. whatever the source says\n\n"
        "| Person | Task | Due |\n|---|---|---|\n| Ada | Draft the **plan** | Friday |\n| Grace | Review "
        "|\n\n"
        "**unclosed bold and # heading marks stay as written");
    auto* view = new MarkdownView(text, TextStep::base, Palette::text);
    auto* small = new MarkdownView(QStringLiteral("Step **sm** in the muted colour.\n\n- one\n- two"),
                                   TextStep::sm, Palette::textMuted);
    // The gallery sizes its window from size hints; give the wrapping views their height at this width.
    view->setMinimumHeight(view->heightForWidth(512));
    // Must be the width the column really gets, the page's 560 in main() less the canvas's
    // margins; at another width the text could wrap into a different number of lines.
    small->setMinimumHeight(small->heightForWidth(512));
    return column({view, small}, 16);
}

// A stand-in window for the overlays.
QWidget* fakeWindow(int width, int height) {
    auto* window = new QWidget;
    window->setFixedSize(width, height);
    // A child widget doesn't paint its background by itself, and this one becomes a child of the
    // canvas; without the fill the canvas would show through.
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(
        new TokenLabel(QStringLiteral("Window content under the overlay"), systemFont(15), Palette::text));
    layout->addWidget(new MButton(QStringLiteral("A button underneath")));
    layout->addStretch();
    return window;
}

QWidget* dialogPage(bool) {
    auto* window = fakeWindow(620, 440);
    new DialogHost(window);
    auto* body = new QWidget;
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    auto* name = new InputField(QStringLiteral("Name"));
    name->setText(QStringLiteral("Quarterly planning"));
    form->addWidget(new Field(QStringLiteral("Title"), name));
    auto* dialog = new Dialog(window, QStringLiteral("Rename chat"),
                              QStringLiteral("A new title for this chat, shown in the sidebar."), false, body,
                              {new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost),
                               new MButton(QStringLiteral("Save"))});
    // Waits for the next turn of the event loop, which comes in renderPage()'s settle(), after the
    // window has been put in its canvas and sized. Passing the dialog as context drops the call
    // should it be deleted first.
    QTimer::singleShot(0, dialog, [dialog] { dialog->present(); });
    return window;
}

QWidget* toastsPage(bool) {
    auto* window = fakeWindow(620, 300);
    auto* host = new ToastHost(window);
    // Put off like the dialog above, so the toasts come up in a window that already has its place,
    // and within the wait before the picture.
    QTimer::singleShot(0, host, [host] {
        // A plain notice, a longer one marked true, and one with an action, whose handler is empty
        // because nothing clicks it. Each has an id of its own.
        host->setItems(
            {ToastItem{QUuid::createUuid(), QStringLiteral("Acme is ready")},
             ToastItem{QUuid::createUuid(),
                       QStringLiteral("We couldn't reach Nolvar. Check your connection and try again."),
                       true},
             ToastItem{QUuid::createUuid(), QStringLiteral("Chat deleted"), false, QStringLiteral("Undo"),
                       [] {}}});
    });
    return window;
}

// One menu icon with its name. menuIcon() gets no widget to take the appearance from, so the icon
// looks the same on both sides, while the name beside it is coloured by the side it stands in.
class MenuIconSample : public QWidget {
public:
    explicit MenuIconSample(const QString& name) : m_name(name) { setFixedSize(110, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QIcon icon = menuIcon(Lucide::named(m_name), 16);
        icon.paint(&p, QRect(0, 4, 16, 16));
        p.setPen(Palette::text.on(this));
        p.setFont(systemFont(13));
        p.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignVCenter, m_name);
    }

private:
    QString m_name;
};

QWidget* ticksPage(bool) {
    // Both run by themselves, so what the picture catches depends on the 300 ms settle() in
    // renderPage(); another wait there would make the 0.3 s in the caption wrong.
    auto* row1 = new QWidget;
    auto* line = new QHBoxLayout(row1);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new TickMark(18));
    line->addWidget(
        new ErasingText(QStringLiteral("Send the deck to the board"), systemFont(13), Palette::text));
    line->addStretch();
    QList<QWidget*> icons;
    for (const char* name : {"pencil", "trash-2", "link-2", "log-out"})
        icons.append(new MenuIconSample(QString::fromLatin1(name)));
    return column(
        {row(QStringLiteral("TickMark 18 and ErasingText, 0.3 s into their 0.5 s"), {row1}),
         row(QStringLiteral("TickMark 32"), {new TickMark(32)}),
         row(QStringLiteral("menuIcon at 16, in the app's appearance (light here, on both sides)"), icons)});
}

// The thinking model drawn at a fixed loop time.
class ConstructFrame : public QWidget {
public:
    ConstructFrame(double t, bool still, int side) : m_t(t), m_still(still) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Every frame asks for the model with the same 300 and brings only its own time, size and
        // stillness, so a repaint asks for the same picture.
        ConstructModel::cached(300)->draw(p, m_still, Appearance::isDark(this), width(), height(), m_t);
    }

private:
    double m_t;
    bool m_still;
};

QWidget* thinkingPage(bool) {
    QList<QWidget*> frames;
    // The live views in the first row are caught wherever they stand at the grab; these are asked
    // for set times, so particular moments of the loop can be looked at on every run.
    for (double t : {0.7, 2.2, 3.0, 4.7, 5.6, 6.2})
        frames.append(new ConstructFrame(t, false, 72));
    return column({row(QStringLiteral("Thinking 32 and 48 (live)"), {new Thinking(32), new Thinking(48)}),
                   row(QStringLiteral("Loop times 0.7, 2.2, 3.0, 4.7, 5.6, 6.2 at 72"), frames),
                   row(QStringLiteral("Still (reduced motion) at 48 and 120"),
                       {new ConstructFrame(4.7, true, 48), new ConstructFrame(4.7, true, 120)})});
}

// The summarizing cloud at a fixed time, gathered or loose.
class ConstellationFrame : public QWidget {
public:
    // Each model draws its numbers from one shared generator, which carries on from one instance
    // to the next. Runs repeat as long as the frames are made in the same order; a frame added in
    // front gives those after it other numbers.
    explicit ConstellationFrame(double t)
        : m_model(800, std::nullopt, [] { return random().generateDouble(); }), m_t(t) {
        // Set before the loop, as the scratch image and draw() read the size from the widget: 300
        // by 260.
        setFixedSize(300, 260);
        // Run the frames up to t, so the turning has built up as it would on screen.
        QImage scratch(size(), QImage::Format_ARGB32_Premultiplied);
        // What is drawn here is thrown away; what counts is the state left in the model. Declared
        // after the image, the painter ends before the image goes, as Qt requires.
        QPainter p(&scratch);
        // Steps of 1/60 s: about 18 draws for t = 0.3 and about 210 for t = 3.5.
        for (double step = 0; step < m_t; step += 1.0 / 60)
            m_model.draw(p, false, width(), height(), step, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_model.draw(p, false, width(), height(), m_t, 0);
    }

private:
    static QRandomGenerator& random() {
        static QRandomGenerator generator(7); // the same picture on every run
        return generator;
    }
    ConstellationModel m_model;
    double m_t;
};

QWidget* summarizingPage(bool) {
    auto* live = new Summarizing;
    live->setFixedWidth(560);
    return column({row(QStringLiteral("Summarizing (live, just started)"), {live}),
                   row(QStringLiteral("The cloud loose (t = 0.3) and gathered (t = 3.5)"),
                       {new ConstellationFrame(0.3), new ConstellationFrame(3.5)})});
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    // Made first, since saving a picture doesn't create its folder.
    QDir().mkpath(folder);
    // Fonts and style come before any page is built, so that the samples are measured and drawn
    // with them.
    registerFonts();
    NolvarStyle::install();

    // Local to main(), where it hides the design system's own Page.
    struct Page {
        const char* name;
        Builder build;
        int width;
    };
    // The name becomes the file name, so two alike would overwrite each other. The width is that
    // of one side: at 560 the picture is 1120 wide before any screen scaling. It has to be wide
    // enough for the page's fixed-size samples.
    const Page pages[] = {
        {"palette", palettePage, 560},
        {"type", typePage, 600},
        {"icons", iconsPage, 760},
        {"icon-sizes-and-mark", iconSizesPage, 560},
        {"buttons", buttonsPage, 660},
        {"small-controls", smallControlsPage, 620},
        {"fields", fieldsPage, 460},
        {"pickers", pickersPage, 620},
        {"flow-layout", flowPage, 400},
        {"page-kit", pageKitPage, 700},
        {"badges-avatars-marks", marksPage, 620},
        {"markdown", markdownPage, 560},
        {"dialog-host", dialogPage, 680},
        {"toast-host", toastsPage, 680},
        {"ticks-and-menu-icons", ticksPage, 520},
        {"thinking", thinkingPage, 560},
        {"summarizing", summarizingPage, 680},
    };
    int failures = 0;
    for (const auto& page : pages) {
        if (!renderPage(folder, QString::fromLatin1(page.name), page.build, page.width))
            ++failures;
    }
    failures += renderPopovers(folder);
    // The 6 is renderPopovers()'s three pictures on two sides. With the 17 pages that makes 23
    // pictures; 2 failures would print 21 rendered, 2 failed. A picture added there must be added
    // to the 6.
    std::printf("%d pages rendered to %s, %d failed\n", int(std::size(pages)) + 6 - failures,
                qPrintable(QDir(folder).absolutePath()), failures);
    // Not 0 for any failure, so a script that runs the gallery can tell.
    return failures == 0 ? 0 : 1;
}
