/*
 * Shows a space's daily report: for a team, the rows that set whether, when and where it is sent,
 * and for any space a preview of today's. Showing the tab loads the settings and then the
 * channels, and a change of either makes rebuild() throw the content away and build it from the
 * settings and the model. Choices go to the model, which saves them; the controls keep the loaded
 * values meanwhile. Preview and busy state live in the model, so they outlast a rebuild and are
 * read back from it each time.
 */
#include "workspace/ReportTab.h"

#include "client/Reading.h"
#include "design/Fonts.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/Palette.h"
#include "design/Part.h"
#include "design/Parts.h"
#include "design/PressBusy.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "design/TokenLabel.h"
#include "settings/model/SpaceSettings.h"
#include "workspace/model/ReportModel.h"

#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace nolvar {

namespace {

QList<SelectOption> selectOptions(const ReportModel::Options& options) {
    QList<SelectOption> out;
    for (const auto& [value, label] : options)
        out.append({value, label});
    return out;
}

// A line of the preview: plain text in a colour token, wrapped, never cut, selectable.
class PreviewLine : public QLabel {
public:
    // Plain text is set as the format so that a reported line holding "<b>" shows those characters
    // instead of being read as markup. The full text is also the accessible name.
    PreviewLine(const QString& text, const Token& colour, QFont::Weight weight) : m_colour(colour) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFont(systemFont(13, weight));
        setAccessibleName(text);
    }

protected:
    // The colour is worked out at each paint, because it depends on the widget and may change
    // after it is made. The comparison is needed: setPalette() asks for another paint, and without
    // the test each paint would lead to the next.
    void paintEvent(QPaintEvent* event) override {
        const QColor colour = m_colour.on(this);
        if (palette().color(QPalette::WindowText) != colour) {
            QPalette colours = palette();
            colours.setColor(QPalette::WindowText, colour);
            setPalette(colours);
        }
        QLabel::paintEvent(event);
    }

private:
    Token m_colour;
};

QLabel* previewLine(const QString& text, const Token& colour, QFont::Weight weight = QFont::Normal) {
    return new PreviewLine(text, colour, weight);
}

} // namespace

// The model is given *m_settings, so the class must declare m_settings before m_model: members are
// made in the order of their declaration, not in that of this list.
ReportTab::ReportTab(AppModel& app, const Space& space, QWidget* parent)
    : QWidget(parent), m_app(app), m_space(space), m_settings(new SpaceSettings(this)),
      m_model(new ReportModel(app, space, *m_settings, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_settings, &SpaceSettings::dataChanged, this, &ReportTab::rebuild);
    connect(m_model, &ReportModel::channelsChanged, this, &ReportTab::rebuild);
    connect(m_model, &ReportModel::previewChanged, this, &ReportTab::showPreview);
    connect(m_model, &ReportModel::busyChanged, this, &ReportTab::updateBusy);
}

void ReportTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The coroutine goes on after showEvent() has returned. It gets the tab as a QPointer
    // parameter, kept in its own frame, and asks after the first wait whether the tab still
    // exists.
    auto appear = [](QPointer<ReportTab> tab) -> QCoro::Task<> {
        if (!tab)
            co_return;
        auto load = tab->m_settings->load(tab->m_space.id);
        co_await std::move(load);
        if (!tab)
            co_return;
        // Asked for only when the settings' load is over; channelsChanged then builds the tab
        // again with the new choices.
        auto channels = tab->m_model->loadChannels();
        co_await std::move(channels);
    };
    appear(this);
}

// The pointers are cleared as soon as the content is deleted, because not each rebuild sets them
// all: there are no controls without settings, no switch or hour outside a team, and no channel
// field without Slack or the right to edit. updateBusy() and showPreview() rely on null for what
// is not there.
void ReportTab::rebuild() {
    const std::optional<JSON>& data = m_settings->data();
    const JSON settings = ReportModel::settingsOf(data);
    delete m_content;
    m_content = nullptr;
    m_send = nullptr;
    m_hour = nullptr;
    m_channel = nullptr;
    m_see = nullptr;
    m_preview = nullptr;
    if (settings.isNull())
        return;
    const bool can = m_settings->canEdit();
    const bool slack = ReportModel::slackLinked(data);
    QList<QWidget*> parts;
    // Spaces of another kind get no sending rows, only the preview below.
    if (m_space.kind == QLatin1String("team")) {
        auto* rows = new QWidget;
        auto* stack = new QVBoxLayout(rows);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        QPointer<ReportModel> model(m_model);

        m_send =
            new MSwitch(QStringLiteral("Send it"), readFlag(settings.member(QStringLiteral("reportOn"))));
        connect(m_send, &QAbstractButton::clicked, this, [this, model](bool on) {
            if (model)
                PressBusy::during(m_send, model->saveReportOn(on));
            // The switch moves once the reloaded settings say so.
            const QSignalBlocker quiet(m_send);
            m_send->setChecked(!on);
        });
        std::optional<QString> needs;
        if (!slack)
            needs = QStringLiteral("Needs Slack.");
        stack->addWidget(new Row(QStringLiteral("Send it"), needs, nullptr, m_send));

        m_hour = new SelectField(selectOptions(ReportModel::hourOptions()),
                                 readText(settings.member(QStringLiteral("reportHour"))));
        m_hour->setFixedWidth(112);
        m_hour->setAccessibleName(QStringLiteral("At"));
        // The pickers show the loaded settings; the reload after a change brings the new value. An hour
        // picked again is sent again.
        m_hour->setHeld(true);
        connect(m_hour, &SelectField::picked, this, [model](const QVariant& hour) {
            if (model)
                model->saveReportHour(hour.toString());
        });
        stack->addWidget(new Row(QStringLiteral("At"), ReportModel::hqText(settings), nullptr, m_hour));

        const QString channelName = readText(settings.member(QStringLiteral("reportChannelName")));
        // The row needs Slack. A user who may edit gets it even with no channel chosen, in order
        // to pick one; others get it only when there is a name to show.
        if (slack && (!channelName.isEmpty() || can)) {
            QWidget* trailing = nullptr;
            if (can) {
                const QString current = readText(settings.member(QStringLiteral("reportChannel")));
                // The first rebuild may come before the channels are loaded; the field is then
                // made from what the model holds so far and made again when they arrive.
                m_channel = new SelectField(
                    selectOptions(ReportModel::channelOptions(settings, m_model->channels())), current);
                m_channel->setFixedWidth(224);
                m_channel->setAccessibleName(QStringLiteral("Channel"));
                // Read from the model here as well as in updateBusy(), because a rebuild can fall
                // in the middle of a move, when no new busyChanged would turn the fresh field off.
                m_channel->setEnabled(!m_model->moving());
                m_channel->setHeld(true);
                connect(m_channel, &SelectField::picked, this, [model](const QVariant& value) {
                    if (model)
                        model->pickChannel(value.toString());
                });
                trailing = m_channel;
            } else {
                trailing =
                    new TokenLabel(QStringLiteral("#") + channelName, systemFont(13), Palette::textMuted);
            }
            stack->addWidget(new Row(QStringLiteral("Channel"), std::nullopt, nullptr, trailing));
        }
        // Turns off all the rows' controls at once for a user who may not edit.
        rows->setEnabled(can);
        // The rows reach 12 points into the part's own margin above and below, as on the other tabs.
        parts.append(new Part(std::nullopt, std::nullopt, nullptr, Outset::vertical(rows, Spacing::md)));
    }

    m_see = new MButton(m_model->preview() ? QStringLiteral("Again") : QStringLiteral("See it"), nullptr,
                        ButtonVariant::secondary, ControlSize::sm);
    m_see->setLoading(m_model->seeing());
    // The button goes with each rebuild, but the request and its result belong to the model, which
    // is why the model is the receiver here.
    connect(m_see, &QAbstractButton::clicked, m_model, [model = QPointer<ReportModel>(m_model)] {
        if (model)
            model->loadPreview();
    });
    m_preview = new QWidget;
    auto* previewStack = new QVBoxLayout(m_preview);
    previewStack->setContentsMargins(0, 0, 0, 0);
    previewStack->setSpacing(Spacing::md);
    parts.append(new Part(QStringLiteral("Today"), std::nullopt, m_see, m_preview));
    m_content = new Parts(parts);
    layout()->addWidget(m_content);
    // A preview fetched before the rebuild is still in the model and is drawn into the new box.
    showPreview();
}

// Changes the existing controls in place instead of rebuilding; either may be null.
void ReportTab::updateBusy() {
    if (m_see)
        m_see->setLoading(m_model->seeing());
    if (m_channel)
        m_channel->setEnabled(!m_model->moving());
}

void ReportTab::showPreview() {
    if (!m_preview)
        return;
    if (m_see)
        m_see->setText(m_model->preview() ? QStringLiteral("Again") : QStringLiteral("See it"));
    // Only direct children are deleted, as each takes its own children along. A deep search would
    // also list the lines inside the product blocks, and they would be deleted twice.
    qDeleteAll(m_preview->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    const std::optional<JSON>& preview = m_model->preview();
    // Not yet asked for: the box stays empty, which differs from a preview without lines, shown as
    // a quiet day.
    if (!preview)
        return;
    QLayout* stack = m_preview->layout();
    const JSONArray lines =
        preview->isObject() ? readList(preview->member(QStringLiteral("lines"))) : JSONArray();
    // Looks at the general lines alone; product blocks may still follow the quiet-day line.
    if (lines.empty())
        stack->addWidget(previewLine(QStringLiteral("A quiet day in Nolvar."), Palette::textMuted));
    for (const JSON& line : lines)
        stack->addWidget(previewLine(readText(line), Palette::text));
    const JSONArray products =
        preview->isObject() ? readList(preview->member(QStringLiteral("products"))) : JSONArray();
    // Each product is a block of its label and its lines. A product that is not "ok" shows "Did
    // not answer." even if it carries lines, since that test comes first; an "ok" one without
    // lines says there is nothing to report.
    for (const JSON& product : products) {
        auto* block = new QWidget;
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(
            previewLine(readText(product.member(QStringLiteral("label"))), Palette::text, QFont::DemiBold));
        const JSONArray productLines = readList(product.member(QStringLiteral("lines")));
        if (!readFlag(product.member(QStringLiteral("ok"))))
            column->addWidget(previewLine(QStringLiteral("Did not answer."), Palette::warning));
        else if (productLines.empty())
            column->addWidget(previewLine(QStringLiteral("Nothing to report."), Palette::textMuted));
        else
            for (const JSON& line : productLines)
                column->addWidget(previewLine(readText(line), Palette::text));
        stack->addWidget(block);
    }
}

} // namespace nolvar

#include "moc_ReportTab.cpp"
