/*
 * Builds the page of entries and keeps its widgets in step with the model: composer card,
 * receipts, filters, project chips, then the list with its brief and the gathered column. Actions
 * in the widgets go to the model, and its change signals come back to the refresh and rebuild
 * methods, which set the widgets from the model's state. What the composer hands over goes to
 * m_keeping, whose receipts become lines and whose callback reloads the model. Methods that add,
 * remove or move controls ask for a new tab order, done once per pass of the event loop. Loading
 * starts when the page is first shown.
 */
#include "brain/screens/BrainScreen.h"

#include "ask/composer/EntryComposer.h"
#include "ask/views/ReceiptView.h"
#include "brain/screens/BrainList.h"
#include "brain/screens/GatheredColumn.h"
#include "brain/screens/ProjectChip.h"
#include "client/Me.h"
#include "design/Appearance.h"
#include "design/BriefView.h"
#include "design/Compact.h"
#include "design/Empty.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MenuAnchor.h"
#include "design/MenuItem.h"
#include "design/Metrics.h"
#include "design/Page.h"
#include "design/Palette.h"
#include "design/Segmented.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"
#include "design/TabOrder.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"
#include "session/PlaceRequest.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextEdit>

namespace nolvar {

namespace {

// With 15 projects, the first 12 in the model's order get a chip and the other three get none.
const int maxChips = 12;

// A rounded surface with a 1-point border, optionally raised by a shadow, behind its children.
class Surface : public QWidget {
public:
    Surface(double radius, bool raised) : m_radius(radius), m_raised(raised) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Appearance::isDark(this);
        QRectF box = QRectF(rect());
        if (m_raised) {
            // A widget cannot paint outside its own rectangle, so a raised box shrinks to leave
            // room for its shadow, most of it below. A 300 × 100 widget draws a 292 × 90 box.
            box = box.adjusted(4, 2, -4, -8);
            paintShadow(painter, box, m_radius, ShadowToken::md, dark);
        }
        painter.fillPath(roundedPath(box, m_radius), Palette::surface.resolve(dark));
        painter.setPen(QPen(Palette::line.resolve(dark), 1));
        painter.drawPath(innerBorderPath(box, m_radius));
    }

private:
    double m_radius;
    bool m_raised;
};

// The list area tells its width to the screen, which puts the gathered column beside or under the list.
class ListArea : public QWidget {
public:
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Changes of height are ignored: the area grows whenever rows are added, while arrange()
        // depends on the width alone.
        if (onResize && event->size().width() != event->oldSize().width())
            onResize();
    }
};

} // namespace

BrainScreen::BrainScreen(AppModel& app, QWidget* parent) : QWidget(parent), m_app(app), m_model(app) {
    m_keeping.useWrites(app.writes());
    m_add =
        new MButton(QStringLiteral("Add"), &Lucide::named(u"plus"), ButtonVariant::primary, ControlSize::md);
    m_menu = new QMenu(this);
    MenuItem::add(m_menu, QStringLiteral("Add a séance"), &Lucide::named(u"file-audio"),
                  MenuItem::Role::plain, [this] { showComposer(QStringLiteral("seance")); });
    MenuItem::add(m_menu, QStringLiteral("Add a note"), &Lucide::named(u"notebook-pen"),
                  MenuItem::Role::plain, [this] { showComposer(QStringLiteral("note")); });
    // The button ends the header: its menu opens leftwards from the button's right edge, inside the window.
    connect(m_add, &QAbstractButton::clicked, this, [this] {
        MenuAnchor::popup(
            m_add, m_menu,
            m_add->mapToGlobal(QPoint(m_add->width() - m_menu->sizeHint().width(), m_add->height() + 4)));
    });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xl);

    m_composerPane = new Surface(Radius::sheet, true);
    // The card itself may be 760 points wide; the extra 8 are the 4 points that Surface leaves on
    // each side for the shadow.
    m_composerPane->setMaximumWidth(760 + 8);
    m_composerLayout = new QVBoxLayout(m_composerPane);
    m_composerLayout->setContentsMargins(Spacing::xs + Spacing::lg, Spacing::xxs + Spacing::lg,
                                         Spacing::xs + Spacing::lg, Spacing::sm + Spacing::lg);
    m_composerPane->hide();
    // Brings presses on the card's padding to eventFilter(), which hands them to the composer.
    m_composerPane->installEventFilter(this);
    column->addWidget(m_composerPane);

    m_receipts = new QWidget;
    m_receiptsLayout = new QVBoxLayout(m_receipts);
    m_receiptsLayout->setContentsMargins(0, 0, 0, 0);
    m_receiptsLayout->setSpacing(Spacing::sm);
    m_receipts->hide();
    column->addWidget(m_receipts);

    m_filterBar = new QWidget;
    m_filterColumn = new QVBoxLayout(m_filterBar);
    m_filterColumn->setContentsMargins(0, 0, 0, 0);
    m_filterColumn->setSpacing(Spacing::md);
    auto* flow = new QWidget;
    m_filterFlow = new FlowLayout(Spacing::md, Spacing::md, FlowAlignment::leading, flow);
    m_filterColumn->addWidget(flow);
    m_searchBox = makeSearchBox();
    m_filterFlow->addWidget(m_searchBox);
    m_kindPicker = new Segmented(QList<SegmentOption>{{QString(), QStringLiteral("All")},
                                                      {QStringLiteral("seance"), QStringLiteral("Séances")},
                                                      {QStringLiteral("note"), QStringLiteral("Notes")}},
                                 QString());
    m_kindPicker->setAccessibleName(QStringLiteral("Kind"));
    connect(m_kindPicker, &Segmented::valueChanged, &m_model, &BrainModel::setKind);
    m_filterFlow->addWidget(m_kindPicker);
    m_archive = new IconButton(Lucide::named(u"archive"), QStringLiteral("Archived"), ControlSize::md, false,
                               ButtonVariant::ghost);
    connect(m_archive, &QAbstractButton::clicked, &m_model, &BrainModel::toggleArchived);
    m_filterFlow->addWidget(m_archive);
    column->addWidget(m_filterBar);

    m_chips = new QWidget;
    m_chipsFlow = new FlowLayout(Spacing::xsPlus, std::nullopt, FlowAlignment::leading, m_chips);
    m_chips->hide();
    column->addWidget(m_chips);

    auto* area = new ListArea;
    m_listArea = area;
    m_areaLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_listArea);
    m_areaLayout->setContentsMargins(0, 0, 0, 0);
    m_areaLayout->setSpacing(Spacing::xxxl);
    auto* listColumn = new QWidget;
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_brief = new BriefView(32);
    m_brief->setContentsMargins(Spacing::md, 0, Spacing::md, 0);
    listLayout->addWidget(m_brief);
    // Shared by two signals, because what the brief shows depends on the user as well as on the
    // briefs.
    const auto showBriefs = [this] { m_brief->setBriefs(m_briefs.briefs(), m_app.me()); };
    connect(&m_briefs, &BriefModel::briefsChanged, this, showBriefs);
    connect(&m_app, &AppModel::meChanged, this, showBriefs);
    // The brief is shown only when there are briefs, so its visibility is worked out again once a
    // load ends.
    connect(&m_briefs, &BriefModel::loadFinished, this, &BrainScreen::refreshExtras);
    m_reading = new TokenLabel(QStringLiteral("Reading…"), systemFont(13), Palette::textFaint);
    m_reading->setContentsMargins(Spacing::md, 0, Spacing::md, 0);
    listLayout->addWidget(m_reading);
    m_empty = new Empty(&Lucide::named(u"brain"), QStringLiteral("The Brain is empty"));
    m_empty->setMinimumHeight(280);
    m_empty->hide();
    listLayout->addWidget(m_empty);
    m_list = new BrainList;
    listLayout->addWidget(m_list);
    listLayout->addStretch(1);
    // The list takes all the spare width and the gathered column only its own, which arrange()
    // fixes when the two stand side by side.
    m_areaLayout->addWidget(listColumn, 1);
    m_gathered = new GatheredColumn;
    m_areaLayout->addWidget(m_gathered, 0);
    // Set only now that the area's layout and the gathered column exist, since arrange() uses
    // both.
    area->onResize = [this] { arrange(); };
    column->addWidget(m_listArea, 1);

    m_page = new Page(QStringLiteral("Brain"), {m_add}, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    connect(m_list, &BrainList::openRequested, &m_model, &BrainModel::open);
    connect(m_gathered, &GatheredColumn::openRequested, &m_model, &BrainModel::open);
    connect(&m_model, &BrainModel::rowsChanged, this, &BrainScreen::refreshList);
    // The field is written only when its text differs. While the user types the two already agree,
    // and setting the text again would throw the caret to the end.
    connect(&m_model, &BrainModel::queryChanged, this, [this] {
        if (m_search->text() != m_model.q())
            m_search->setText(m_model.q());
        m_clear->setVisible(!m_model.q().isEmpty());
        refreshExtras();
    });
    // The space picker exists only for a team, hence the test. The chips are made again because
    // the picked project is one of the filters and shows on its chip.
    connect(&m_model, &BrainModel::filtersChanged, this, [this] {
        m_kindPicker->setValue(m_model.kind());
        if (m_spacePicker)
            m_spacePicker->setValue(m_model.space());
        m_archive->setActive(m_model.archived());
        m_archive->setLabel(m_model.archived() ? QStringLiteral("Back to the Brain")
                                               : QStringLiteral("Archived"));
        rebuildChips();
        refreshExtras();
    });
    connect(&m_model, &BrainModel::projectsChanged, this, &BrainScreen::rebuildChips);
    connect(&m_model, &BrainModel::gatheredChanged, this, &BrainScreen::refreshExtras);
    connect(&m_keeping, &Keeping::receiptsChanged, this, &BrainScreen::rebuildReceipts);
    // A change of user can add or remove the team, and with it the space picker, and can change
    // which entries count as the user's own, which the list marks with a lock.
    connect(&m_app, &AppModel::meChanged, this, [this] {
        rebuildFilters();
        refreshList();
    });
    // The signals above tell of changes only, so the first state is put in by hand. The model is
    // not asked to load before the page is shown.
    rebuildFilters();
    refreshList();
    refreshExtras();
}

BrainScreen::~BrainScreen() = default;

// Several refreshes often run in one go, each asking for a new order; the flag folds them into one
// queued call. Waiting also lets widgets made later in the same call take part.
void BrainScreen::orderTabsLater() {
    if (m_ordering)
        return;
    m_ordering = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the ordering, so that a request made while it runs is queued and not
            // lost.
            m_ordering = false;
            orderTabs();
        },
        Qt::QueuedConnection);
}

void BrainScreen::orderTabs() {
    // Controls made after the first ones (the chips, the composer, the gathered lines) would otherwise
    // come last, after the list.
    orderTabsAsDrawn(this);
}

// Also creates m_search and m_clear, which the model's queryChanged handler uses, so the
// constructor calls this before it connects that signal.
QWidget* BrainScreen::makeSearchBox() {
    auto* box = new Surface(Radius::control, false);
    box->setFixedHeight(38);
    box->setMinimumWidth(240);
    box->setMaximumWidth(420);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(Spacing::md, 0, Spacing::md, 0);
    row->setSpacing(Spacing::sm);
    row->addWidget(new Icon(Lucide::named(u"search"), 16, iconWeight, Palette::textFaint));
    m_search = new QLineEdit;
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search by words or meaning"));
    m_search->setAccessibleName(QStringLiteral("Search the Brain"));
    HeldInput::setKeeping(m_search, HeldInput::Keeping::byOwner);
    m_search->setFont(systemFont(13));
    // On macOS the system's focus ring would otherwise be drawn around the bare field, inside the
    // rounded box that stands for it.
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // textEdited comes from the user's typing only, not from setText(), so writing the model's
    // query back into the field does not send it round again.
    connect(m_search, &QLineEdit::textEdited, &m_model, &BrainModel::setQ);
    row->addWidget(m_search, 1);
    m_clear = new IconButton(Lucide::named(u"x"), QStringLiteral("Clear"), ControlSize::sm, false,
                             ButtonVariant::ghost);
    m_clear->setFixedSize(20, 20);
    m_clear->hide();
    connect(m_clear, &QAbstractButton::clicked, &m_model, &BrainModel::clearSearch);
    row->addWidget(m_clear);
    // Wide enough for the prompt and its icons.
    box->resize(320, 38);
    return box;
}

void BrainScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeFilters();
}

// Moves the one search box between a line of its own and the filter row, so its text survives. It
// returns at once while the layout already fits, which makes it cheap to call on every resize.
void BrainScreen::arrangeFilters() {
    const bool compact = isCompact(this);
    if (compact == m_searchAbove)
        return;
    m_searchAbove = compact;
    orderTabsLater();
    if (compact) {
        // Above the filters, as wide as the page.
        m_filterFlow->removeWidget(m_searchBox);
        // The limits of the filter row, 240 to 420 points, are lifted here and put back on the way
        // out. QWIDGETSIZE_MAX is Qt's value for no maximum.
        m_searchBox->setMinimumWidth(0);
        m_searchBox->setMaximumWidth(QWIDGETSIZE_MAX);
        m_filterColumn->insertWidget(0, m_searchBox);
        return;
    }
    m_filterColumn->removeWidget(m_searchBox);
    m_searchBox->setMinimumWidth(240);
    m_searchBox->setMaximumWidth(420);
    // Widgets join the flow at its end, so the others are taken out and added again after the
    // search box. The order becomes search, kind, space if there is one, archive.
    QList<QWidget*> rest;
    for (QWidget* w : {static_cast<QWidget*>(m_kindPicker), static_cast<QWidget*>(m_spacePicker),
                       static_cast<QWidget*>(m_archive)})
        if (w) {
            m_filterFlow->removeWidget(w);
            rest.append(w);
        }
    m_filterFlow->addWidget(m_searchBox);
    for (QWidget* w : rest)
        m_filterFlow->addWidget(w);
}

void BrainScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrangeFilters();
    // A page is shown again each time the user comes back to it; the callback and the first load
    // belong to the first time only.
    if (m_shown)
        return;
    m_shown = true;
    // The callback is held by m_keeping, and the guarded pointer makes it do nothing once the
    // screen is gone.
    m_keeping.setOnKept([self = QPointer<BrainScreen>(this)] {
        if (self)
            self->m_model.reloadAfterKeep();
    });
    m_model.appear();
}

// Returns whether the request was for this screen. Requests to add something other than a séance
// or a note are refused and change nothing here.
bool BrainScreen::take(const PlaceRequest& request) {
    if (!request.adds(QLatin1StringView("seance")) && !request.adds(QLatin1StringView("note")))
        return false;
    showComposer(request.what);
    return true;
}

// Returning true ends the press here. Without a composer, or with another button, the event goes
// its usual way.
bool BrainScreen::eventFilter(QObject* watched, QEvent* event) {
    // The card's padding is the composer's too: a press there puts the caret in its text.
    if (watched == m_composerPane && event->type() == QEvent::MouseButtonPress && m_composer &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_composer->textField()->setFocus(Qt::MouseFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Opens the composer for a kind, replaces one of another kind, or closes it when the kind is
// empty. Asking for what is already so returns early, so a composer that is open for the same kind
// keeps its text.
void BrainScreen::showComposer(const QString& kind) {
    if (kind == m_entry && (kind.isEmpty() || m_composer))
        return;
    m_entry = kind;
    orderTabsLater();
    if (m_composer) {
        // A composer that closes with the keys in it gives them to the note it just kept, whose line says
        // how the keep goes and does nothing on Return; else back to the button that opened it.
        QWidget* focus = QApplication::focusWidget();
        // Keys move only on closing, and only if they were inside the composer; focus the user has
        // put elsewhere is left alone. This runs before the composer is hidden, as hiding would
        // already move the focus.
        if (kind.isEmpty() && focus && (focus == m_composer || m_composer->isAncestorOf(focus))) {
            const QList<ReceiptView*> views = receiptViews();
            // The last line is taken for the entry just kept, but only if this composer did keep
            // one; otherwise it would be the line of an earlier entry.
            ReceiptView* kept = m_keptFromComposer && !views.isEmpty() ? views.constLast() : nullptr;
            if (kept && kept->line().tone == Settled::Tone::busy)
                kept->takeKeys();
            else
                m_add->setFocus(Qt::ShortcutFocusReason);
        }
        // Hidden at once and deleted later, since events for it may still be under way. With the
        // pointer cleared, the checks here and in eventFilter() see no composer.
        m_composer->hide();
        m_composer->deleteLater();
        m_composer = nullptr;
    }
    if (kind.isEmpty()) {
        m_composerPane->hide();
        return;
    }
    // Each new composer starts as having kept nothing, so that closing it unused gives the keys to
    // the Add button.
    m_keptFromComposer = false;
    // The composer calls back at times of its own choosing, so both callbacks test that the screen
    // still exists.
    QPointer<BrainScreen> self(this);
    m_composer = new EntryComposer(
        m_app, kind, false, QStringLiteral("Close"),
        [self](const QString& keptKind, const JSON& body) {
            if (!self)
                return;
            self->m_keptFromComposer = true;
            self->keep(keptKind, body);
        },
        [self] {
            // The composer is closing itself: it goes once its own call has returned.
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self)
                            self->showComposer(QString());
                    },
                    Qt::QueuedConnection);
        });
    m_composerLayout->addWidget(m_composer);
    m_composerPane->show();
}

void BrainScreen::keep(const QString& kind, const JSON& body) {
    m_keeping.keep(kind, body, 0);
}

// Sends the same kind and body again under the receipt's own id, where a first keep passes no id.
void BrainScreen::retry(const Keeping::Receipt& receipt) {
    m_keeping.keep(receipt.kind, receipt.body, 0, receipt.id);
}

// Looks at direct children only. Chips that rebuildChips() has detached are no longer among them,
// even while they wait to be deleted.
QList<ProjectChip*> BrainScreen::chips() const {
    return m_chips->findChildren<ProjectChip*>(Qt::FindDirectChildrenOnly);
}

QList<ReceiptView*> BrainScreen::receiptViews() const {
    return m_receipts->findChildren<ReceiptView*>(Qt::FindDirectChildrenOnly);
}

// Read from the layout itself, so there is no second flag to keep in step with arrange().
bool BrainScreen::gatheredBeside() const {
    return m_areaLayout->direction() == QBoxLayout::LeftToRight;
}

// The space picker comes and goes with the team. When nothing has changed neither branch runs, so
// calling this on every change of user leaves a picker in use alone.
void BrainScreen::rebuildFilters() {
    const bool team = m_model.inTeam();
    if (team && !m_spacePicker) {
        const QString name = m_app.me() ? m_app.me()->workspace.name : QString();
        m_spacePicker =
            new Segmented(QList<SegmentOption>{{QString(), QStringLiteral("Both")},
                                               {QStringLiteral("workspace"), name},
                                               {QStringLiteral("personal"), QStringLiteral("Personal")}},
                          m_model.space());
        m_spacePicker->setAccessibleName(QStringLiteral("Space"));
        connect(m_spacePicker, &Segmented::valueChanged, &m_model, &BrainModel::setSpace);
        // Between the kind picker and the archive switch.
        m_filterFlow->removeWidget(m_archive);
        m_filterFlow->addWidget(m_spacePicker);
        m_filterFlow->addWidget(m_archive);
    } else if (!team && m_spacePicker) {
        m_filterFlow->removeWidget(m_spacePicker);
        m_spacePicker->deleteLater();
        m_spacePicker = nullptr;
    }
    orderTabsLater();
}

void BrainScreen::rebuildChips() {
    // A chip picked from the keyboard is made again: the keys stay on it.
    QString focused;
    for (ProjectChip* chip : chips())
        if (chip->hasFocus())
            focused = chip->accessibleName();
    // The focus waits on the container while the chips are replaced; otherwise Qt would pass it to
    // some other control when the focused chip goes.
    if (!focused.isEmpty())
        m_chips->setFocus(Qt::OtherFocusReason);
    for (ProjectChip* chip : chips()) {
        // The chip may be the one whose click led here, so it is deleted later and not on the
        // spot. Detaching it at once hides it and keeps it out of chips().
        m_chipsFlow->removeWidget(chip);
        chip->deleteLater();
        chip->setParent(nullptr);
    }
    const QList<BrainProject>& projects = m_model.projects();
    for (qsizetype i = 0; i < projects.size() && i < maxChips; ++i) {
        auto* chip = new ProjectChip(projects[i].name, projects[i].count,
                                     projects[i].name == m_model.project(), m_chips);
        // The click handler keeps its own copy of the name, since the model's list may have been
        // replaced by the time of the click.
        const QString name = projects[i].name;
        connect(chip, &QAbstractButton::clicked, &m_model, [this, name] { m_model.pickProject(name); });
        m_chipsFlow->addWidget(chip);
        if (!focused.isEmpty() && chip->accessibleName() == focused) {
            // A child added to a parent already on screen stays hidden until shown, and a hidden
            // widget cannot take the focus yet.
            chip->show();
            chip->setFocus(Qt::ShortcutFocusReason);
        }
    }
    m_chips->setVisible(!projects.isEmpty());
    orderTabsLater();
}

// Lines are matched to receipts by position and reused, so a change of state does not rebuild a
// line that may hold the focus. With three receipts and two lines, the first two are updated and a
// third is made.
void BrainScreen::rebuildReceipts() {
    const QList<Keeping::Receipt>& receipts = m_keeping.receipts();
    QList<ReceiptView*> views = receiptViews();
    for (qsizetype i = 0; i < receipts.size(); ++i) {
        const bool failing = receipts[i].id == m_keeping.failing();
        if (i < views.size()) {
            views[i]->setReceipt(receipts[i]);
            if (failing)
                views[i]->tell();
            continue;
        }
        auto* view = new ReceiptView(receipts[i], m_receipts);
        // Only a line made just now can arrive; a reused one merely takes on its new receipt.
        if (receipts[i].id == m_keeping.arriving())
            view->arrive();
        if (failing)
            view->tell();
        connect(view, &ReceiptView::openRequested, &m_model, &BrainModel::open);
        // The receipt is read from the line at the time of the click, because the line may have
        // been given another one since it was made.
        connect(view, &ReceiptView::retryRequested, this, [this, view] { retry(view->receipt()); });
        m_receiptsLayout->addWidget(view, 0, Qt::AlignLeft);
    }
    // Lines left over when the receipts have become fewer are dropped from the end, after the
    // earlier ones have taken on the receipts that remain.
    for (qsizetype i = receipts.size(); i < views.size(); ++i)
        views[i]->deleteLater();
    m_receipts->setVisible(!receipts.isEmpty());
    orderTabsLater();
}

// Before the first load only "Reading…" shows. After it either the empty state or the list does,
// both decided from the same rows.
void BrainScreen::refreshList() {
    const bool loaded = m_model.isLoaded();
    const QList<Memory>& rows = m_model.rows();
    m_reading->setVisible(!loaded);
    const bool empty = loaded && rows.isEmpty();
    // The first reason that applies gives the words: a failure, then a search without results,
    // then an empty archive, and last an empty Brain. A failed search therefore shows its failure
    // and not "Nothing found".
    if (empty) {
        QString title = QStringLiteral("The Brain is empty");
        const Lucide* icon = &Lucide::named(u"brain");
        if (!m_model.failure().isEmpty()) {
            title = m_model.failure();
            icon = &Lucide::named(u"triangle-alert");
        } else if (!m_model.query().isEmpty()) {
            title = QStringLiteral("Nothing found");
            icon = &Lucide::named(u"search");
        } else if (m_model.archived()) {
            title = QStringLiteral("Nothing archived");
        }
        auto* replacement = new Empty(icon, title);
        replacement->setMinimumHeight(280);
        if (auto* layout = qobject_cast<QBoxLayout*>(m_empty->parentWidget()->layout())) {
            // The new one goes in at the old one's index, which keeps it between the reading line
            // and the list.
            const int at = layout->indexOf(m_empty);
            layout->insertWidget(at, replacement);
        }
        // Deletion waits for the event loop, so the old one is hidden as well; otherwise both
        // would be on screen until then.
        m_empty->deleteLater();
        m_empty->hide();
        m_empty = replacement;
    }
    m_empty->setVisible(empty);
    // Copied, so the test handed to the list keeps working with this user after the function
    // returns.
    const std::optional<Me> me = m_app.me();
    m_list->setSections(BrainModel::sections(rows, m_model.query()),
                        [me](const QString& spaceId) { return BrainModel::isOwn(me, spaceId); });
    m_list->setVisible(!rows.isEmpty());
    // An empty list is no stop, and one that becomes one keeps the place it had: ordered again, it comes
    // before the gathered lines whichever of the two arrived first.
    orderTabsLater();
}

// The gathered column and the brief belong to the plain view, without a search and outside the
// archive. The brief also needs a picked project.
void BrainScreen::refreshExtras() {
    const bool plain = m_model.query().isEmpty() && !m_model.archived();
    m_gathered->setGathered(m_model.gathered());
    m_gathered->setVisible(plain && !m_gathered->isEmpty());
    orderTabsLater();
    if (plain && !m_model.project().isEmpty()) {
        // The space narrows the briefs only for a team that has picked one; otherwise the project
        // alone decides.
        BriefModel::Query query{{QStringLiteral("project"), m_model.project()}};
        if (m_model.inTeam() && !m_model.space().isEmpty())
            query.insert(QStringLiteral("space"), m_model.space());
        m_briefs.setQuery(query);
        // Goes by the briefs at hand now. If they are still loading, loadFinished leads back here.
        m_brief->setVisible(!m_briefs.briefs().empty());
    } else {
        m_brief->hide();
    }
    arrange();
}

// Puts the gathered column beside the list from wideWidth upwards, that width included, and under
// it below that.
void BrainScreen::arrange() {
    const bool wide = m_listArea->width() >= wideWidth;
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_areaLayout->direction() != direction)
        m_areaLayout->setDirection(direction);
    if (wide)
        m_gathered->setFixedWidth(gatheredWidth);
    else {
        // setFixedWidth() sets both the minimum and the maximum, so both are undone here;
        // otherwise the column would stay narrow under the list.
        m_gathered->setMinimumWidth(0);
        m_gathered->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace nolvar

#include "moc_BrainScreen.cpp"
