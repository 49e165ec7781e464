/*
 * Shows one entry as a scrolling column of blocks and keeps it in step with its model. Most model
 * signals lead to rebuild, which clears the column and makes the blocks anew from the current
 * data; ticks, loading states, the transcript's folding and the lit line are changed in place.
 * Edits travel the other way: editors emit saved, the model stores, and its signals bring the page
 * up to date. A rebuild waits while someone types or holds a mouse button, and otherwise puts back
 * scroll position, focus and analysis selection. Follow-up card views outlive rebuilds on a hidden
 * shelf.
 */
#include "brain/entry/EntryPage.h"
#include "brain/views/SourceMark.h"
#include "brain/views/SummaryBar.h"
#include "brain/views/TranscriptToggle.h"
#include "design/MenuAnchor.h"
#include "design/RunLabel.h"

#include "ask/views/ActionCard.h"
#include "brain/VoiceNaming.h"
#include "brain/entry/EntryDialogs.h"
#include "brain/entry/PageLink.h"
#include "brain/entry/TranscriptLines.h"
#include "brain/model/EntryModel.h"
#include "brain/model/EntryRules.h"
#include "brain/views/AnalysisView.h"
#include "brain/views/EditStop.h"
#include "brain/views/EntryVoices.h"
#include "brain/views/FreeText.h"
#include "brain/views/KeptPicture.h"
#include "brain/views/PointsEditor.h"
#include "brain/views/ProjectBlank.h"
#include "brain/views/RowSurfaceFlat.h"
#include "brain/views/Section.h"
#include "brain/views/VoiceName.h"
#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/Badge.h"
#include "design/DayPicker.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MenuItem.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/Palette.h"
#include "design/Popover.h"
#include "design/Summarizing.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The page's column: at most 760 points wide plus its padding, centred in the width it is given.
class Column : public QWidget {
public:
    using QWidget::QWidget;
};

// Turns a click anywhere on a widget into an action (the analysis and the people open their editors); the
// widget is a Tab stop named `name` whose Return or Space does the same. A drag selects text as usual. A
// click gives the widget the keys, so that what is typed before the editor comes waits for it there.
class ClickToEdit : public QObject {
public:
    ClickToEdit(QWidget* target, const QString& name, const QString& description,
                std::function<void()> action)
        : QObject(target), m_target(target), m_action(std::move(action)) {
        EditStop::make(
            target, [name] { return name; }, description, m_action);
        // Mouse events go to the child under the pointer first, so the children are watched as
        // well. They are collected once, here: the target has to be filled before this object is
        // made, and a child added later is not watched.
        target->installEventFilter(this);
        for (QWidget* child : target->findChildren<QWidget*>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            m_pressAt = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // Press and release are compared in global coordinates, because they may reach different
        // children. A release 2 across and 1 down is 3 away and counts as a click; 2 and 2 make 4,
        // which is a drag.
        if (event->type() == QEvent::MouseButtonRelease &&
            (static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_pressAt).manhattanLength() <
                4) {
            m_action();
            // The target must still exist after the action. The actions given on this page only
            // queue their model change, so the rebuild that replaces the target comes later.
            m_target->setFocus(Qt::MouseFocusReason);
        }
        // Nothing is consumed, so that selecting text in the children goes on working.
        return false;
    }

private:
    QWidget* m_target;
    std::function<void()> m_action;
    QPoint m_pressAt;
};

// A thumbnail frame: the kept picture, or a quiet fill, in a rounded 1-point outline.
class Thumbnail : public QWidget {
public:
    explicit Thumbnail(const QString& picture) {
        setFixedSize(48, 36);
        if (!picture.isEmpty()) {
            auto* image = new KeptPicture(picture, true, this);
            image->setGeometry(rect());
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A pen 1 wide is centred on its path. Half a point of inset on each side puts the whole
        // outline inside the 48 by 36 frame, from 0 to 48, where it would otherwise be cut in half
        // at the edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::tile, Radius::tile);
        if (findChildren<KeptPicture*>().isEmpty())
            painter.fillPath(shape, Palette::fill.on(this));
        painter.setPen(QPen(Palette::line.on(this), 1));
        painter.drawPath(shape);
    }
};

// With stretchAfterFirst the first item stays left and the others move to the right edge, as in
// the toolbar; without it the stretch comes last and packs them all to the left.
QWidget* row(const QList<QWidget*>& items, int spacing, bool stretchAfterFirst = false) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (int i = 0; i < items.size(); ++i) {
        layout->addWidget(items[i], 0, Qt::AlignVCenter);
        if (stretchAfterFirst && i == 0)
            layout->addStretch(1);
    }
    if (!stretchAfterFirst)
        layout->addStretch(1);
    return widget;
}

// The decisions as points without owners.
QList<ActionItem> decisionItems(const Memory& memory) {
    // Gives decisions the shape PointsEditor works with. The quote fields stay empty too, and the
    // way back in addAnalysisSections keeps only the task texts.
    QList<ActionItem> items;
    for (const QString& decision : memory.decisions)
        items << ActionItem{decision, QString(), QString(), std::nullopt};
    return items;
}

QWidget* flow(const QList<QWidget*>& items, double spacing) {
    auto* widget = new QWidget;
    auto* layout = new FlowLayout(spacing);
    widget->setLayout(layout);
    for (QWidget* item : items)
        layout->addWidget(item);
    return widget;
}

TokenLabel* label(const QString& text, int size, const Token& color, bool wrap = false) {
    auto* item = new TokenLabel(text, systemFont(size), color);
    item->setWordWrap(wrap);
    return item;
}

// Words read in or seen in a picture: muted, wrapping, and selectable so that they can be copied.
RunLabel* selectable(const QString& text, TextStep step) {
    return new RunLabel({Markdown::Run{text, false}}, BrandText{step}, Palette::textMuted);
}

} // namespace

// Makes what lasts as long as the page: model, naming, the empty column, dialogs, card shelf and
// connections. The blocks themselves come from rebuild. The signals have to be connected before
// load is called at the end, since its result reaches the page only through them.
EntryPage::EntryPage(AppModel& app, const QString& id, std::shared_ptr<Scheduler> clock, QWidget* parent)
    : QScrollArea(parent), m_app(app) {
    // No stop of its own for Tab; a click lets the keys scroll it.
    setFocusPolicy(Qt::ClickFocus);
    // A click lets the keys scroll it; a reader then hears which page it is.
    setAccessibleName(QStringLiteral("Entry"));
    m_model = new EntryModel(app, id, std::move(clock), this);
    m_naming = new VoiceNaming(this);
    QPointer<EntryModel> model(m_model);
    // The action may be called when the model has gone, so it holds a QPointer and then answers
    // with a task that yields false, which VoiceNaming treats as a name not saved.
    m_naming->setNameAction([model](QString label, QString name) -> QCoro::Task<bool> {
        if (!model)
            return QCoro::Task<bool>([]() -> QCoro::Task<bool> { co_return false; }());
        return model->nameVoice(std::move(label), std::move(name));
    });
    connect(m_naming, &VoiceNaming::againRequested, m_model, &EntryModel::summarize);

    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    m_column = new Column;
    m_column->setMaximumWidth(maxColumnWidth + 48);
    m_blocks = new QVBoxLayout(m_column);
    m_blocks->setContentsMargins(Spacing::xl, Spacing::xxl, Spacing::xl, Spacing::x6);
    m_blocks->setSpacing(0);
    // The column takes the width first, up to its maximum; the two stretches share what is left
    // and so centre it.
    centre->addStretch(0);
    centre->addWidget(m_column, 1);
    centre->addStretch(0);
    setWidget(canvas);
    // Colours are resolved to fixed values in a QPalette, which does not follow a change of
    // appearance by itself; hence the call now and again on each change.
    const auto paint = [this] {
        QPalette colors = palette();
        colors.setColor(QPalette::Window, Palette::canvas.on(this));
        setPalette(colors);
        viewport()->setAutoFillBackground(true);
        viewport()->setPalette(colors);
    };
    paint();
    connect(&Appearance::shared(), &Appearance::changed, this, paint);

    m_scroll.setDuration(300);
    m_scroll.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });

    m_dialogs = new EntryDialogs(*m_model, this);
    connect(m_model, &EntryModel::dataChanged, this, &EntryPage::rebuild);
    connect(m_model, &EntryModel::failedChanged, this, &EntryPage::rebuild);
    connect(m_model, &EntryModel::summarizingChanged, this, &EntryPage::rebuild);
    // Follow-up card views wait here, as children of a hidden widget, while the block that showed
    // them is deleted.
    m_cardShelf = new QWidget(this);
    m_cardShelf->hide();
    // Connected before the rebuild on the same signal, because Qt runs slots in the order they
    // were connected: rebuild then finds only views of cards that are still listed.
    connect(m_model, &EntryModel::cardsChanged, this, &EntryPage::dropStaleCardViews);
    connect(m_model, &EntryModel::cardsChanged, this, &EntryPage::rebuild);
    // An edit's end comes under its editor's loss of the focus: the page is built again after it.
    connect(m_model, &EntryModel::editingChanged, this, &EntryPage::rebuild, Qt::QueuedConnection);
    // Ticks are passed to the existing editor without a rebuild. The pointer is null whenever the
    // current page has no action points, as clear resets it.
    connect(m_model, &EntryModel::tickedChanged, this, [this] {
        if (m_actions)
            m_actions->setTicked(m_model->ticked());
    });
    connect(m_model, &EntryModel::busyChanged, this, [this] {
        if (m_cardsButton)
            m_cardsButton->setLoading(m_model->busy() == QLatin1String("cards"));
    });
    // A rebuild sets this state on new voices itself; this connection reaches the voices that stay
    // on the page when the rebuild is held back.
    connect(m_model, &EntryModel::summarizingChanged, this, [this] {
        if (m_voices)
            m_voices->setBusy(m_model->summarizing());
    });
    connect(m_model, &EntryModel::showTranscriptChanged, this, &EntryPage::followTranscript);
    connect(m_model, &EntryModel::litChanged, this, &EntryPage::followLit);
    connect(m_model, &EntryModel::exportFileChanged, this, &EntryPage::offerExport);
    // Picks up a rebuild that typing held back. It is queued so that the focus has settled, and
    // the flag is tested again because another rebuild may have run by then. If the focus merely
    // moved to another editor, rebuild finds typing again and keeps waiting.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] {
        if (m_rebuildLater)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_rebuildLater)
                        rebuild();
                },
                Qt::QueuedConnection);
    });
    // Draws the page in its present state, "Reading…" as long as nothing is loaded, before the
    // request is made.
    rebuild();
    m_model->load();
}

EntryPage::~EntryPage() {
    // An editor that closes with the page hands over what it holds: a click on a row elsewhere may leave
    // it without a loss of focus. The model sends it under the session's writes, so it outlives the page.
    for (FreeText* text : m_column->findChildren<FreeText*>())
        text->finishEditing();
    for (ProjectBlank* project : m_column->findChildren<ProjectBlank*>())
        project->finishEditing();
    for (PointsEditor* points : m_column->findChildren<PointsEditor*>())
        points->finishEditing();
    for (VoiceName* name : m_column->findChildren<VoiceName*>())
        name->finishEditing();
    // QWidget's own destructor moves the focus away, after this page's members are gone.
    disconnect(m_focusWatch);
    if (m_menu)
        delete m_menu;
}

// A view left inside its block would be deleted with it. Giving it the shelf as parent takes it
// out of the block, so clear has to call this before it deletes anything.
void EntryPage::keepCardViews() {
    for (const auto& view : std::as_const(m_cardViews))
        if (view)
            view->setParent(m_cardShelf);
}

// Removes the views whose card is no longer listed, and map entries whose view has already been
// destroyed. Without a card list every view goes. erase returns the next position, so the iterator
// is advanced by hand only for an entry that stays.
void EntryPage::dropStaleCardViews() {
    const auto& cards = m_model->cards();
    for (auto it = m_cardViews.begin(); it != m_cardViews.end();) {
        const QString id = it.key();
        const bool listed = cards && std::any_of(cards->cbegin(), cards->cend(),
                                                 [&id](const Card& card) { return card.id == id; });
        if (listed && it.value()) {
            ++it;
            continue;
        }
        if (it.value())
            it.value()->deleteLater();
        it = m_cardViews.erase(it);
    }
}

QList<ActionCard*> EntryPage::followUpCards() const {
    // The order comes from the model's list, not from the map. A view on the shelf belongs to no
    // block at the moment and is passed over.
    QList<ActionCard*> shown;
    const auto& cards = m_model->cards();
    if (!cards)
        return shown;
    for (const Card& card : *cards)
        if (ActionCard* view = m_cardViews.value(card.id); view && view->parentWidget() != m_cardShelf)
            shown << view;
    return shown;
}

// Empties the column down to its spacers. Widgets are hidden at once but deleted on a later turn
// of the loop, because a rebuild may be running under a signal or event of one of them. Until then
// they are still children of the column, so a search by type can find them; shownAnalysis filters
// for that reason.
void EntryPage::clear() {
    keepCardViews();
    while (QLayoutItem* item = m_blocks->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The handlers connected in the constructor test these pointers. Each pointer to a block has
    // to be reset here, or a signal arriving between two builds would reach a widget on its way
    // out.
    m_back = m_share = m_cardsButton = m_failureBack = nullptr;
    m_toggle = nullptr;
    m_export = m_more = nullptr;
    m_title = m_summary = nullptr;
    m_decisions = m_actions = nullptr;
    m_voices = nullptr;
    m_lines = nullptr;
    m_keptRows.clear();
    m_relatedRows.clear();
    m_sections.clear();
}

// The column's own spacing is 0, so the gap below a block is the one given here.
void EntryPage::add(QWidget* block, int spaceAfter) {
    m_blocks->addWidget(block);
    if (spaceAfter > 0)
        m_blocks->addSpacing(spaceAfter);
}

// Sections are listed in the order they are added, which is what sectionTitles returns. An
// overhang is used by the transcript, whose lines reach past the text column on both sides.
void EntryPage::addSection(const QString& title, QWidget* content, int overhang) {
    auto* section = new Section(title, content, overhang);
    m_sections << section;
    if (overhang == 0) {
        add(section, 0);
        return;
    }
    // Out into the column's margin by as much as it overhangs.
    m_blocks->addWidget(new Outset(section, QMargins(overhang, 0, overhang, 0)));
}

bool EntryPage::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, so the release is seen wherever it lands. It works once: the
    // first release clears the flag and removes the filter, and a rebuild that has to wait again
    // installs it anew.
    if (m_rebuildOnRelease && event->type() == QEvent::MouseButtonRelease) {
        m_rebuildOnRelease = false;
        qApp->removeEventFilter(this);
        // After the release has reached its control and the click has run.
        QMetaObject::invokeMethod(this, &EntryPage::rebuild, Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

// During a rebuild the page holds the focus in place of the text named by m_keysFor. A press is
// offered to EditStop for that text first, and only a press it does not take goes on to the scroll
// area.
void EntryPage::keyPressEvent(QKeyEvent* event) {
    if (hasFocus() && EditStop::holdFor(m_keysFor, event))
        return;
    QScrollArea::keyPressEvent(event);
}

// Once the keys are elsewhere, nothing more may be held for the text that had them before.
void EntryPage::focusOutEvent(QFocusEvent* event) {
    m_keysFor.clear();
    QScrollArea::focusOutEvent(event);
}

QStringList EntryPage::sectionTitles() const {
    QStringList titles;
    for (Section* section : m_sections)
        titles << section->title();
    return titles;
}

bool EntryPage::typingInside() const {
    // The window's own focus, which it keeps while another window is active (the application's is then
    // none), and any edit whose text differs from the entry's.
    QWidget* focus = window()->focusWidget();
    // Focus in the transcript lines does not count as typing, so reading there never holds a
    // rebuild back.
    if (focus && m_column->isAncestorOf(focus) &&
        (qobject_cast<QTextEdit*>(focus) || qobject_cast<QLineEdit*>(focus)) &&
        !qobject_cast<TranscriptLines*>(focus))
        return true;
    const QList<FreeText*> texts = m_column->findChildren<FreeText*>();
    // An open editor whose draft equals its value has nothing to lose and does not hold the page
    // back; a changed draft does, even without the focus.
    return std::any_of(texts.cbegin(), texts.cend(), [](const FreeText* text) {
        return text->isEditing() && text->draft() != text->value();
    });
}

void EntryPage::followSaved() {
    // A text edited and left stays as saved while another one is typed in: the blocks no one types in
    // show what the entry holds now, and each open edit keeps its draft.
    const Memory memory = m_model->memory();
    // The keys are those given with EditStop::setKey when the blocks are built, and the people are
    // joined just as their editor joins them. A FreeText whose key is missing here is left as it
    // is, so a new text block needs an entry in this table to follow saves.
    const QHash<QString, QString> texts{
        {QStringLiteral("title"), memory.title},
        {QStringLiteral("summary"), memory.summary},
        {QStringLiteral("notes"), memory.notes},
        {QStringLiteral("analysis"), memory.keyTakeaways},
        {QStringLiteral("people"), memory.people.join(QStringLiteral(", "))},
    };
    for (FreeText* text : m_column->findChildren<FreeText*>()) {
        const auto saved = texts.constFind(EditStop::keyAt(text, m_column));
        if (!text->isEditing() && saved != texts.constEnd())
            text->setValue(*saved);
    }
    QWidget* focus = window()->focusWidget();
    // An analysis that holds the focus is left alone, as the keys or a selection may be in it.
    for (AnalysisView* view : m_column->findChildren<AnalysisView*>())
        if (!focus || !view->isAncestorOf(focus))
            view->setAnalysis(memory.keyTakeaways, m_model->drawn(),
                              m_model->drawn() ? memory.mindMap : std::nullopt);
    // The editors are given new items only when these differ, so a reload that brings the same
    // points does not disturb them.
    if (const QList<ActionItem> decisions = decisionItems(memory);
        m_decisions && m_decisions->items() != decisions)
        m_decisions->setItems(decisions);
    if (m_actions && m_actions->items() != memory.actionItems)
        m_actions->setItems(memory.actionItems);
    if (m_voices)
        m_voices->setVoices(m_model->voices());
}

// Makes the whole page anew. It first decides whether it may run now, then notes scroll position,
// focus and selection, clears the column, and builds one of three pages: the failure, the waiting
// text or the entry. What was noted is put back at the end, once the new blocks have their size.
// It may be called at any time and as often as signals ask for it, since a call that has to wait
// only leaves a flag behind.
void EntryPage::rebuild() {
    // A reload (the summary poll) never takes away what is being typed: the page follows once the
    // editor lets go of the focus.
    if (typingInside()) {
        m_rebuildLater = true;
        followSaved();
        return;
    }
    // A press that took the focus from an editor may be what asks for this (the edit's save, a reload held
    // back while it was open): the control under the pointer has to last until the release, or the click
    // is lost.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // Several requests during one press share a single filter and lead to one rebuild after
        // the release.
        if (!m_rebuildOnRelease) {
            m_rebuildOnRelease = true;
            qApp->installEventFilter(this);
        }
        return;
    }
    m_rebuildLater = false;
    // Read before clear, which shrinks the content and with it the scroll bar's range.
    const int scrolled = verticalScrollBar()->value();
    // The text the keys were on is found again in the new page; meanwhile the page holds the focus, which
    // would otherwise run down the controls as each goes.
    QWidget* focus = window()->focusWidget();
    const QString focusKey =
        focus && m_column->isAncestorOf(focus) ? EditStop::keyAt(focus, m_column) : QString();
    // What was selected in the analysis stays selected in the new one, where typing replaces it; read
    // before a line that lets go of the keys lets go of it.
    const AnalysisView* analysis = shownAnalysis();
    // A pair starting with -1 stands for no selection; both the restoring below and the editor's
    // start position test the first number for it.
    const std::pair<int, int> selected = analysis ? analysis->selection() : std::pair<int, int>{-1, -1};
    if (!focusKey.isEmpty()) {
        m_keysFor = focusKey;
        setFocus(Qt::OtherFocusReason);
    }
    // Opened while it had no control (still reading), the page itself holds the keys: its first control
    // takes them once there is one.
    const bool handOver = !m_hadControls && focus == this;
    clear();
    // A failure replaces the whole page, even when an entry was loaded before. m_hadControls is
    // set because the back button is a control that can take the keys.
    if (m_model->failed()) {
        m_blocks->addSpacing(Spacing::x5);
        auto* text = label(*m_model->failed(), 13, Palette::textMuted, true);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        add(text, 12);
        m_failureBack =
            new MButton(QStringLiteral("Back to the Brain"), nullptr, ButtonVariant::ghost, ControlSize::md);
        connect(m_failureBack, &QAbstractButton::clicked, this, [this] { m_app.setPlace(Place::brain()); });
        auto* centred = new QWidget;
        auto* line = new QHBoxLayout(centred);
        line->setContentsMargins(0, 0, 0, 0);
        line->addStretch(1);
        line->addWidget(m_failureBack);
        line->addStretch(1);
        add(centred, 0);
        m_blocks->addStretch(1);
        m_hadControls = true;
        if (handOver)
            takeKeys(m_failureBack);
        return;
    }
    // This state has no control yet, so m_hadControls stays as it was and a later build can still
    // hand over the keys.
    if (!m_model->loaded()) {
        m_blocks->addSpacing(Spacing::x5);
        add(label(QStringLiteral("Reading…"), 13, Palette::textFaint), 0);
        m_blocks->addStretch(1);
        return;
    }
    const Memory memory = m_model->memory();
    add(toolbar(), 32);
    add(header(), 8);
    FreeText::Options titleOptions;
    titleOptions.can = m_model->canWrite();
    titleOptions.label = QStringLiteral("Title");
    titleOptions.single = true;
    titleOptions.heading = true;
    m_title = new FreeText(memory.title, titleOptions);
    EditStop::setKey(m_title, QStringLiteral("title"));
    connect(m_title, &FreeText::saved, m_model, &EntryModel::saveTitle);
    add(m_title, 40);
    if (!memory.picture.isEmpty())
        add(pictureBlock(), 40);
    add(summaryBlock(), 0);
    if (!memory.pictureText.isEmpty()) {
        auto* text = selectable(memory.pictureText, TextStep::sm);
        text->setObjectName(QStringLiteral("pictureText"));
        addSection(QStringLiteral("Text in the picture"), text);
    }
    // Typed notes get a section of their own only when they add something: a note entry does not
    // show them apart, nor does an entry whose notes equal its transcript.
    if (!memory.notes.isEmpty() && memory.kind != QLatin1String("note") &&
        memory.notes != memory.transcript) {
        FreeText::Options options;
        options.can = m_model->canWrite();
        options.label = QStringLiteral("Notes typed during it");
        options.muted = true;
        auto* notes = new FreeText(memory.notes, options);
        EditStop::setKey(notes, QStringLiteral("notes"));
        connect(notes, &FreeText::saved, m_model,
                [this](const QString& text) { m_model->saveKey(QStringLiteral("notes"), text); });
        addSection(QStringLiteral("Notes typed during it"), notes);
    }
    const QList<JSON> voices = m_model->voices();
    if (memory.kind != QLatin1String("note") && !voices.isEmpty()) {
        // Besides the voices themselves, the editor gets the names to offer, drawn from the raw
        // memory record and the entry's people, and the shared naming object. That object belongs
        // to the page, so names under way and the offer to summarize again survive a rebuild.
        m_voices = new EntryVoices(voices, entry::voiceNames(m_model->data()["memory"], memory.people),
                                   m_model->canWrite(), m_naming);
        m_voices->setBusy(m_model->summarizing());
        addSection(QStringLiteral("Voices"), m_voices);
    }
    if (!memory.transcript.isEmpty())
        addSection(QStringLiteral("Transcript"), transcriptBlock(), TranscriptLines::outdent);
    const QList<JSON> trail = m_model->trail();
    if (!trail.isEmpty()) {
        auto* rows = new QWidget;
        auto* list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(Spacing::xs);
        for (const JSON& item : trail)
            list->addWidget(keptRow(item));
        addSection(QStringLiteral("Kept with it"), rows);
    }
    const QList<JSON> related = m_model->related();
    if (!related.isEmpty()) {
        auto* rows = new QWidget;
        auto* list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(Spacing::xs);
        for (const JSON& item : related)
            list->addWidget(relatedRow(item));
        addSection(QStringLiteral("Also in the Brain"), rows);
    }
    m_blocks->addStretch(1);
    // A layout would show the new blocks on the next turn of the loop and count none of them until then:
    // shown now, they make the height the scroll position is put back into.
    for (int i = 0; i < m_blocks->count(); ++i) {
        // A block that code has hidden or shown on purpose carries the attribute and keeps its
        // state; only blocks still waiting for their layout are shown.
        QWidget* block = m_blocks->itemAt(i)->widget();
        if (block && block->isHidden() && !block->testAttribute(Qt::WA_WState_ExplicitShowHide))
            block->show();
    }
    // The scroll bar limits a value to its current range. Without the new height first, a position
    // of 900 would be cut to whatever range the emptied page left.
    widget()->adjustSize();
    verticalScrollBar()->setValue(scrolled);
    if (AnalysisView* view = shownAnalysis(); view && selected.first >= 0)
        view->select(selected);
    // The focus goes back only if the page still has it. If something else took it during the
    // build, it stays there.
    if (!focusKey.isEmpty() && hasFocus())
        EditStop::focus(EditStop::find(m_column, focusKey));
    m_hadControls = true;
    if (handOver)
        takeKeys(m_back);
    // The exchange runs only once cards are there, so the wish to move the keys outlasts the
    // rebuilds in between, and is then used up by the first one with cards. The keys move only
    // from this page or from nowhere, never out of another part of the window.
    if (m_model->cards() && std::exchange(m_keysToCards, false)) {
        const QList<ActionCard*> cards = followUpCards();
        QWidget* focus = window()->focusWidget();
        if (!cards.isEmpty() && (!focus || focus == this || m_column->isAncestorOf(focus)))
            cards.constFirst()->setFocus(Qt::TabFocusReason);
    }
}

AnalysisView* EntryPage::shownAnalysis() const {
    // The blocks of an earlier build wait hidden for their deletion.
    for (AnalysisView* view : m_column->findChildren<AnalysisView*>())
        if (view->isVisibleTo(m_column))
            return view;
    return nullptr;
}

// The control is the timer's context object: if another rebuild deletes it first, the call is
// dropped.
void EntryPage::takeKeys(QWidget* control) {
    // Once the control shows, and only while the page still holds the keys; with its ring, as a Tab to it.
    QTimer::singleShot(0, control, [this, control] {
        if (window()->focusWidget() == this && control->isVisible())
            control->setFocus(Qt::TabFocusReason);
    });
}

QWidget* EntryPage::toolbar() {
    const Memory memory = m_model->memory();
    m_back = new MButton(QStringLiteral("Brain"), &Lucide::named(u"arrow-left"), ButtonVariant::ghost,
                         ControlSize::sm);
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_app.setPlace(Place::brain()); });
    // A reload (the summary poll) gives the keys back to it.
    EditStop::setKey(m_back, QStringLiteral("back"));
    QList<QWidget*> items{m_back};
    if (m_model->canWrite()) {
        // The button says "Shared" only when the entry's data has a share value that is not null.
        const bool shared = m_model->data().isObject() &&
                            m_model->data().objectValue().contains(QStringLiteral("share")) &&
                            !m_model->share().isNull();
        m_share = new MButton(shared ? QStringLiteral("Shared") : QStringLiteral("Share"),
                              &Lucide::named(u"link-2"), ButtonVariant::ghost, ControlSize::sm);
        connect(m_share, &QAbstractButton::clicked, this,
                [this] { m_model->setDialog(QStringLiteral("share")); });
        items << m_share;
    }
    // Export is offered to readers as well; Share and More need the right to write.
    m_export = new IconButton(Lucide::named(u"download"), QStringLiteral("Export"), ControlSize::md);
    connect(m_export, &QAbstractButton::clicked, this,
            [this] { m_model->setDialog(QStringLiteral("export")); });
    items << m_export;
    if (m_model->canWrite()) {
        m_more = new IconButton(Lucide::named(u"ellipsis"), QStringLiteral("More"), ControlSize::md);
        connect(m_more, &QAbstractButton::clicked, this, &EntryPage::openMoreMenu);
        items << m_more;
    }
    return row(items, Spacing::sm, true);
}

// The menu is made again for each opening, so its entries fit the entry's present kind, place and
// archive state. Its actions hold a QPointer to the model, because a menu action may run when the
// page and its model are going.
void EntryPage::openMoreMenu() {
    if (!m_more || !m_model->canWrite())
        return;
    if (m_menu)
        delete m_menu;
    m_menu = new QMenu(this);
    const Memory memory = m_model->memory();
    QPointer<EntryModel> model(m_model);
    if (memory.kind != QLatin1String("note"))
        MenuItem::add(m_menu, QStringLiteral("Summarize again"), &Lucide::named(u"sparkles"),
                      MenuItem::Role::plain, [model] {
                          if (model)
                              model->summarize();
                      });
    MenuItem::add(m_menu, QStringLiteral("Replace a word"), &Lucide::named(u"replace"), MenuItem::Role::plain,
                  [model] {
                      if (model)
                          model->setDialog(QStringLiteral("replace"));
                  });
    // An empty result means there is nowhere to move the entry, and the item is left out.
    // Otherwise true leads to the workspace and false to the personal space, and the same value is
    // handed to move.
    if (const auto toWorkspace = m_model->moveToWorkspace()) {
        const QString name = m_app.me() ? m_app.me()->workspace.name : QString();
        MenuItem::add(
            m_menu,
            *toWorkspace ? QStringLiteral("Move to ") + name : QStringLiteral("Move to your personal space"),
            &Lucide::named(u"arrow-right-left"), MenuItem::Role::plain, [model, target = *toWorkspace] {
                if (model)
                    model->move(target);
            });
    }
    m_menu->addSeparator();
    // The state is fixed when the menu opens and handed to archive as it is: true goes with
    // "Unarchive" and false with "Archive", so label and action agree even if a reload changes the
    // entry meanwhile.
    const bool archived = !memory.archivedAt.isEmpty();
    MenuItem::add(m_menu, archived ? QStringLiteral("Unarchive") : QStringLiteral("Archive"),
                  &Lucide::named(archived ? u"archive-restore" : u"archive"), MenuItem::Role::plain,
                  [model, archived] {
                      if (model)
                          model->archive(archived);
                  });
    // Only opens the confirmation; the deletion starts from the button in EntryDialogs.
    MenuItem::add(m_menu, QStringLiteral("Delete"), &Lucide::named(u"trash-2"), MenuItem::Role::destructive,
                  [model] {
                      if (model)
                          model->setDialog(QStringLiteral("delete"));
                  });
    // Lines up the right edges of menu and button, 4 below it. A button 32 wide and a menu 200
    // wide give an offset of -168, so the menu opens to the left.
    MenuAnchor::popup(
        m_more, m_menu,
        m_more->mapToGlobal(QPoint(m_more->width() - m_menu->sizeHint().width(), m_more->height() + 4)));
}

// Gathers what is known about the entry's day, place and origin into a wrapping line. Someone who
// can write gets the day and the project as controls; a reader gets plain text and a badge, and no
// project badge when the name is empty, whereas a writer keeps the empty field to fill it in.
QWidget* EntryPage::header() {
    const Memory memory = m_model->memory();
    const bool can = m_model->canWrite();
    const QString today = todayKey();
    const QString dayText = dayLabel(memory.meetingDate, today);
    QList<QWidget*> items;
    if (can) {
        auto* picker =
            new DayPicker(label(dayText, 13, Palette::textMuted), memory.meetingDate, std::nullopt, today);
        picker->setAccessibleName(QStringLiteral("Day it happened"));
        // The page built again for the new day gives the keys back to its picker.
        EditStop::setKey(picker, QStringLiteral("day"));
        // The button carries the day it shows.
        picker->setAccessibleDescription(dayText);
        // The date is captured by value, so the model receives the new day together with the one
        // this picker was built with, whatever the entry holds by then.
        const QString shown = memory.meetingDate;
        connect(picker, &DayPicker::valueChanged, m_model,
                [this, shown](const QString& day) { m_model->saveMeetingDate(day, shown); });
        items << picker;
    } else {
        items << label(dayText, 13, Palette::textMuted);
    }
    if (can) {
        auto* project = new ProjectBlank(memory.project);
        // The page built again for the new project gives the keys back to it.
        EditStop::setKey(project, QStringLiteral("project"));
        connect(project, &ProjectBlank::saved, m_model,
                [this](const QString& text) { m_model->saveKey(QStringLiteral("project"), text); });
        items << project;
    } else if (!memory.project.isEmpty()) {
        items << new Badge(Badge::Tone::brand, memory.project);
    }
    if (memory.kind == QLatin1String("note"))
        items << new Badge(Badge::Tone::neutral, QStringLiteral("Note"));
    if (const auto& me = m_app.me()) {
        // "Personal" is worth saying only while a team workspace is the current one. An entry that
        // is neither in the current workspace nor in the personal space is marked with its
        // workspace's name; if that workspace is not in the list, no badge is added.
        if (memory.workspaceId == me->personal && me->workspace.kind == QLatin1String("team"))
            items << new Badge(Badge::Tone::neutral, QStringLiteral("Personal"), &Lucide::named(u"lock"));
        if (memory.workspaceId != me->workspace.id && memory.workspaceId != me->personal) {
            for (const Space& space : me->workspaces) {
                if (space.id == memory.workspaceId) {
                    items << new Badge(Badge::Tone::neutral, space.name);
                    break;
                }
            }
        }
    }
    if (!memory.archivedAt.isEmpty())
        items << new Badge(Badge::Tone::warning, QStringLiteral("Archived"));
    if (const auto source = sourceLabel(memory.source, memory.sourcePlace)) {
        auto* mark = new SourceMark(memory.source, *source, memory.sourcePlace, false);
        mark->setObjectName(QStringLiteral("sourceMark"));
        items << mark;
    }
    const QString author = m_model->author();
    // The author is left out when the entry names the place it came from, which the source mark
    // above receives.
    if (!author.isEmpty() && memory.sourcePlace.isEmpty())
        items << label(QStringLiteral("by ") + author, 13, Palette::textFaint);
    return flow(items, Spacing::sm);
}

// Called only for an entry with a picture, so the page link and the labels appear here only
// together with one. Each part below the picture is left out when its value is empty.
QWidget* EntryPage::pictureBlock() {
    const Memory memory = m_model->memory();
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::md);
    auto* picture = new KeptPicture(memory.picture, false);
    picture->setObjectName(QStringLiteral("keptPicture"));
    picture->setMaximumHeight(480);
    picture->setFrame(Radius::card);
    column->addWidget(picture);
    if (!memory.pictureSeen.isEmpty()) {
        auto* seen = selectable(memory.pictureSeen, TextStep::base);
        seen->setObjectName(QStringLiteral("seenText"));
        seen->setMaximumWidth(640);
        column->addWidget(seen);
    }
    // Only web addresses become a link: anything else the service holds is not handed to the desktop.
    if (entry::openable(memory.pageUrl)) {
        const QString host = entry::hostOf(memory.pageUrl);
        auto* link = new PageLink(memory.pageTitle, host);
        link->setObjectName(QStringLiteral("pageLink"));
        // The address is captured with the button, so a click opens the page whose title and host
        // it shows, not one from a later reload.
        const QUrl url(memory.pageUrl);
        connect(link, &QAbstractButton::clicked, this, [this, url] { m_app.openPage(url); });
        column->addWidget(link, 0, Qt::AlignLeft);
    }
    if (!memory.labels.isEmpty()) {
        QList<QWidget*> badges;
        for (const QString& text : memory.labels)
            badges << new Badge(Badge::Tone::neutral, text);
        column->addWidget(flow(badges, Spacing::xsPlus));
    }
    return block;
}

// Returns the waiting view while a summary is being made, and then no analysis section is built at
// all. Otherwise it adds the blocks to the column itself and returns an empty widget for the
// caller to add. The order holds because rebuild's add runs only after this method has returned:
// failure notice first, then the sections, then the empty widget.
QWidget* EntryPage::summaryBlock() {
    const Memory memory = m_model->memory();
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The model's flag covers a request made from here; the entry's own state covers a summary
    // that is pending on the service.
    if (m_model->summarizing() || memory.summaryState == QLatin1String("pending")) {
        auto* waiting = new Summarizing;
        waiting->setMinimumHeight(Summarizing::viewHeight);
        column->addWidget(waiting);
        if (memory.summaryState == QLatin1String("pending")) {
            // The live capsule: it ticks every second and creeps from the entry's creation without a report.
            auto* bar = new SummaryBarView(memory, false, waiting);
            bar->setObjectName(QStringLiteral("pendingBar"));
            bar->resize(bar->sizeHint());
            bar->move(0, 48);
        }
        column->addSpacing(Spacing::xxxl);
        return block;
    }
    if (memory.summaryState == QLatin1String("failed")) {
        QList<QWidget*> items{label(QStringLiteral("Nolvar couldn't summarize it."), 13, Palette::textMuted)};
        if (m_model->canWrite()) {
            auto* again = new MButton(QStringLiteral("Summarize"), &Lucide::named(u"sparkles"),
                                      ButtonVariant::secondary, ControlSize::sm);
            connect(again, &QAbstractButton::clicked, m_model, &EntryModel::summarize);
            items << again;
        }
        column->addWidget(row(items, Spacing::md));
        column->addSpacing(Spacing::xxxl);
    }
    m_blocks->addWidget(block);
    addAnalysisSections();
    return new QWidget; // the sections follow in the page itself
}

// Adds summary, analysis, decisions, action points, people and follow-up in that order, each only
// when it has content. Analysis and people have two forms: a reading view whose click asks the
// model for editing, and an editor whose done signal ends it. The model keeps that state, so it
// survives the rebuild that swaps the two forms.
void EntryPage::addAnalysisSections() {
    const Memory memory = m_model->memory();
    const bool can = m_model->canWrite();
    const QPointer<EntryModel> model(m_model);
    // Holds its own copy of the memory, so a quote is looked up in the data these editors were
    // built from.
    const auto quote = [memory](const QString& text) { return memory.quote(text); };
    const auto jump = [model](qint64 line) {
        if (model)
            model->openQuote(line);
    };
    if (!memory.summary.isEmpty()) {
        const QString title =
            memory.kind == QLatin1String("note") ? QStringLiteral("Note") : QStringLiteral("Summary");
        FreeText::Options options;
        options.can = can;
        options.label = title;
        options.step = TextStep::lg;
        m_summary = new FreeText(memory.summary, options);
        EditStop::setKey(m_summary, QStringLiteral("summary"));
        connect(m_summary, &FreeText::saved, m_model,
                [this](const QString& text) { m_model->saveKey(QStringLiteral("summary"), text); });
        addSection(title, m_summary);
    }
    if (!memory.keyTakeaways.isEmpty()) {
        if (m_model->editingAnalysis()) {
            FreeText::Options options;
            options.can = true;
            options.label = QStringLiteral("Analysis");
            options.autoFocus = true;
            // The start position serves one opening only. Taking it out resets it, so that an
            // opening without a selection does not begin at an old place.
            options.startAt = std::exchange(m_analysisAt, {-1, -1});
            auto* editor = new FreeText(memory.keyTakeaways, options);
            EditStop::setKey(editor, QStringLiteral("analysis"));
            connect(editor, &FreeText::saved, m_model,
                    [this](const QString& text) { m_model->saveKey(QStringLiteral("key_takeaways"), text); });
            // At once: the page, built again on the next turn, shows the text it saved.
            connect(editor, &FreeText::done, m_model, [model] {
                if (model)
                    model->setEditingAnalysis(false);
            });
            addSection(QStringLiteral("Analysis"), editor);
        } else {
            auto* view = new AnalysisView(memory.keyTakeaways, m_model->drawn(),
                                          m_model->drawn() ? memory.mindMap : std::nullopt);
            EditStop::setKey(view, QStringLiteral("analysis"));
            // The filter is a child of the view and goes with it, so the view captured in the
            // action is alive whenever the action runs.
            if (can)
                new ClickToEdit(view, QStringLiteral("Analysis"), memory.keyTakeaways, [this, view, model] {
                    // The editor begins where the click was, or with what was selected.
                    if (const auto at = view->selection(); at.first >= 0)
                        m_analysisAt = at;
                    // The pointer is tested twice, once to post the call and once when it runs,
                    // since the model may go in between. Posting it keeps the view alive until its
                    // own mouse event is over.
                    if (model)
                        QMetaObject::invokeMethod(
                            model,
                            [model] {
                                if (model)
                                    model->setEditingAnalysis(true);
                            },
                            Qt::QueuedConnection);
                });
            addSection(QStringLiteral("Analysis"), view);
        }
    }
    if (!memory.decisions.isEmpty()) {
        // The options say that decisions have no owners, whether they can be edited, and what one
        // point is called. With no owners, the editor's items come back as texts, and only these
        // are stored under "decisions".
        m_decisions = new PointsEditor(decisionItems(memory), {false, can, QStringLiteral("Decision")});
        m_decisions->setQuotes(quote, jump);
        connect(m_decisions, &PointsEditor::saved, m_model, [this](const QList<ActionItem>& saved) {
            QStringList texts;
            for (const ActionItem& item : saved)
                texts << item.task;
            m_model->saveKey(QStringLiteral("decisions"), JSON::fromStrings(texts));
        });
        addSection(QStringLiteral("Decisions"), m_decisions);
    }
    if (!memory.actionItems.isEmpty()) {
        m_actions = new PointsEditor(memory.actionItems, {true, can, QStringLiteral("Action point")});
        m_actions->setTasks(m_model->tasks());
        m_actions->setTicked(m_model->ticked());
        // The action holds the model weakly, since the editor that keeps it may wait a moment for
        // its deletion.
        m_actions->setTickAction([model](const JSON& task) {
            if (model)
                model->tick(task);
        });
        m_actions->setQuotes(quote, jump);
        connect(m_actions, &PointsEditor::saved, m_model, [this](const QList<ActionItem>& saved) {
            m_model->saveKey(QStringLiteral("action_items"), entry::actionItemsValue(saved));
        });
        addSection(QStringLiteral("Action points"), m_actions);
    }
    if (!memory.people.isEmpty()) {
        if (m_model->editingPeople()) {
            FreeText::Options options;
            options.can = true;
            options.label = QStringLiteral("People");
            options.autoFocus = true;
            // The people are edited as one text with commas between them and sent to the model as
            // that text; it is not split into names here.
            auto* editor = new FreeText(memory.people.join(QStringLiteral(", ")), options);
            EditStop::setKey(editor, QStringLiteral("people"));
            connect(editor, &FreeText::saved, m_model,
                    [this](const QString& text) { m_model->saveKey(QStringLiteral("people"), text); });
            connect(editor, &FreeText::done, m_model, [model] {
                if (model)
                    model->setEditingPeople(false);
            });
            addSection(QStringLiteral("People"), editor);
        } else {
            QList<QWidget*> badges;
            for (const QString& person : memory.people)
                badges << new Badge(Badge::Tone::neutral, person, &Lucide::named(u"users"));
            QWidget* people = flow(badges, Spacing::xsPlus);
            EditStop::setKey(people, QStringLiteral("people"));
            if (can)
                new ClickToEdit(people, QStringLiteral("People"), memory.people.join(QStringLiteral(", ")),
                                [model] {
                                    if (model)
                                        QMetaObject::invokeMethod(
                                            model,
                                            [model] {
                                                if (model)
                                                    model->setEditingPeople(true);
                                            },
                                            Qt::QueuedConnection);
                                });
            addSection(QStringLiteral("People"), people);
        }
    }
    // The section appears when there is a point still to follow up or at least one person, and
    // never for a note.
    const QList<ActionItem> open = entry::followUps(memory.actionItems, m_model->tasks());
    if (memory.kind != QLatin1String("note") && (!open.isEmpty() || !memory.people.isEmpty()))
        addSection(QStringLiteral("Follow up"), followUpContent());
}

// Has three states. Without a card list it offers the button that loads one; with an empty list it
// says there is nothing new; otherwise it shows a view for each card.
QWidget* EntryPage::followUpContent() {
    const Memory memory = m_model->memory();
    const auto& cards = m_model->cards();
    if (!cards) {
        const bool points = !entry::followUps(memory.actionItems, m_model->tasks()).isEmpty();
        m_cardsButton = new MButton(points ? QStringLiteral("Turn into tasks and contacts")
                                           : QStringLiteral("Turn into contacts"),
                                    &Lucide::named(u"sparkles"), ButtonVariant::outline, ControlSize::md);
        m_cardsButton->setLoading(m_model->busy() == QLatin1String("cards"));
        connect(m_cardsButton, &QAbstractButton::clicked, this, [this] {
            // Both flags are set before the load, as they are read by the rebuild that its answer
            // brings. m_cardsAsked has the arrival announced; m_keysToCards moves the keys to the
            // first card, but only if the button had them when it was pressed.
            m_cardsAsked = true;
            m_keysToCards = m_cardsButton && m_cardsButton->hasFocus();
            m_model->loadCards();
        });
        return row({m_cardsButton}, 0);
    }
    if (cards->isEmpty())
        return label(QStringLiteral("Nothing new to follow up: everyone is already in your contacts."), 13,
                     Palette::textMuted, true);
    auto* list = new QWidget;
    // Taken out on use, so that only the first build after the button was pressed is announced and
    // later rebuilds of the same cards stay silent.
    if (std::exchange(m_cardsAsked, false)) {
        // Shown above where the keys were: a reader is told how many came.
        list->setAccessibleName(cards->size() == 1 ? QStringLiteral("1 new card")
                                                   : QStringLiteral("%1 new cards").arg(cards->size()));
        setAccessibleRole(list, QAccessible::Notification);
    }
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::md);
    for (const Card& card : *cards) {
        // operator[] adds an empty pointer for a card seen for the first time, and the view made
        // below is stored through this reference. For a card already known the earlier view is
        // used again, with whatever state it shows.
        QPointer<ActionCard>& view = m_cardViews[card.id];
        if (!view) {
            QPointer<EntryModel> model(m_model);
            const QString id = card.id;
            // Follow-ups belong to no chat: the decision names none.
            view = new ActionCard(
                m_app, card, QString(),
                [model, id](const QString& state, const QString& receipt, const QString& undo) {
                    if (model)
                        model->settleCard(id, state, receipt, undo);
                });
        }
        column->addWidget(view);
        // A widget becomes invisible when its parent changes, so a view taken back from the shelf
        // has to be shown explicitly.
        view->show();
    }
    return list;
}

// The toggle only changes the model; the lines follow through showTranscriptChanged. The lines are
// built even when folded, so that followTranscript can show them without a rebuild, and the call
// at the end applies the present state.
QWidget* EntryPage::transcriptBlock() {
    const Memory memory = m_model->memory();
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::md);
    m_toggle = new TranscriptToggle;
    m_toggle->setShown(m_model->showTranscript(), false);
    connect(m_toggle, &QAbstractButton::clicked, m_model,
            [this] { m_model->setShowTranscript(!m_model->showTranscript()); });
    // The lines reach beyond the column by their outdent, their text in line with it; so do the others.
    const int inset = TranscriptLines::outdent;
    QWidget* toggleRow = row({m_toggle}, 0);
    toggleRow->layout()->setContentsMargins(inset, 0, inset, 0);
    column->addWidget(toggleRow);
    m_lines = new TranscriptLines(memory.transcript);
    m_lines->setLit(m_model->lit());
    column->addWidget(m_lines);
    if (!memory.summaryNote.isEmpty()) {
        auto* note = new QWidget;
        auto* noteColumn = new QVBoxLayout(note);
        noteColumn->setContentsMargins(inset, 0, inset, 0);
        noteColumn->addWidget(label(memory.summaryNote, 11, Palette::warning, true));
        column->addWidget(note);
    }
    followTranscript();
    return block;
}

// The signal can come while the page has no transcript, for instance while it is still loading;
// both pointers are null then.
void EntryPage::followTranscript() {
    if (!m_toggle || !m_lines)
        return;
    const bool shown = m_model->showTranscript();
    m_toggle->setShown(shown, true);
    m_lines->setVisible(shown);
}

// Marks the lit line and scrolls it to the middle of the view. Without a lit line only the mark is
// removed, and a line without a rectangle causes no scrolling.
void EntryPage::followLit() {
    if (!m_lines)
        return;
    const auto lit = m_model->lit();
    m_lines->setLit(lit);
    if (!lit)
        return;
    const QRect line = m_lines->lineRect(*lit);
    if (line.isNull())
        return;
    // The position is measured below, so the content's size and the pending layouts have to be
    // settled first; otherwise the line would be looked for where it stood before the transcript
    // unfolded.
    widget()->adjustSize();
    // Only the pending layouts are settled: a reply handled here could rebuild the page under the jump.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Settling the layouts runs other code, so the pointer is tested again before use.
    if (!m_lines)
        return;
    const int y = m_lines->mapTo(widget(), line.center()).y();
    // With the line at 1000 and a view 600 high the target is 700. A line at 100 would give -200
    // and is held at 0, and a line near the end stops at the scroll bar's maximum.
    const int target = std::clamp(y - viewport()->height() / 2, 0, verticalScrollBar()->maximum());
    // An earlier jump may still be running and would go on writing its own values to the scroll
    // bar.
    m_scroll.stop();
    if (Appearance::shared().reducedMotion()) {
        verticalScrollBar()->setValue(target);
        return;
    }
    m_scroll.setStartValue(verticalScrollBar()->value());
    m_scroll.setEndValue(target);
    m_scroll.start();
}

QWidget* EntryPage::keptRow(const JSON& item) {
    const Memory memory = m_model->memory();
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(Spacing::sm, Spacing::xsPlus, Spacing::sm, Spacing::xsPlus);
    line->setSpacing(Spacing::md);
    line->addWidget(new Thumbnail(item["picture"].text()));
    auto* texts = new QWidget;
    auto* stack = new QVBoxLayout(texts);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(label(item["title"].text(), 13, Palette::text));
    const QString pageUrl = item["page_url"].text();
    // The row names the page's host when there is a page address, and the app otherwise; if
    // neither gives a text, the second line is left out.
    const QString source = pageUrl.isEmpty() ? item["app"].text() : entry::hostOf(pageUrl);
    if (!source.isEmpty())
        stack->addWidget(label(source, 11, Palette::textMuted));
    line->addWidget(texts, 1);
    line->addWidget(
        label(entry::trailLabel(item["created_at"].text(), memory.createdAt), 11, Palette::textMuted));
    auto* rowButton = new RowSurfaceFlat(content);
    // The row's words are its children; the button a reader lands on says the title and where it came
    // from.
    const QString title = item["title"].text();
    // The comma is set only between two texts: "Plan" and "Mail" give "Plan, Mail", while a
    // missing title gives just "Mail".
    rowButton->setAccessibleName(title.isEmpty() || source.isEmpty() ? title + source
                                                                     : title + QStringLiteral(", ") + source);
    const QString id = item["id"].text();
    // A row without an id opens nothing: it would ask for the Brain's list path instead of an entry.
    rowButton->setEnabled(!id.isEmpty());
    connect(rowButton, &QAbstractButton::clicked, this, [this, id] {
        if (!id.isEmpty())
            m_app.setPlace(Place::entry(id));
    });
    m_keptRows << rowButton;
    return rowButton;
}

// Built like keptRow, with an icon in place of the picture and the meeting day at the end. The id
// is captured by value, because the JSON item does not outlast the build, and a row without an id
// is disabled here too.
QWidget* EntryPage::relatedRow(const JSON& item) {
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(Spacing::sm, Spacing::xsPlus, Spacing::sm, Spacing::xsPlus);
    line->setSpacing(Spacing::sm);
    line->addWidget(new Icon(Lucide::named(u"file-text"), 15, 1.75, Palette::textFaint));
    line->addWidget(label(item["title"].text(), 13, Palette::text), 1);
    line->addWidget(label(dayMonthText(item["meeting_date"].text()), 11, Palette::textFaint));
    auto* rowButton = new RowSurfaceFlat(content);
    // The row's words are its children; the button a reader lands on says them.
    rowButton->setAccessibleName(item["title"].text());
    const QString id = item["id"].text();
    rowButton->setEnabled(!id.isEmpty());
    connect(rowButton, &QAbstractButton::clicked, this, [this, id] {
        if (!id.isEmpty())
            m_app.setPlace(Place::entry(id));
    });
    m_relatedRows << rowButton;
    return rowButton;
}

void EntryPage::offerExport() {
    const auto& file = m_model->exportFile();
    // The signal also comes when the model lets go of the file, and then there is nothing to
    // offer.
    if (!file)
        return;
    if (m_saveDialog)
        m_saveDialog->close();
    // The documents folder is named even where it was never made: then the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
    auto* dialog = new QFileDialog(this, QStringLiteral("Export"), QDir(folder).filePath(file->name));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMimeTypeFilters({file->type});
    dialog->selectFile(file->name);
    if (!m_nativeSave)
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The handler keeps its own copy, so writing does not depend on the model still holding the
    // file when a path is chosen.
    const TextFile held = *file;
    QPointer<EntryModel> model(m_model);
    connect(dialog, &QFileDialog::fileSelected, this, [this, held](const QString& path) {
        // A file that could not be written is said so, never taken for saved.
        if (const auto failure = held.write(path)) {
            m_app.toasts().present(QStringLiteral("Nolvar couldn't save the file: ") + *failure, true);
        }
    });
    // finished comes after saving and after cancelling alike, so the model lets go of the file in
    // both cases and the next export starts afresh.
    connect(dialog, &QFileDialog::finished, this, [model] {
        if (model)
            model->clearExportFile();
    });
    m_saveDialog = dialog;
    // open returns at once instead of waiting for an answer; everything that follows the choice
    // has to happen in the handlers above.
    dialog->open();
}

} // namespace nolvar

#include "moc_EntryPage.cpp"
