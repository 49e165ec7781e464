/*
 * Lays the sidebar out as one column and turns its rows' clicks into changes on the app model. A
 * click does not light its own row: the model's placeChanged and meChanged come back to follow(),
 * which sets the highlights and the staff row from the model alone. The navigation methods then
 * emit picked(), even when the place was current already. The three dialogs all go through
 * present(), which cleans up when one closes; the rail holds them by QPointer, so a closed dialog
 * turns to null once it is deleted.
 */
#include "shell/Rail.h"

#include "design/HeldInput.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/RailRow.h"
#include "session/AppModel.h"
#include "shell/AccountRow.h"
#include "shell/NewWorkspaceForm.h"
#include "shell/RecentList.h"
#include "shell/RenameForm.h"
#include "shell/ServicePages.h"
#include "shell/WorkspaceSwitch.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The bottom group draws its separator over the top of its 12-point padding.
class BottomGroup : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), Palette::line.on(this));
    }
};

} // namespace

// Built once and shared. The order is a contract: the constructor appends one row to m_nav for
// each entry, and follow() pairs the two lists by index.
const QList<Rail::NavRow>& Rail::navRows() {
    static const QList<NavRow> rows = {
        {Place::brain(), QStringLiteral("Brain"), QStringLiteral("brain")},
        {Place::tasks(), QStringLiteral("Tasks"), QStringLiteral("list-checks")},
        {Place::people(), QStringLiteral("People"), QStringLiteral("users")},
        {Place::calendar(), QStringLiteral("Calendar"), QStringLiteral("calendar-days")},
    };
    return rows;
}

// Settings and Brain match by kind, the others by the whole place. With an entry open, the Brain
// row gives true and the Tasks row false; with any settings tab open, the Settings row gives true
// whatever tab `row` names.
bool Rail::isCurrent(const Place& row, const Place& current) {
    if (row.kind == Place::Kind::settings)
        return current.kind == Place::Kind::settings;
    if (row.kind == Place::Kind::brain)
        return current.kind == Place::Kind::brain || current.kind == Place::Kind::entry;
    return row == current;
}

// Case counts: "Admin" or an empty role is not staff. Here the answer only decides whether the
// "Staff" row shows.
bool Rail::isStaff(const QString& role) {
    return role == QLatin1String("superadmin") || role == QLatin1String("admin");
}

// The widgets start without a parent and get one as the layouts take them in. The séance row is a
// RailRow at this point, which the cast at its connection relies on; setSeanceRow() may put
// another kind of widget there later.
Rail::Rail(AppModel& app, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_app(app), m_switch(new WorkspaceSwitch(app)),
      m_newChat(new RailRow(QStringLiteral("New chat"), Lucide::named(u"square-pen"))),
      m_seance(new RailRow(QStringLiteral("New séance"), Lucide::named(u"mic"))),
      m_search(
          new RailRow(QStringLiteral("Search"), Lucide::named(u"search"), false, QStringLiteral("Ctrl+K"))),
      m_recents(new RecentList(app)),
      m_settings(new RailRow(QStringLiteral("Settings"), Lucide::named(u"settings"))),
      m_staff(new RailRow(QStringLiteral("Staff"), Lucide::named(u"shield-check"))),
      m_account(new AccountRow(app)), m_bottom(new BottomGroup) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    // No common spacing: the gaps between groups are added one by one, while the rows inside a
    // group stand Spacing::xxs apart.
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(Spacing::xs);
    top->addWidget(m_switch, 1);
    if (trailing)
        top->addWidget(trailing);
    layout->addLayout(top);
    layout->addSpacing(Spacing::md);

    auto* actions = new QVBoxLayout;
    actions->setSpacing(Spacing::xxs);
    actions->addWidget(m_newChat);
    actions->addWidget(m_seance);
    actions->addWidget(m_search);
    layout->addLayout(actions);
    layout->addSpacing(Spacing::lg);

    auto* navigation = new QVBoxLayout;
    navigation->setSpacing(Spacing::xxs);
    for (const NavRow& entry : navRows()) {
        auto* row = new RailRow(entry.label, Lucide::named(entry.icon));
        const Place place = entry.place;
        connect(row, &QAbstractButton::clicked, this, [this, place] { goTo(place); });
        navigation->addWidget(row);
        m_nav.append(row);
    }
    layout->addLayout(navigation);
    layout->addSpacing(Spacing::lgPlus);
    // The only stretch in the column, so the recent chats take the height left over and the bottom
    // group stays at the lower edge.
    layout->addWidget(m_recents, 1);

    auto* bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(0, Spacing::md, 0, 0);
    bottom->setSpacing(Spacing::xxs);
    bottom->addWidget(m_settings);
    bottom->addWidget(m_staff);
    bottom->addWidget(m_account);
    layout->addWidget(m_bottom);

    connect(m_newChat, &QAbstractButton::clicked, this, &Rail::newChat);
    connect(static_cast<RailRow*>(m_seance), &QAbstractButton::clicked, this, [this] {
        m_app.openSeance(false, QString(), QString());
        emit picked();
    });
    connect(m_search, &QAbstractButton::clicked, this, &Rail::searchRequested);
    connect(m_settings, &QAbstractButton::clicked, this, &Rail::openSettings);
    connect(m_staff, &QAbstractButton::clicked, this, &Rail::openStaff);
    connect(m_switch, &WorkspaceSwitch::newRequested, this, &Rail::newWorkspace);
    connect(m_switch, &WorkspaceSwitch::picked, this, &Rail::picked);
    connect(m_account, &AccountRow::picked, this, &Rail::picked);
    connect(m_recents, &RecentList::openRequested, this, &Rail::openRecent);
    connect(m_recents, &RecentList::shareRequested, this, &Rail::shareRecent);
    connect(m_recents, &RecentList::renameRequested, this, &Rail::renameRecent);
    connect(m_recents, &RecentList::deleteRequested, this, &Rail::deleteRecent);
    // The keys were on the last chat, now gone: they go on to "New chat", not an empty list.
    connect(&app, &AppModel::recentsChanged, this, [this] {
        if (m_recents->hasFocus() && m_app.recents().isEmpty())
            m_newChat->setFocus(Qt::TabFocusReason);
    });
    connect(&app, &AppModel::placeChanged, this, &Rail::follow);
    connect(&app, &AppModel::meChanged, this, &Rail::follow);
    // The signals tell of later changes only; this call sets the highlights for the place the
    // model already has.
    follow();
}

// Null keeps the present row. The old row is deleted at once, so this must not be called from one
// of that row's own signals.
void Rail::setSeanceRow(QWidget* row) {
    if (!row)
        return;
    // The search goes into nested layouts, which it must, as the row sits in the inner column of
    // actions.
    delete layout()->replaceWidget(m_seance, row); // the layout hands back the old item
    delete m_seance;
    m_seance = row;
    // A row made after the rail joins the Tab order last: it goes back between "New chat" and "Search".
    QWidget* before = m_newChat;
    // Each control that takes Tab is linked after the one before it. Qt::StrongFocus contains the
    // Tab bit and counts; Qt::ClickFocus does not. With no such control, "New chat" leads straight
    // to "Search".
    for (QWidget* control : row->findChildren<QWidget*>())
        if (control->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(before, control);
            before = control;
        }
    QWidget::setTabOrder(before, m_search);
    // A row of its own that navigates by itself still closes the sidebar's transient states.
    if (row->metaObject()->indexOfSignal("picked()") >= 0)
        connect(row, SIGNAL(picked()), this, SIGNAL(picked()));
}

void Rail::follow() {
    const Place& place = m_app.place();
    // Lit only for the chat place without an id; an open recent chat is marked in the list
    // instead.
    m_newChat->setActive(place == Place::chat());
    // A replacement that is no RailRow makes the cast null, and one with another label fails the
    // second test; both keep charge of their own highlight.
    if (auto* seance = qobject_cast<RailRow*>(m_seance);
        seance && seance->label() == QStringLiteral("New séance"))
        seance->setActive(place.kind == Place::Kind::seance);
    for (qsizetype i = 0; i < m_nav.size(); ++i)
        m_nav[i]->setActive(isCurrent(navRows()[i].place, place));
    // The "account" tab is only there to make a settings place: isCurrent() compares the kind
    // alone.
    m_settings->setActive(isCurrent(Place::settings(QStringLiteral("account")), place));
    // Hidden as long as the model has no account to read a role from.
    m_staff->setVisible(m_app.me() && isStaff(m_app.me()->account.role));
}

void Rail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::fill.on(this));
}

// The request goes with the place because PlaceView::route() does nothing for a place already
// shown; the request can still reach a chat screen that stands there.
void Rail::newChat() {
    m_app.setPlace(Place::chat(), {PlaceRequest::newChat()});
    emit picked();
}

void Rail::goTo(const Place& place) {
    m_app.setPlace(place);
    emit picked();
}

void Rail::openSettings() {
    m_app.setPlace(Place::settings(QStringLiteral("account")));
    emit picked();
}

void Rail::openStaff() {
    openServicePage(m_app, QStringLiteral("/admin"));
    emit picked();
}

void Rail::openRecent(const ChatSummary& chat) {
    m_app.setPlace(Place::chat(chat.id));
    emit picked();
}

// The connection is made before the dialog is presented, and acts only on its closing: `closed`
// runs first, while the dialog still exists.
Dialog* Rail::present(const QString& title, QWidget* body, std::function<void()> closed) {
    auto* dialog = new Dialog(this, title, std::nullopt, false, body);
    connect(dialog, &Dialog::presentedChanged, this, [dialog, closed](bool presented) {
        if (presented)
            return;
        if (closed)
            closed();
        // Deleted later, since this runs inside the dialog's own signal.
        dialog->deleteLater();
    });
    dialog->present();
    return dialog;
}

// A dismissed dialog lives on until its deferred deletion, so a non-null pointer is not enough and
// isPresented() decides. Should several be up, Share comes before Rename, and Rename before New
// workspace.
Dialog* Rail::openDialog() const {
    for (Dialog* dialog : {m_shareDialog.data(), m_renameDialog.data(), m_making.data()})
        if (dialog && dialog->isPresented())
            return dialog;
    return nullptr;
}

// A second request while the dialog is up is ignored, which keeps what was typed in it.
void Rail::newWorkspace() {
    if (making())
        return;
    auto* form = new NewWorkspaceForm(m_app);
    m_making = present(QStringLiteral("New workspace"), form, {});
    connect(form, &NewWorkspaceForm::closeRequested, this, [this] {
        if (m_making)
            m_making->dismiss();
    });
}

void Rail::renameRecent(const ChatSummary& chat) {
    // The old dialog goes before m_renaming is set: its closing callback resets m_renaming and
    // would wipe the new chat.
    if (m_renameDialog)
        m_renameDialog->dismiss();
    m_renameText = chat.title;
    m_renaming = chat;
    auto* form = new RenameForm(m_renameText);
    m_renameForm = form;
    m_renameDialog = present(QStringLiteral("Rename chat"), form, [this] { m_renaming.reset(); });
    connect(form, &RenameForm::textEdited, this, [this](const QString& text) { m_renameText = text; });
    connect(form, &RenameForm::saved, this, &Rail::saveRename);
    connect(form, &RenameForm::cancelled, this, &Rail::cancelRename);
}

void Rail::saveRename(const QString& title) {
    if (!m_renaming)
        return;
    // The rename goes on without the dialog, which closes at once: nothing is left in it to ask about, and
    // a refusal says why in its toast while the list keeps the title the service holds. The toast's "Edit
    // again" opens the dialog once more on the title typed.
    const ChatSummary chat = *m_renaming;
    // `chat` is a copy, held by value in the second callback, because cancelRename() below empties
    // m_renaming. For a chat "Trip" renamed to "Trip notes", "Edit again" first opens the form on
    // "Trip", then puts "Trip notes" in the field and reads it back, so that m_renameText agrees
    // with the form.
    HeldInput::handOver(
        this, title, [&] { m_app.renameChat(chat.id, title); },
        [this, chat](const QString& typed) {
            renameRecent(chat);
            if (!m_renameForm)
                return;
            HeldInput::putTyped(m_renameForm->field()->editor(), typed);
            m_renameText = m_renameForm->text();
        });
    cancelRename();
}

// Works with no dialog open too. The dialog's closing callback resets m_renaming a second time,
// which changes nothing.
void Rail::cancelRename() {
    m_renaming.reset();
    if (m_renameDialog)
        m_renameDialog->dismiss();
}

void Rail::shareRecent(const ChatSummary& chat) {
    // As for a rename, the old dialog goes first, since its closing callback resets m_sharing.
    if (m_shareDialog)
        m_shareDialog->dismiss();
    m_sharing = chat;
    QPointer<Rail> self(this);
    // The form may keep this callback, so it checks that the rail still exists. It looks
    // m_shareDialog up when called, because the body is made before its dialog.
    auto close = [self] {
        if (self && self->m_shareDialog)
            self->m_shareDialog->dismiss();
    };
    // With no maker, or a maker that returns null, the dialog still opens, on an empty body.
    QWidget* body = m_shareForm ? m_shareForm(m_app, chat.id, close) : nullptr;
    if (!body)
        body = new QWidget;
    m_shareDialog = present(QStringLiteral("Share"), body, [this] { m_sharing.reset(); });
}

// The list is not touched here; it rebuilds when the model reports recentsChanged.
void Rail::deleteRecent(const ChatSummary& chat) {
    m_app.deleteChat(chat.id);
}

} // namespace nolvar

#include "moc_Rail.cpp"
