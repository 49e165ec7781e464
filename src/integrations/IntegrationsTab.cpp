/*
 * Assembles a space's integrations page and the dialogs that belong to it, with IntegrationsModel
 * holding the state. User actions call the model, and its signals come back to two methods:
 * rebuild() makes the page anew, and syncDialogs() opens or closes the project, confirm and key
 * dialogs to match the model. The connect form, the options and the new-project dialog are opened
 * straight from a press instead. Loading waits until the tab is first shown. Dialogs are kept
 * apart from the page content, so a rebuild does not replace them.
 */
#include "integrations/IntegrationsTab.h"

#include "client/API.h"
#include "client/Reading.h"
#include "design/Compact.h"
#include "design/Dialog.h"
#include "design/DialogCard.h"
#include "design/Field.h"
#include "design/Fonts.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/Palette.h"
#include "design/Part.h"
#include "design/Parts.h"
#include "design/Row.h"
#include "design/TokenLabel.h"
#include "integrations/BrowserWait.h"
#include "integrations/CliWindow.h"
#include "integrations/ComingSoon.h"
#include "integrations/ConnectForm.h"
#include "integrations/ConnectorCard.h"
#include "integrations/FigmaOptions.h"
#include "integrations/LinkText.h"
#include "integrations/ProjectViews.h"
#include "integrations/RoomList.h"
#include "integrations/SecretLine.h"
#include "integrations/SlackOptions.h"
#include "integrations/model/IntegrationsModel.h"
#include "integrations/model/ProjectWords.h"
#include "session/AppModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// A free coroutine that takes its arguments by value: they live in its own frame, so the save does
// not depend on the form or the lambda that started it. A model that is already gone counts as a
// failed save.
QCoro::Task<bool> saveThrough(QPointer<IntegrationsModel> model, Connector c, QMap<QString, QString> typed) {
    if (!model)
        co_return false;
    auto call = model->save(std::move(c), std::move(typed));
    co_return co_await std::move(call);
}

// Gives no result to the caller. Success is noticed through the model's projectAdded signal, which
// closes the new-project dialog.
QCoro::Task<> createThrough(QPointer<IntegrationsModel> model, QString name) {
    if (!model)
        co_return;
    auto call = model->createProject(std::move(name));
    co_await std::move(call);
}

QWidget* quiet(const QString& text) {
    auto* label = new TokenLabel(text, systemFont(13), Palette::textMuted);
    label->setWordWrap(true);
    return label;
}

} // namespace

IntegrationsTab::IntegrationsTab(AppModel& app, Space space, QWidget* parent)
    : QWidget(parent), m_app(app), m_space(std::move(space)),
      m_model(new IntegrationsModel(app, m_space, this)) {
    setAccessibleName(QStringLiteral("Integrations"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // These signals change what the page shows. Whichever arrives, the whole page is built again,
    // so no part needs its own update code.
    for (auto signal : {&IntegrationsModel::connectorsChanged, &IntegrationsModel::roomsChanged,
                        &IntegrationsModel::projectsChanged, &IntegrationsModel::copyingChanged,
                        &IntegrationsModel::authorizingChanged})
        connect(m_model, signal, this, &IntegrationsTab::rebuild);
    // Three signals are in both lists. Qt calls the slots in the order they were connected, so for
    // those the page is rebuilt before the dialogs are synced.
    for (auto signal : {&IntegrationsModel::connectorsChanged, &IntegrationsModel::projectsChanged,
                        &IntegrationsModel::openedChanged, &IntegrationsModel::confirmChanged,
                        &IntegrationsModel::shownKeyChanged, &IntegrationsModel::roomsChanged})
        connect(m_model, signal, this, &IntegrationsTab::syncDialogs);
    // Gives the tab its content, and m_compact its first value, before any signal arrives.
    rebuild();
}

IntegrationsTab::~IntegrationsTab() = default;

void IntegrationsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag makes this a one-time load: coming back to the tab shows what the model already
    // holds.
    if (!m_loaded) {
        m_loaded = true;
        m_model->load();
    }
}

void IntegrationsTab::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A watcher lives only while its tab is on screen; a minimised window keeps its tab.
    if (!event->spontaneous())
        m_model->stopWatching();
}

void IntegrationsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A rebuild is needed just when the width crosses the compact limit; other resizes are left to
    // the layouts. rebuild() stores the new state, so the next resize compares with it.
    if (isCompact(this) != m_compact)
        rebuild();
}

// The shared gate for links on this tab, in Slack's options and in the project sheet: an address
// that API::isLoadable turns down is dropped without a message.
void IntegrationsTab::openPage(const QUrl& page) {
    if (API::isLoadable(page))
        m_app.openPage(page);
}

// Builds a complete new set of parts from the model's present state, then swaps it for the old one
// at the end. A section whose data is empty adds no part.
void IntegrationsTab::rebuild() {
    m_compact = isCompact(this);
    auto* parts = new Parts;
    QPointer<IntegrationsTab> self(this);

    if (!m_model->authorizing().isEmpty()) {
        QString label = m_model->authorizing();
        // authorizing() is matched against connector kinds so that the person reads a label. If no
        // connector matches, the text stays as the model gave it.
        for (const Connector& c : m_model->connectors())
            if (c.kind == label)
                label = c.label;
        auto* wait = new BrowserWait(label);
        connect(wait, &BrowserWait::cancelled, m_model, &IntegrationsModel::cancelWaiting);
        parts->addPart(wait);
    }

    if (!m_model->connectors().isEmpty()) {
        auto* grid = new QWidget;
        auto* cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(Spacing::md);
        const int columns = m_compact ? 1 : 2;
        for (int c = 0; c < columns; ++c)
            cells->setColumnStretch(c, 1);
        int index = 0;
        for (const Connector& c : m_model->connectors()) {
            // Slack and Figma are the kinds with options here, and they need a connection first.
            // openOptions treats whatever is not Slack as Figma, so a kind added here needs a
            // branch there too.
            const bool opens =
                c.connected && (c.kind == QLatin1String("slack") || c.kind == QLatin1String("figma"));
            auto* card = new ConnectorCard(c, nullptr, opens);
            connect(card, &ConnectorCard::connectRequested, this, &IntegrationsTab::connectConnector);
            connect(card, &ConnectorCard::disconnectRequested, this,
                    [this](const Connector& c) { disconnectConnector(c); });
            connect(card, &ConnectorCard::openRequested, this,
                    [this](const Connector& c) { openOptions(c.kind); });
            // Integer division gives the row and the remainder the column: with two columns, the
            // card at index 3 goes to row 1, column 1.
            cells->addWidget(card, index / columns, index % columns);
            ++index;
        }
        parts->addPart(grid);
    }

    // Waits for both the projects and the CLI data, so the window does not show a count before
    // there is one.
    if (m_model->projectsLoaded() && m_model->cliData()) {
        auto* area = new QWidget;
        auto* stack = new QVBoxLayout(area);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(Spacing::x4);
        auto* cli = new CliWindow(*m_model->cliData(), qint64(m_model->projects().size()),
                                  m_model->canProjects(), m_model->copying(), m_compact);
        connect(cli, &CliWindow::copyRequested, m_model, &IntegrationsModel::copySetupCommand);
        connect(cli, &CliWindow::byHandRequested, this, &IntegrationsTab::openByHand);
        stack->addWidget(cli);
        if (!m_model->projects().empty()) {
            const JSONArray shipped = m_model->shipped();
            auto* rows = new ProjectRows(m_model->projects());
            connect(rows, &ProjectRows::openRequested, m_model, &IntegrationsModel::openProject);
            QWidget* lists = new QWidget;
            QBoxLayout* box = nullptr;
            // The two lists stand side by side when there is room and something shipped; otherwise
            // a single column is used, and the projects get the full width.
            if (m_compact || shipped.empty())
                box = new QVBoxLayout(lists);
            else
                box = new QHBoxLayout(lists);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(Spacing::x4);
            // Both lists get the same stretch, which splits the row evenly, and AlignTop keeps the
            // shorter one from being centred.
            box->addWidget(rows, 1, Qt::AlignTop);
            if (!shipped.empty())
                box->addWidget(new WhatShipped(shipped, m_model->projects()), 1, Qt::AlignTop);
            stack->addWidget(lists);
        }
        parts->addPart(area);
    }

    if (!m_model->soon().empty()) {
        auto* soon = new ComingSoon(m_model->soon(), m_compact);
        connect(soon, &ComingSoon::allRequested, this, [this] {
            QUrl page = API::origin();
            // Joins the page to the origin's path with exactly one slash between them: "/" becomes
            // "/integrations" and "/app" becomes "/app/integrations".
            page.setPath(page.path().endsWith(QLatin1Char('/'))
                             ? page.path() + QStringLiteral("integrations")
                             : page.path() + QStringLiteral("/integrations"));
            openPage(page);
        });
        parts->addPart(soon);
    }

    const JSONArray others = m_model->otherRooms();
    if (!others.empty()) {
        // The callback may be kept by the list beyond this call, so it holds a guarded pointer and
        // not the raw model.
        QPointer<IntegrationsModel> model(m_model);
        auto* list = new RoomList(others, m_model->canEditRooms(), [model](const JSON& room, bool allowed) {
            return IntegrationsModel::setRoomAllowed(model, room, allowed);
        });
        parts->addPart(new Part(QStringLiteral("Rooms"), std::nullopt, nullptr, list));
    }

    // There is no earlier content on the first call, which comes from the constructor.
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        // Deleted later and not at once, because a rebuild can start from a signal of a button
        // inside this very content. Hiding it first keeps it off the screen until the event loop
        // removes it.
        m_content->deleteLater();
    }
    m_content = parts;
    m_column->addWidget(parts);
}

// A connector with oauth is authorised through the model; the others ask for their fields in a
// form. "Connect again" in the options takes the same path.
void IntegrationsTab::connectConnector(const Connector& c) {
    if (c.oauth)
        m_model->authorize(c);
    else
        openForm(c);
}

void IntegrationsTab::disconnectConnector(const Connector& c) {
    // With m_opened empty, syncDialogs() and followOptions() leave the options dialog alone while
    // the connector goes away.
    m_opened.clear();
    m_optionsDialog.close();
    m_model->disconnect(c);
}

void IntegrationsTab::openForm(const Connector& c) {
    QPointer<IntegrationsModel> model(m_model);
    // The model is captured through a guarded pointer, because the form keeps this function for as
    // long as it lives.
    auto* form = new ConnectForm(c, m_app.toasts(), [model](Connector c, QMap<QString, QString> typed) {
        return saveThrough(model, std::move(c), std::move(typed));
    });
    connect(form, &ConnectForm::closeRequested, this, [this] { m_formDialog.close(); });
    // A connected connector is being edited, so the title is its bare label; a new one reads
    // "Connect " and the label.
    m_formDialog.open(this, c.connected ? c.label : QStringLiteral("Connect ") + c.label, false, form, {},
                      {});
}

void IntegrationsTab::openOptions(const QString& kind) {
    // The card may be older than the model's state, so the connection is looked up again; if it is
    // gone, nothing opens.
    const auto c = m_model->connectedOf(kind);
    if (!c)
        return;
    m_opened = kind;
    QWidget* body = nullptr;
    bool wide = true;
    if (kind == QLatin1String("slack")) {
        auto* options = new SlackOptions(*m_model);
        connect(options, &SlackOptions::openRequested, this, &IntegrationsTab::openPage);
        body = options;
        // With no Slack rooms to list, the dialog takes the narrow form; Figma keeps the wide one.
        wide = !m_model->slackRooms().empty();
    } else {
        body = new FigmaOptions(m_app, m_space.id);
    }
    // The footer acts on the connector as the latest reload has it, and shows what that one allows.
    auto* off = new MButton(QStringLiteral("Disconnect"), nullptr, ButtonVariant::ghost, ControlSize::md);
    auto* again =
        new MButton(QStringLiteral("Connect again"), nullptr, ButtonVariant::outline, ControlSize::md);
    // Captures the kind and not the connector, and looks the connector up at the press. If it has
    // been disconnected by then, the press does nothing.
    connect(off, &QAbstractButton::clicked, this, [this, kind] {
        if (const auto now = m_model->connectedOf(kind))
            disconnectConnector(*now);
    });
    connect(again, &QAbstractButton::clicked, this, [this, kind] {
        if (const auto now = m_model->connectedOf(kind))
            connectConnector(*now);
    });
    m_optionsOff = off;
    m_optionsAgain = again;
    m_optionsDialog.open(this,
                         kind == QLatin1String("slack") ? QStringLiteral("Slack") : QStringLiteral("Figma"),
                         wide, body, {off, again}, [this] { m_opened.clear(); });
    // The footer buttons start out visible, so their state is set right after opening; later
    // changes come through syncDialogs().
    followOptions();
}

// Brings the footer of the open options dialog in line with the connector as the model has it now.
// It does nothing when no options are open, so syncDialogs() can call it after any change.
void IntegrationsTab::followOptions() {
    Dialog* dialog = m_optionsDialog.dialog();
    if (m_opened.isEmpty() || !dialog || !dialog->card())
        return;
    const std::optional<Connector> c = m_model->connectedOf(m_opened);
    if (!c)
        return;
    if (m_optionsOff)
        m_optionsOff->setHidden(!c->canEdit);
    // "Connect again" needs both the right to edit and a reason: with canEdit true, an empty
    // lastError and `again` false, it stays hidden.
    if (m_optionsAgain)
        m_optionsAgain->setHidden(!c->canEdit || (c->lastError.isEmpty() && !c->again));
    // Without the right to edit both buttons are hidden, so the footer goes too and leaves no
    // empty strip.
    if (QWidget* footer = dialog->card()->footer())
        footer->setHidden(!c->canEdit);
}

void IntegrationsTab::openByHand() {
    m_newName.clear();
    m_byHand = true;
    auto* input = new InputField(QStringLiteral("Acme app"));
    input->setAccessibleName(QStringLiteral("Name"));
    auto* add = new MButton(QStringLiteral("Add"), nullptr, ButtonVariant::primary, ControlSize::md);
    auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    // The name starts empty, and the change handler below runs when text is typed, so the button
    // is disabled here first.
    add->setEnabled(false);
    QPointer<IntegrationsModel> model(m_model);
    // Checks the name again, whatever the button's state. Trimming is for the check alone: a name
    // of spaces is refused, but the text is passed on as typed.
    auto create = [model, input] {
        if (!model || input->text().trimmed().isEmpty())
            return;
        createThrough(model, input->text());
    };
    connect(input, &InputField::textChanged, this, [this, add](const QString& text) {
        m_newName = text;
        add->setEnabled(!text.trimmed().isEmpty());
    });
    // Return in the name is Add's press.
    input->setSubmit(add);
    connect(add, &QAbstractButton::clicked, this, create);
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_newDialog.close(); });
    // A project that was added closes the dialog, with or without a key to show in its place.
    connect(m_model, &IntegrationsModel::projectAdded, input, [this] { m_newDialog.close(); });
    m_newDialog.open(this, QStringLiteral("New project"), false, new Field(QStringLiteral("Name"), input),
                     {cancel, add}, [this] { m_byHand = false; });
}

// Builds the content of the project sheet from the project the model has opened. The widgets are
// made once for an opening; afterwards the name field is the one that follows the model.
QWidget* IntegrationsTab::sheetBody() {
    const auto project = m_model->openedProjectData();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xl);
    // The caller hands the result to a dialog, so a missing project gives an empty widget and not
    // null.
    if (!project)
        return body;
    const JSON& p = *project;
    const QString activity = projectActivity(p, QDateTime::currentDateTimeUtc());
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::md);
    header->addWidget(makeProjectIcon(p, 40));
    const QString description = readText(p[QStringLiteral("description")]);
    // Without a description the activity takes its place, and the header never stands empty beside
    // the icon unless the activity is empty as well.
    header->addWidget(quiet(description.isEmpty() ? activity : description), 1);
    column->addLayout(header);

    auto* factRows = new QWidget;
    auto* facts = new QVBoxLayout(factRows);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(0);
    for (const auto& [key, title] : {std::pair{QStringLiteral("repo"), QStringLiteral("Repository")},
                                     std::pair{QStringLiteral("homepage"), QStringLiteral("Site")}}) {
        // Strict parsing rejects text with characters a URL cannot hold, such as a space. A
        // rejected or empty address gets no row.
        const QUrl url(readText(p[key]), QUrl::StrictMode);
        if (!readText(p[key]).isEmpty() && url.isValid()) {
            auto* link = new LinkText(url);
            connect(link, &LinkText::openRequested, this, &IntegrationsTab::openPage);
            facts->addWidget(new Row(title, std::nullopt, nullptr, link));
        }
    }
    facts->addWidget(new Row(QStringLiteral("Today"), activity));
    // The rows' padding reaches into the spacing above and below.
    column->addWidget(Outset::vertical(factRows, Spacing::md));

    if (m_model->canProjects()) {
        auto* name = new InputField(QString());
        name->setAccessibleName(QStringLiteral("Name"));
        // Filled before the change signal is connected, so this first text is not sent back to the
        // model as if it had been typed.
        name->setText(m_model->rename());
        connect(name, &InputField::textChanged, m_model, &IntegrationsModel::setRename);
        // Carries changes of the name from the model back into the field. Typing calls setRename,
        // which may signal renameChanged in turn; the comparison stops there, because both texts
        // are then equal.
        connect(m_model, &IntegrationsModel::renameChanged, name, [this, name] {
            if (name->text() != m_model->rename())
                name->setText(m_model->rename());
        });
        // Return saves the name and keeps the sheet open.
        connect(name, &InputField::submitted, m_model, &IntegrationsModel::renameProject);
        std::optional<QString> help;
        // The hint appears for a project with a `profiled_at`; without one the field stands alone.
        if (!readText(p[QStringLiteral("profiled_at")]).isEmpty())
            help = QStringLiteral("Typed here, it stays when the CLI says otherwise.");
        column->addWidget(new Field(QStringLiteral("Name"), name, help));
    }
    auto* prompt = new MButton(QStringLiteral("Copy the prompt"), &Lucide::named(u"bot"),
                               ButtonVariant::secondary, ControlSize::md);
    // p refers to a local of this method, but the lambda captures by value and so owns a copy that
    // outlives it.
    connect(prompt, &QAbstractButton::clicked, this, [this, p] { m_model->copyPrompt(p); });
    auto* holder = new QWidget;
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    holderRow->addWidget(prompt);
    holderRow->addStretch(1);
    column->addWidget(new Field(QStringLiteral("For your coding agent"), holder));
    return body;
}

void IntegrationsTab::openSheet() {
    const auto project = m_model->openedProjectData();
    if (!project)
        return;
    // Remembers which project the sheet was opened for. syncDialogs() compares it with the model's
    // opened project to see whether the sheet still fits.
    m_sheetFor = m_model->openedProject();
    QList<QWidget*> footer;
    const JSON p = *project;
    if (m_model->canProjects()) {
        auto* remove = new MButton(QStringLiteral("Remove"), nullptr, ButtonVariant::ghost, ControlSize::md);
        auto* key = new MButton(QStringLiteral("New key"), nullptr, ButtonVariant::ghost, ControlSize::md);
        // The second argument picks the question: false asks about removing the project, true
        // about a new key. openConfirm() reads it back as confirm->key.
        connect(remove, &QAbstractButton::clicked, this, [this, p] { m_model->askConfirm(p, false); });
        connect(key, &QAbstractButton::clicked, this, [this, p] { m_model->askConfirm(p, true); });
        // Those who may not change projects get Done alone.
        footer << remove << key;
    }
    auto* done = new MButton(QStringLiteral("Done"), nullptr, ButtonVariant::primary, ControlSize::md);
    connect(done, &QAbstractButton::clicked, this, [this] { m_sheetDialog.close(); });
    footer << done;
    // The last argument runs when the sheet closes, whichever way that happens. If the model has
    // already let go of the project, closeProject is not called again.
    m_sheetDialog.open(this, readText(p[QStringLiteral("name")]), false, sheetBody(), footer, [this] {
        m_sheetFor.clear();
        // Closing saves the typed name first.
        if (!m_model->openedProject().isEmpty())
            m_model->closeProject();
    });
}

// Asks one of two questions in the same dialog. confirm->key chooses the title, the text and the
// button: a new key gets a primary button, a removal gets the danger one.
void IntegrationsTab::openConfirm() {
    const auto confirm = m_model->confirm();
    if (!confirm)
        return;
    const QString name = readText(confirm->project[QStringLiteral("name")]);
    auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    auto* go =
        confirm->key
            ? new MButton(QStringLiteral("Make a new key"), nullptr, ButtonVariant::primary, ControlSize::md)
            : new MButton(QStringLiteral("Remove"), nullptr, ButtonVariant::danger, ControlSize::md);
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_confirmDialog.close(); });
    // The press goes straight to the model and does not close the dialog here; syncDialogs() does
    // that once confirm() is empty.
    connect(go, &QAbstractButton::clicked, m_model, &IntegrationsModel::runConfirm);
    m_confirmDialog.open(this,
                         confirm->key ? QStringLiteral("A new key for ") + name + QLatin1Char('?')
                                      : QStringLiteral("Remove ") + name + QLatin1Char('?'),
                         false,
                         quiet(confirm->key ? QStringLiteral("The key it has now stops working.")
                                            : QStringLiteral("What it told Nolvar goes with it.")),
                         {cancel, go}, [this] { m_model->dismissConfirm(); });
}

// Builds the content for a freshly made key: the key, the command for the project's folder, and
// the prompt. The key is read from the model and handed to a SecretLine, which gets the toasts as
// well.
QWidget* IntegrationsTab::keyBody() {
    const auto shown = m_model->shownKey();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    if (!shown)
        return body;
    column->addWidget(new Field(QStringLiteral("Key"),
                                new SecretLine(m_app.toasts(), shown->key, QStringLiteral("the key")),
                                QStringLiteral("Shown this once.")));
    column->addWidget(new Field(
        QStringLiteral("In the project's folder"),
        new SecretLine(m_app.toasts(), QStringLiteral("npx tesquaar init"), QStringLiteral("the command"))));
    auto* prompt = new MButton(QStringLiteral("Copy the prompt"), &Lucide::named(u"bot"),
                               ButtonVariant::secondary, ControlSize::md);
    // Copied out of the local `shown`, so the button still has the project after this method
    // returns.
    const JSON project = shown->project;
    connect(prompt, &QAbstractButton::clicked, this, [this, project] { m_model->copyPrompt(project); });
    auto* holder = new QWidget;
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    holderRow->addWidget(prompt);
    holderRow->addStretch(1);
    column->addWidget(new Field(QStringLiteral("For your coding agent"), holder));
    return body;
}

// Done just closes the dialog. The closing step tells the model to dismiss the key, so closing it
// another way has the same effect.
void IntegrationsTab::openKey() {
    const auto shown = m_model->shownKey();
    if (!shown)
        return;
    auto* done = new MButton(QStringLiteral("Done"), nullptr, ButtonVariant::primary, ControlSize::md);
    connect(done, &QAbstractButton::clicked, this, [this] { m_keyDialog.close(); });
    m_keyDialog.open(this, readText(shown->project[QStringLiteral("name")]), false, keyBody(), {done},
                     [this] { m_model->dismissKey(); });
}

// Compares the dialogs that are open with what the model says should be open, and acts on the
// differences. It can run after any of its signals, in any order: where both already agree, a
// dialog is neither closed nor opened again.
void IntegrationsTab::syncDialogs() {
    // An options dialog closes by itself when its connector is no longer connected.
    if (m_optionsDialog.isOpen() && !m_opened.isEmpty() && !m_model->connectedOf(m_opened))
        m_optionsDialog.close();
    followOptions();
    const QString opened = m_model->openedProject();
    // The sheet no longer fits when no project is opened, when another one is, or when the opened
    // one has no data, for instance because it has left the list.
    if (m_sheetDialog.isOpen() && (opened.isEmpty() || opened != m_sheetFor || !m_model->openedProjectData()))
        m_sheetDialog.close();
    // The title was set at opening, so a rename reaches it through this line.
    if (const auto shown = m_model->openedProjectData(); shown && m_sheetDialog.isOpen())
        m_sheetDialog.setTitle(readText((*shown)[QStringLiteral("name")]));
    // An opened project without data does not open a sheet; a later signal tries again.
    if (!m_sheetDialog.isOpen() && !opened.isEmpty() && m_model->openedProjectData())
        openSheet();
    // Acts when the dialog and the model disagree. An open dialog with a pending question stays as
    // it is, without a new title or text.
    if (m_confirmDialog.isOpen() != m_model->confirm().has_value()) {
        if (m_model->confirm())
            openConfirm();
        else
            m_confirmDialog.close();
    }
    // The same rule for the key: it opens when a key is there to show and closes when the model
    // has dropped it.
    if (m_keyDialog.isOpen() != m_model->shownKey().has_value()) {
        if (m_model->shownKey())
            openKey();
        else
            m_keyDialog.close();
    }
}

} // namespace nolvar

#include "moc_IntegrationsTab.cpp"
