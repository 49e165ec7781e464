/*
 * Shows the séance for editing and carries out its actions: starting, stopping, sending, exporting
 * and deleting. build, buildMenus and buildDialogs create and connect the widgets; refresh then
 * copies the séance's values into them and runs again on its change signals. Edits go the other
 * way: a field or menu writes to the séance, whose signal leads back here, and comparisons end the
 * loop. The measured width and the compact look decide whether the transcript appears beside the
 * notes or in a dialog. Sending and deleting are coroutines that can outlast the screen, so they
 * check guarded pointers after each wait.
 */
#include "seance/screens/SeanceScreen.h"

#include "client/Settings.h"
#include "design/Appearance.h"
#include "design/BrandText.h"
#include "design/Compact.h"
#include "design/Dialog.h"
#include "design/Ease.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MenuAnchor.h"
#include "design/MenuItem.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Presence.h"
#include "design/TextArea.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "seance/Seance.h"
#include "seance/SeanceSnapshot.h"
#include "seance/screens/CenteredColumnLayout.h"
#include "seance/screens/FactChip.h"
#include "seance/screens/GrowingTextEdit.h"
#include "seance/screens/SeanceBar.h"
#include "seance/screens/TranscriptPanel.h"
#include "session/AppModel.h"

#include <QActionGroup>
#include <QClipboard>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

using C = SeanceState::Case;

namespace {

// Besides the tab this takes the whole Unicode space-separator category, no-break space included,
// but not line breaks.
bool isSpaceOrTab(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Narrows the half-open range [start, end) from both sides. For blank text the first loop carries
// start up to end, the second stops at once, and the result is empty.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Finishing does not count as recording here; callers that must cover a stop under way test for it
// separately.
bool isRecording(const SeanceState& state) {
    return state.is(C::preparing) || state.is(C::listening);
}

QFont kickerFont() {
    QFont font = systemFont(11, semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
    return font;
}

// A file name for the export: the title without the characters that cannot stand in a name.
QString exportFileName(const QString& title) {
    // "a/b" becomes "a-b.txt". An empty name or one with a leading dot gets the prefix, so ".plan"
    // becomes "Séance .plan.txt" and is not a hidden file on Unix systems.
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QChar(0), QLatin1Char(' '));
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Séance "));
    return name + QStringLiteral(".txt");
}

} // namespace

// The transcript beside the notes: 340 points on the surface colour, with a 1-point line along its edge.
// It comes and goes with a fade while its width eases, so the notes column gives way smoothly (without
// the width change when the desktop asks for less motion). The transcript keeps its own width throughout,
// so its rows are not measured again on every step.
class SeanceScreen::SidePanel : public QWidget {
public:
    // Takes over the transcript panel as its child. The panel begins shown at full width with no
    // effect installed, matching the initial values of m_shown and m_progress; the screen's first
    // refresh hides it when there is no room.
    SidePanel(TranscriptPanel* panel, QWidget* parent) : QWidget(parent), m_panel(panel) {
        panel->setParent(this);
        setFixedWidth(panelWidth);
        const Ease& ease = quickEase();
        setEase(m_ease, ease);
        connect(&m_ease, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { apply(value.toDouble()); });
        connect(&m_ease, &QVariantAnimation::finished, this, [this] { settle(); });
    }

    // Shows or hides the panel, easing when `animate`.
    void setShown(bool shown, bool animate) {
        // refresh calls this with `animate` false on every séance change, so a repeated target has
        // to return here: going on would stop a running ease and jump to its end. With `animate`
        // true, a repeated target returns only while an ease is running.
        if (shown == m_shown && (m_ease.state() == QAbstractAnimation::Running || !animate))
            return;
        m_shown = shown;
        // Stopping does not emit finished, so settle is not run and m_progress keeps the value
        // reached so far.
        m_ease.stop();
        if (shown)
            setPresent(this, true);
        // Nothing would be seen of an ease on a hidden widget, so the end state is set directly.
        if (!animate || !isVisible()) {
            settle();
            return;
        }
        // Read at the start of each ease and held until the next, so a change of the desktop
        // setting cannot switch the width behaviour halfway.
        m_still = Appearance::shared().reducedMotion();
        // Sets the starting width and opacity before the ease runs. settle leaves a hidden panel
        // at the full 340, so without this step it could appear at full size for a moment.
        apply(m_progress);
        // Starting from m_progress lets a toggle in mid-ease turn round without a jump: a panel
        // that has faded to 0.4 and is shown again runs from 0.4 to 1.
        m_ease.setStartValue(m_progress);
        m_ease.setEndValue(shown ? 1.0 : 0.0);
        m_ease.start();
    }

    // How far in the panel is, from 0 to 1.
    double progress() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The transcript is 339 wide and aligned to the right edge. At full width it starts at x =
        // 1, beside the line; at width 170 it starts at x = -169, so its left part is cut off and
        // it is not laid out again.
        m_panel->setGeometry(width() - (panelWidth - 1), 0, panelWidth - 1, height());
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::surface.on(this));
        // Drawn at this widget's own left edge, so the line follows the edge while the width
        // eases.
        painter.fillRect(QRect(0, 0, 1, height()), Palette::line.on(this));
    }

private:
    void apply(double progress) {
        m_progress = progress;
        // Half way in, at 0.5, the width is 340 * 0.5 = 170. With reduced motion the width stays
        // at 340 and only the opacity changes.
        setFixedWidth(m_still ? panelWidth : int(std::lround(panelWidth * progress)));
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!fade) {
            // Created on the first step and reused on the later ones. The widget owns the effect
            // once it is set, and clearing it in settle deletes it, so no pointer to it may be
            // kept.
            fade = new QGraphicsOpacityEffect;
            setGraphicsEffect(fade);
        }
        fade->setOpacity(progress);
    }

    // Puts the panel in its end state, either when an ease finishes or directly when nothing is
    // animated. It goes by m_shown, the target, and not by the last value the ease gave.
    void settle() {
        m_progress = m_shown ? 1 : 0;
        // The effect renders through a pixmap; drop it once the panel is in place.
        setGraphicsEffect(nullptr);
        // The full width is restored even when the panel is about to be hidden; apply narrows it
        // again when it next eases in.
        setFixedWidth(panelWidth);
        if (!m_shown)
            setPresent(this, false);
    }

    TranscriptPanel* m_panel;
    QVariantAnimation m_ease;
    // The state last asked for, not what can be seen: while the panel fades out this is already
    // false.
    bool m_shown = true;
    // True while the current ease changes opacity alone.
    bool m_still = false;
    // The value last applied, which is also where a reversed ease begins.
    double m_progress = 1;
};

// The order matters: buildMenus connects to chips that build creates, and refresh uses widgets and
// actions from both, so it comes after them. The saved transcript choice is read before the first
// refresh needs it.
SeanceScreen::SeanceScreen(AppModel& app, Seance& seance, std::shared_ptr<Scheduler> clock, QWidget* parent)
    : QWidget(parent), m_app(app), m_seance(seance), m_clock(std::move(clock)) {
    m_transcript = settings::seanceTranscript.read();
    build();
    buildMenus();
    buildDialogs();

    // The slots that update the text fields were connected in build, and slots run in the order
    // they were connected, so the title and notes fields are up to date before refresh runs for
    // the same signal.
    for (auto signal : {&Seance::stateChanged, &Seance::linesChanged, &Seance::notesChanged,
                        &Seance::plannedChanged, &Seance::typedTitleChanged, &Seance::participantsChanged,
                        &Seance::settingsChanged, &Seance::startedAtChanged})
        connect(&seance, signal, this, &SeanceScreen::refresh);
    // The running time changes far less than the other signals do, so it updates the date chip
    // alone and skips the full refresh.
    connect(&seance, &Seance::elapsedChanged, this, &SeanceScreen::refreshChips);
    // Both transcript panels hold a copy of the first name and have to be told of a new one;
    // refresh is needed because the space chip depends on the workspace.
    connect(&app, &AppModel::meChanged, this, [this] {
        m_panel->setMe(firstName());
        m_readingPanel->setMe(firstName());
        refresh();
    });
    refresh();
}

SeanceScreen::~SeanceScreen() = default;

// Defined here because the header only declares SidePanel, so its members cannot be used there.
double SeanceScreen::sidePanelProgress() const {
    return m_side->progress();
}

void SeanceScreen::build() {
    auto* notesColumn = new QWidget(this);
    m_scroll = new QScrollArea(notesColumn);
    // No stop of its own for Tab; a click lets the keys scroll it.
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so the text wraps and no horizontal scroll bar
    // is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // The limit comes to 760 + 48 = 808. The side margins that applyCompact sets lie inside the
    // column, so the text itself is narrower.
    auto* centre = new CenteredColumnLayout(maxColumnWidth + 48, content);
    auto* column = new QWidget(content);
    centre->addWidget(column);
    auto* stack = new QVBoxLayout(column);
    stack->setSpacing(0);

    // Header.
    m_header = new QWidget(column);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(Spacing::sm);
    m_kicker = new TokenLabel(QStringLiteral("Séance").toUpper(), kickerFont(), Palette::textFaint, m_header);
    header->addWidget(m_kicker, 0, Qt::AlignVCenter);
    header->addStretch(1);
    stack->addWidget(m_header);
    stack->addSpacing(Spacing::lg);

    // Title.
    m_title = new GrowingTextEdit(column);
    m_title->setTextFont(BrandText{TextStep::xxxl, true}.font());
    m_title->setMaxLines(3);
    m_title->setSingleParagraph(true);
    m_title->setAccessibleName(QStringLiteral("Name"));
    // The séance keeps its name and notes as they are typed.
    HeldInput::setKeeping(m_title, HeldInput::Keeping::byOwner);
    // Set before the connection below is made, so filling the field does not count as an edit.
    m_title->setTextIfChanged(m_seance.typedTitle());
    // Only the user's edits are assigned; the model's own changes come back equal and are not echoed.
    connect(m_title, &QTextEdit::textChanged, this, [this] {
        if (m_title->toPlainText() != m_seance.typedTitle())
            m_seance.setTypedTitle(m_title->toPlainText());
    });
    stack->addWidget(m_title);
    stack->addSpacing(Spacing::lg);

    // Facts.
    auto* facts = new QWidget(column);
    auto* flow = new FlowLayout(Spacing::sm, std::nullopt, FlowAlignment::leading, facts);
    flow->setContentsMargins(0, 0, 0, 0);
    m_dateChip = new FactChip(Lucide::named(u"calendar-days"), QString(), false, facts);
    m_whoChip = new FactChip(Lucide::named(u"users"), QString(), true, facts);
    m_whoChip->setAccessibleName(QStringLiteral("Who is here"));
    // The language and where chips open the menu of their choices.
    m_languageChip = new FactChip(Lucide::named(u"languages"), QString(), true, facts);
    MenuAnchor::make(m_languageChip);
    m_languageChip->setAccessibleName(QStringLiteral("Language"));
    m_whereChip = new FactChip(Lucide::named(u"mic"), QString(), true, facts);
    MenuAnchor::make(m_whereChip);
    m_whereChip->setAccessibleName(QStringLiteral("A call or a room"));
    m_spaceChip = new FactChip(Lucide::named(u"lock"), QString(), true, facts);
    for (FactChip* chip : {m_dateChip, m_whoChip, m_languageChip, m_whereChip, m_spaceChip})
        flow->addWidget(chip);
    // m_whoDialog does not exist yet; buildDialogs creates it later. The lambda reads the member
    // at the click, so the order does no harm.
    connect(m_whoChip, &QAbstractButton::clicked, this, [this] { m_whoDialog->present(); });
    connect(m_spaceChip, &QAbstractButton::clicked, this,
            [this] { m_seance.setToPersonal(!m_seance.toPersonal()); });
    stack->addWidget(facts);
    stack->addSpacing(Spacing::xxl);

    // Notes.
    m_notes = new GrowingTextEdit(column);
    m_notes->setTextFont(systemFont(18));
    m_notes->setLineSpacing(Spacing::xs);
    m_notes->setMinHeight(280);
    m_notes->setPlaceholderText(QStringLiteral("Write notes here"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    HeldInput::setKeeping(m_notes, HeldInput::Keeping::byOwner);
    m_notes->setTextIfChanged(m_seance.notes());
    connect(m_notes, &QTextEdit::textChanged, this, [this] {
        // Text that came from the séance is equal here and is not written back. Without the test,
        // notesChanged and textChanged could keep calling each other.
        if (m_notes->toPlainText() != m_seance.notes())
            m_seance.setNotes(m_notes->toPlainText());
    });
    connect(&m_seance, &Seance::notesChanged, this, [this] { m_notes->setTextIfChanged(m_seance.notes()); });
    connect(&m_seance, &Seance::typedTitleChanged, this,
            [this] { m_title->setTextIfChanged(m_seance.typedTitle()); });
    stack->addWidget(m_notes);
    // Takes up the height left over in a tall window, so the header and title stay at the top.
    stack->addStretch(1);
    m_scroll->setWidget(content);

    m_bar = new SeanceBar(m_seance, notesColumn);
    // The bar only asks; the actions are carried out here, where the error, the confirmation and
    // the navigation are at hand.
    connect(m_bar, &SeanceBar::startRequested, this, &SeanceScreen::startListening);
    connect(m_bar, &SeanceBar::stopRequested, this, &SeanceScreen::stopListening);
    connect(m_bar, &SeanceBar::sendRequested, this, &SeanceScreen::sendSeance);
    connect(m_bar, &SeanceBar::deleteRequested, this, &SeanceScreen::askToDelete);

    auto* notesLayout = new QVBoxLayout(notesColumn);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->setSpacing(0);
    notesLayout->addWidget(m_scroll, 1);
    notesLayout->addWidget(m_bar);

    m_panel = new TranscriptPanel(m_seance, firstName(), true);
    m_side = new SidePanel(m_panel, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The notes take all the width that the side panel leaves: 1000 wide with the panel in place
    // gives 660 for the notes.
    row->addWidget(notesColumn, 1);
    row->addWidget(m_side);

    // These two come last because they use the header, scroll area, notes, chips and bar created
    // above.
    makeHeaderButtons();
    applyCompact();
}

// Creates the two header buttons again, because their size is given at construction. New buttons
// do not have the current label, active state or presence, so a refresh must follow. Pointers
// obtained earlier from transcriptButton() or moreButton() are invalid after this.
void SeanceScreen::makeHeaderButtons() {
    auto* header = static_cast<QHBoxLayout*>(m_header->layout());
    // On the first call both pointers are null and delete does nothing. Later, deleting a button
    // also takes it out of the layout and drops its connections.
    delete m_transcriptButton;
    delete m_moreButton;
    const ControlSize size = m_compact ? ControlSize::md : ControlSize::sm;
    m_transcriptButton = new IconButton(Lucide::named(u"scroll-text"), QStringLiteral("Transcript"), size,
                                        false, ButtonVariant::ghost, m_header);
    m_moreButton = new IconButton(Lucide::named(u"ellipsis"), QStringLiteral("More"), size, false,
                                  ButtonVariant::ghost, m_header);
    header->addWidget(m_transcriptButton, 0, Qt::AlignVCenter);
    header->addWidget(m_moreButton, 0, Qt::AlignVCenter);
    // Made after the column they head, they join the Tab order first, as drawn: right after the notes'
    // scroll area, which comes before its content and takes no Tab itself.
    QWidget::setTabOrder(m_scroll, m_transcriptButton);
    QWidget::setTabOrder(m_transcriptButton, m_moreButton);
    connect(m_transcriptButton, &QAbstractButton::clicked, this, &SeanceScreen::toggleTranscript);
    // The button is read when the click comes, and the menu is created after the first call, in
    // buildMenus.
    connect(m_moreButton, &QAbstractButton::clicked, this, [this] {
        MenuAnchor::popup(m_moreButton, m_moreMenu,
                          m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height())));
    });
}

// Needs the language and where chips from build. The menus belong to the screen and are created
// once, so they stay when the header buttons are replaced.
void SeanceScreen::buildMenus() {
    m_moreMenu = new QMenu(this);
    QMenu* exportMenu = m_moreMenu->addMenu(menuIcon(Lucide::named(u"share"), 16), QStringLiteral("Export"));
    exportMenu->addAction(QStringLiteral("Copy"), this, &SeanceScreen::copyExport);
    exportMenu->addAction(QStringLiteral("Save as…"), this, &SeanceScreen::saveExport);
    m_deleteAction = MenuItem::add(m_moreMenu, QStringLiteral("Delete"), &Lucide::named(u"trash-2"),
                                   MenuItem::Role::destructive, [this] { askToDelete(); });

    m_languageMenu = new QMenu(this);
    // An action group is exclusive by default, so checking one language unchecks the one before
    // it.
    auto* languages = new QActionGroup(m_languageMenu);
    for (SeanceLanguage language : allSeanceLanguages()) {
        QAction* action = m_languageMenu->addAction(label(language));
        action->setCheckable(true);
        // refresh compares this value with the séance's language to find the entry to check.
        action->setData(rawValue(language));
        languages->addAction(action);
        // triggered comes from a choice by the user and not from setChecked, so refresh can move
        // the check mark without writing to the séance.
        connect(action, &QAction::triggered, this, [this, language] { m_seance.setLanguage(language); });
    }
    connect(m_languageChip, &QAbstractButton::clicked, this, [this] {
        MenuAnchor::popup(m_languageChip, m_languageMenu,
                          m_languageChip->mapToGlobal(QPoint(0, m_languageChip->height())));
    });

    m_whereMenu = new QMenu(this);
    auto* places = new QActionGroup(m_whereMenu);
    // The flag of each pair is the value for setCaptureSystemAudio. It is also stored in the
    // action, so that refresh can find the current choice.
    const QList<std::pair<QString, bool>> wheres = {
        {QStringLiteral("A call, with this computer's sound"), true}, {QStringLiteral("In the room"), false}};
    for (const auto& [text, call] : wheres) {
        QAction* action = m_whereMenu->addAction(text);
        action->setCheckable(true);
        action->setData(call);
        places->addAction(action);
        // The capture copies the flag under its own name because C++17 does not let a lambda
        // capture a structured binding directly.
        connect(action, &QAction::triggered, this,
                [this, call = call] { m_seance.setCaptureSystemAudio(call); });
    }
    connect(m_whereChip, &QAbstractButton::clicked, this, [this] {
        MenuAnchor::popup(m_whereChip, m_whereMenu,
                          m_whereChip->mapToGlobal(QPoint(0, m_whereChip->height())));
    });
}

void SeanceScreen::buildDialogs() {
    // A widget can have only one parent, so the dialog has a transcript panel of its own beside
    // the one in the side panel. Both read the same séance.
    m_readingPanel = new TranscriptPanel(m_seance, firstName(), false);
    m_readingPanel->setFixedHeight(420);
    m_readingDialog = new Dialog(this, QStringLiteral("Transcript"), std::nullopt, true, m_readingPanel);

    m_whoField = new TextArea(QStringLiteral("Names, roles, companies"), 96, false);
    m_whoField->setText(m_seance.participants());
    m_whoField->setAccessibleName(QStringLiteral("Who is in the room"));
    HeldInput::setKeeping(m_whoField->editor(), HeldInput::Keeping::byOwner);
    // Together with the connection below this keeps field and séance equal. Each side writes only
    // when the values differ, so an edit comes back once and stops, and the field is not reset
    // under the cursor.
    connect(m_whoField, &TextArea::textChanged, this, [this](const QString& text) {
        if (text != m_seance.participants())
            m_seance.setParticipants(text);
    });
    connect(&m_seance, &Seance::participantsChanged, this, [this] {
        if (m_whoField->text() != m_seance.participants())
            m_whoField->setText(m_seance.participants());
    });
    auto* done = new MButton(QStringLiteral("Done"), nullptr, ButtonVariant::primary, ControlSize::md);
    m_whoDialog =
        new Dialog(this, QStringLiteral("Who is in the room"), std::nullopt, false, m_whoField, {done});
    connect(done, &QAbstractButton::clicked, m_whoDialog, &Dialog::dismiss);

    auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    auto* confirm = new MButton(QStringLiteral("Delete"), nullptr, ButtonVariant::danger, ControlSize::md);
    m_deleteDialog = new Dialog(this, QStringLiteral("Delete this séance?"),
                                QStringLiteral("Nothing was sent, and everything is erased now."), false,
                                nullptr, {cancel, confirm});
    connect(cancel, &QAbstractButton::clicked, m_deleteDialog, &Dialog::dismiss);
    // Cancel only closes the dialog. The confirming button goes to deleteSeance, which closes it
    // itself.
    connect(confirm, &QAbstractButton::clicked, this, &SeanceScreen::deleteSeance);
}

// Empty until the account is known; the meChanged connection then passes the name to both
// transcript panels.
QString SeanceScreen::firstName() const {
    return m_app.me() ? m_app.me()->account.firstName() : QString();
}

bool SeanceScreen::isDeleting() const {
    return m_deleteDialog->isPresented();
}

bool SeanceScreen::isReading() const {
    return m_readingDialog->isPresented();
}

bool SeanceScreen::isEditingWho() const {
    return m_whoDialog->isPresented();
}

// isVisibleTo asks whether the button itself has been hidden, so the answer is right even while
// the whole screen is not shown; isVisible would be false then.
IconButton* SeanceScreen::moreButton() const {
    return m_moreButton->isVisibleTo(this) ? m_moreButton : nullptr;
}

FactChip* SeanceScreen::spaceChip() const {
    return m_spaceChip->isVisibleTo(this) ? m_spaceChip : nullptr;
}

// Wording.

namespace {

// "Anna, , Bob," gives Anna and Bob: the split drops the empty piece after the last comma, and the
// check after trimming drops the piece that held only a space.
QStringList participantNames(const QString& participants) {
    QStringList names;
    for (const QString& piece : participants.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = trimSpacesAndTabs(piece);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

} // namespace

// One or two names are written out. From three on the rest are counted: "A, B, C, D" gives "A and
// 3 others". Two names take the join, so the count is at least 2 and the plural fits.
QString SeanceScreen::whoText(const QString& participants) {
    if (participants.trimmed().isEmpty())
        return QStringLiteral("Who is here");
    const QStringList names = participantNames(participants);
    if (names.size() < 3)
        return names.join(QStringLiteral(" and "));
    return names.first() + QStringLiteral(" and ") + QString::number(names.size() - 1) +
           QStringLiteral(" others");
}

QString SeanceScreen::whoList(const QString& participants) {
    const QStringList names = participantNames(participants);
    // This also covers the empty list, on which last() below must not be called.
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// Both day keys use the same zone; otherwise a start near midnight could be worded as the wrong
// day. Without a start the moment is `now`, so the day is compared with itself.
QString SeanceScreen::whenText(const std::optional<QDateTime>& startedAt, const QDateTime& now,
                               const QTimeZone& zone) {
    const QDateTime moment = startedAt.value_or(now);
    return dayLabel(dayKey(moment, zone), dayKey(now, zone)) + QStringLiteral(", ") + clockText(moment, zone);
}

// The title and the day key each take a line; a section follows after a blank line only when it
// has text. A séance without notes or transcript gives just those two lines. `now` matters only
// when there is no start time.
QString SeanceScreen::exportText(const Seance& seance, const QDateTime& now, const QTimeZone& zone) {
    QString text = seance.effectiveTitle() + QLatin1Char('\n');
    text += dayKey(seance.startedAt().value_or(now), zone) + QLatin1Char('\n');
    const QString notes = seance.notes().trimmed();
    if (!notes.isEmpty())
        text += QStringLiteral("\nNotes\n\n") + notes + QLatin1Char('\n');
    const QString transcript = seance.transcriptText(true);
    if (!transcript.isEmpty())
        text += QStringLiteral("\nTranscript\n\n") + transcript + QLatin1Char('\n');
    return text;
}

// Actions.

void SeanceScreen::toggleTranscript() {
    // In a narrow window the button opens the dialog and leaves the saved choice alone, so the
    // side panel returns as the user left it once there is room.
    if (!m_wide) {
        m_readingDialog->present();
        return;
    }
    m_transcript = !m_transcript;
    settings::seanceTranscript.write(m_transcript);
    // refresh runs to its end before the flag is cleared, so this one call eases the panel. A
    // change caused by the window's width takes effect at once.
    m_animateSide = true;
    refresh();
    m_animateSide = false;
}

void SeanceScreen::startListening() {
    setError(std::nullopt);
    // A title of nothing but white space counts as not typed.
    const bool keepTitle = !m_seance.typedTitle().trimmed().isEmpty();
    m_seance.start(keepTitle);
}

void SeanceScreen::stopListening() {
    m_notes->clearFocus();
    m_seance.stop();
}

void SeanceScreen::sendSeance() {
    setError(std::nullopt);
    m_notes->clearFocus();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the outcome is dealt with inside it.
    runSend();
}

QCoro::Task<> SeanceScreen::runSend() {
    // The screen or the app model may be destroyed during the wait, so the guards are taken before
    // it, and afterwards members are reached only through them.
    QPointer<SeanceScreen> self(this);
    QPointer<AppModel> app(&m_app);
    const auto result = co_await m_seance.send();
    // A cancelled send ends quietly. Any other failure is shown only if the screen still exists.
    if (!result.ok()) {
        if (self && !result.cancelled())
            self->setError(result.failure().description());
        co_return;
    }
    // The kept séance opens only while its screen is still there: a user gone elsewhere stays there.
    if (self && app)
        app->followUp(result->isEmpty() ? Place::brain() : Place::entry(*result));
}

void SeanceScreen::askToDelete() {
    m_deleteDialog->present();
}

// Does not ask again: a direct call erases the séance, so the question belongs in askToDelete.
void SeanceScreen::deleteSeance() {
    m_deleteDialog->dismiss();
    runDelete();
}

// Stops the recording, removes the snapshot, then clears the séance. Once begun, it goes on
// without the screen; the séance has its own guard because m_seance can only be reached through a
// living screen.
QCoro::Task<> SeanceScreen::runDelete() {
    QPointer<SeanceScreen> self(this);
    QPointer<AppModel> app(&m_app);
    QPointer<Seance> seance(&m_seance);
    // A stop under way is waited for too: its channels' last lines would come back after the clear.
    if (isRecording(seance->state()) || seance->state().is(C::finishing)) {
        co_await seance->teardown();
        // The séance may have been destroyed during the wait, and everything below uses it.
        if (!seance)
            co_return;
    }
    if (const auto path = seance->snapshotPath())
        SeanceSnapshot::remove(*path);
    seance->clear();
    if (self)
        self->setError(std::nullopt);
    // Shown even when the screen has gone, since it needs only the app model.
    if (app)
        app->toasts().present(
            Toasts::Toast{QUuid::createUuid(), QStringLiteral("Deleted"), false, std::nullopt, {}});
}

void SeanceScreen::copyExport() {
    QGuiApplication::clipboard()->setText(exportText(m_seance, m_clock->now()));
}

void SeanceScreen::saveExport() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Save as…"));
    // open() at the end returns at once, so the dialog must outlive this function and deletes
    // itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Text (*.txt)"));
    // Added when the user types a name without an extension.
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->selectFile(exportFileName(m_seance.effectiveTitle()));
    QPointer<AppModel> app(&m_app);
    // The text is taken when the dialog opens, so a séance that moves on meanwhile saves what was asked for.
    const QString text = exportText(m_seance, m_clock->now());
    connect(dialog, &QFileDialog::fileSelected, this, [app, text](const QString& path) {
        // QSaveFile writes to a temporary file and replaces the target in commit, so a failed
        // write leaves an existing file as it was.
        QSaveFile file(path);
        // The steps run in order and stop at the first failure. write returns -1 on error, hence
        // the test for 0 or more.
        const bool written =
            file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
        if (!written && app)
            app->toasts().present(Toasts::Toast{
                QUuid::createUuid(), QStringLiteral("The file could not be saved."), true, std::nullopt, {}});
    });
    dialog->open();
}

// Unlike saveExport, this takes the text at the moment of the call and reports failure through the
// result, without a toast.
bool SeanceScreen::writeExport(const QString& path) const {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(exportText(m_seance, m_clock->now()).toUtf8()) >= 0 && file.commit();
}

// Keeps the value for error() and passes it to the bar, so both have to be set through here;
// nullopt clears the message.
void SeanceScreen::setError(const std::optional<QString>& error) {
    m_error = error;
    m_bar->setError(error);
}

// Layout and state.

void SeanceScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas.on(this));
}

// A resize while hidden is not lost: showEvent measures the width before the screen is used.
void SeanceScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The compact flag is known once the screen is on screen; the width is measured from then on.
    if (isVisible())
        measure();
}

void SeanceScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // m_compact starts false, the look that build applied, so a first show in a normal window
    // rebuilds nothing.
    if (isCompact(this) != m_compact) {
        m_compact = isCompact(this);
        makeHeaderButtons();
        applyCompact();
        // Only a change of the width's result updates `wide`, not the compact flag alone.
    }
    measure();
    // measure returns early when its result is unchanged, so this call is what gives newly made
    // header buttons their label and state.
    refresh();
}

// 820 counts as wide and 819 does not; going from 900 to 850 changes nothing and skips the
// refresh. At 820 the side panel leaves 480 for the notes.
void SeanceScreen::measure() {
    const bool result = width() >= wideWidth;
    // The stored result starts unset and so differs from both true and false, which lets the first
    // measurement through even in a narrow window.
    if (m_wideResult == result)
        return;
    m_wideResult = result;
    m_wide = result && !m_compact;
    refresh();
}

// Runs from build and again when the look changes. The cast relies on build having given the
// title's parent a vertical box layout.
void SeanceScreen::applyCompact() {
    auto* stack = static_cast<QVBoxLayout*>(m_title->parentWidget()->layout());
    stack->setContentsMargins(Spacing::xl, m_compact ? Spacing::lg : Spacing::xxl, Spacing::xl,
                              Spacing::xxxl);
    m_notes->setTextFont(systemFont(m_compact ? 15 : 18));
    for (FactChip* chip : {m_dateChip, m_whoChip, m_languageChip, m_whereChip, m_spaceChip})
        chip->setCompactLook(m_compact);
    m_bar->setCompactLook(m_compact);
}

void SeanceScreen::refreshTitlePlaceholder() {
    // Seen while the title field is empty. It is the same effective title that heads the export
    // and names the file.
    m_title->setPlaceholderText(m_seance.effectiveTitle());
}

void SeanceScreen::refreshChips() {
    m_dateChip->setChipText(whenText(m_seance.startedAt(), m_clock->now()));
}

// Brings the widgets in line with the séance and writes nothing back, so it can be called at any
// time after construction and as often as needed.
void SeanceScreen::refresh() {
    const SeanceState state = m_seance.state();
    const bool recording = isRecording(state);
    const bool saving = state.is(C::saving);
    // Notes of nothing but white space count as none, as they do in the export.
    const bool notes = !m_seance.notes().trimmed().isEmpty();

    m_kicker->setColor(recording ? Palette::brandText : Palette::textFaint);
    const bool side = showsSidePanel();
    m_transcriptButton->setLabel(side ? QStringLiteral("Hide the transcript") : QStringLiteral("Transcript"));
    m_transcriptButton->setActive(side);
    m_side->setShown(side, m_animateSide);
    // A séance with neither unsent content, a recording nor notes has nothing to export or delete,
    // so the button goes.
    setPresent(m_moreButton, m_seance.hasUnsent() || recording || notes);
    m_deleteAction->setEnabled(!state.is(C::finishing) && !saving);

    refreshTitlePlaceholder();
    // Only saving locks the title and notes; both can be edited while the séance listens.
    m_title->setEnabled(!saving);
    m_notes->setEnabled(!saving);

    refreshChips();
    m_whoChip->setChipText(whoText(m_seance.participants()));
    // The chip's value, every name of it: the chip shortens a long list.
    m_whoChip->setAccessibleDescription(whoList(m_seance.participants()));
    m_whoChip->setOn(!m_seance.participants().trimmed().isEmpty());

    m_languageChip->setChipText(label(m_seance.language()));
    // A reader hears the chosen value after the chip's name, as a menu button's value.
    m_languageChip->setAccessibleDescription(m_languageChip->text());
    m_languageChip->setEnabled(m_seance.isFree());
    for (QAction* action : m_languageMenu->actions())
        action->setChecked(action->data().toString() == rawValue(m_seance.language()));

    const bool call = m_seance.captureSystemAudio();
    m_whereChip->setIcon(Lucide::named(call ? u"monitor" : u"mic"));
    m_whereChip->setChipText(call ? QStringLiteral("A call") : QStringLiteral("In the room"));
    m_whereChip->setAccessibleDescription(m_whereChip->text());
    // The choice of call or room is locked from the start of a recording and stays locked while
    // unsent content remains.
    m_whereChip->setEnabled(!recording && !state.is(C::finishing) && !saving && !m_seance.hasUnsent());
    for (QAction* action : m_whereMenu->actions())
        action->setChecked(action->data().toBool() == call);

    const auto& me = m_app.me();
    // Also false while the account is unknown, so the block below can use `me` without another
    // check.
    const bool team = me && me->workspace.kind == QLatin1String("team");
    setPresent(m_spaceChip, team);
    if (team) {
        const bool personal = m_seance.toPersonal();
        const QString name = me->workspace.name;
        m_spaceChip->setChipText(personal ? QStringLiteral("Personal") : name);
        m_spaceChip->setOn(personal);
        // The chip shows only "Personal" or the workspace's name, so the spoken name says what it
        // means: "In Design" for a workspace called Design.
        m_spaceChip->setAccessibleName(personal ? QStringLiteral("In your personal space")
                                                : QStringLiteral("In ") + name);
        m_spaceChip->setEnabled(!saving);
    }
}

} // namespace nolvar

#include "moc_SeanceScreen.cpp"
