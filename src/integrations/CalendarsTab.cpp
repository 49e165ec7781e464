/*
 * Shows the user's calendar connections as a view of the model: when the model signals a change,
 * the content is thrown away and built anew from what the model holds. Presses go the other way,
 * into calls on the model, and its signals then bring the view up to date. The first show starts
 * the load. Connecting takes one of two paths: an OAuth connector is authorized in the browser,
 * with a waiting line at the top meanwhile, while any other opens a form whose values are saved
 * through the model.
 */
#include "integrations/CalendarsTab.h"

#include "client/Reading.h"
#include "design/Compact.h"
#include "design/Metrics.h"
#include "design/Parts.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "integrations/BrowserWait.h"
#include "integrations/CalendarList.h"
#include "integrations/ConnectForm.h"
#include "integrations/ConnectorCard.h"
#include "integrations/model/CalendarsModel.h"
#include "integrations/model/ProjectWords.h"
#include "session/AppModel.h"

#include <QGridLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The parameters are taken by value because they must live in the coroutine's own frame while it
// is suspended. A model that is already gone counts as a failed save.
QCoro::Task<bool> saveThrough(QPointer<CalendarsModel> model, Connector c, QMap<QString, QString> typed) {
    if (!model)
        co_return false;
    auto call = model->save(std::move(c), std::move(typed));
    co_return co_await std::move(call);
}

} // namespace

CalendarsTab::CalendarsTab(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_model(new CalendarsModel(app, this)) {
    setAccessibleName(QStringLiteral("Calendars"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(m_model, &CalendarsModel::changed, this, &CalendarsTab::rebuild);
    connect(m_model, &CalendarsModel::authorizingChanged, this, &CalendarsTab::rebuild);
    // Builds the content from the model as it stands, before any load has been asked for.
    rebuild();
}

void CalendarsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows reuse what the model holds; only the first one loads.
    if (!m_loaded) {
        m_loaded = true;
        m_model->load();
    }
}

void CalendarsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilding only when the compact state flips keeps an ordinary resize from replacing the
    // widgets at every step.
    if (isCompact(this) != m_compact)
        rebuild();
}

void CalendarsTab::rebuild() {
    m_compact = isCompact(this);
    // The old field goes away with the old content, so the pointer is cleared first and set again
    // only if the row is built.
    m_target = nullptr;
    auto* parts = new Parts;
    QPointer<CalendarsModel> model(m_model);

    if (!m_model->authorizing().isEmpty()) {
        QString label = m_model->authorizing();
        // The model gives the connector's kind; the matching connector supplies the label to show,
        // and without a match the kind itself is shown.
        for (const Connector& c : m_model->connectors())
            if (c.kind == label)
                label = c.label;
        auto* wait = new BrowserWait(label);
        connect(wait, &BrowserWait::cancelled, m_model, &CalendarsModel::cancelWaiting);
        parts->addPart(wait);
    }

    if (const auto& cals = m_model->cals()) {
        const QList<TargetOption> options = targetOptions(*cals);
        // With fewer than two options there is nothing to choose, so the row is left out.
        if (options.size() >= 2) {
            QList<SelectOption> choices;
            for (const TargetOption& option : options)
                choices.append({option.value, option.label});
            auto* select = new SelectField(choices, readText(cals->member(QStringLiteral("target"))));
            select->setAccessibleName(QStringLiteral("New events go to"));
            select->setFixedWidth(m_compact ? 176 : 288);
            // The field keeps the loaded target until the reload after the change brings the new one.
            select->setHeld(true);
            connect(select, &SelectField::picked, this, [model](const QVariant& value) {
                if (model)
                    model->setTarget(value.toString());
            });
            m_target = select;
            auto* row = new Row(QStringLiteral("New events go to"), std::nullopt, nullptr, select);
            // The row sits flush in its part: without the row's own padding (a negative margin on the
            // row itself would clip the field).
            row->layout()->setContentsMargins(0, 0, 0, 0);
            parts->addPart(row);
        }
    }

    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(Spacing::md);
    const int columns = m_compact ? 1 : 2;
    for (int c = 0; c < columns; ++c)
        cells->setColumnStretch(c, 1);
    int index = 0;
    for (const Connector& c : m_model->connectors()) {
        QWidget* list = nullptr;
        if (m_model->cals()) {
            // A connector without a connection gets a card with no calendar list.
            const JSON connection = connectionOf(*m_model->cals(), c.kind);
            if (!connection.isNull()) {
                list = new CalendarList(connection, [model](const JSON& conn, const JSON& calendar, bool on) {
                    return CalendarsModel::setOn(model, conn, calendar, on);
                });
            }
        }
        auto* card = new ConnectorCard(c, list, false);
        connect(card, &ConnectorCard::connectRequested, this, &CalendarsTab::connectConnector);
        connect(card, &ConnectorCard::disconnectRequested, m_model,
                [this](const Connector& c) { m_model->disconnect(c); });
        // Cells fill row by row: with two columns, index 3 lands in row 1, column 1; with one
        // column, in row 3.
        cells->addWidget(card, index / columns, index % columns, Qt::AlignTop);
        ++index;
    }
    parts->addPart(grid);

    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        // A rebuild can be set off by a signal from a widget inside the old content, so deletion
        // waits for the event loop; hiding it keeps it from showing beside the new content until
        // then.
        m_content->deleteLater();
    }
    m_content = parts;
    m_column->addWidget(parts);
}

void CalendarsTab::connectConnector(const Connector& c) {
    if (c.oauth) {
        m_model->authorize(c);
        return;
    }
    // The form's callback holds a guarded pointer, so a save asked for after the model is gone
    // fails instead of reaching a dead object.
    QPointer<CalendarsModel> model(m_model);
    auto* form = new ConnectForm(c, m_app.toasts(), [model](Connector c, QMap<QString, QString> typed) {
        return saveThrough(model, std::move(c), std::move(typed));
    });
    connect(form, &ConnectForm::closeRequested, this, [this] { m_formDialog.close(); });
    m_formDialog.open(this, c.connected ? c.label : QStringLiteral("Connect ") + c.label, false, form, {},
                      {});
}

} // namespace nolvar

#include "moc_CalendarsTab.cpp"
