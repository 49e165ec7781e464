/*
 * Shows and edits the assistant's settings for one space. Each show of the tab loads the settings;
 * their dataChanged leads to follow(), which builds the content, takes it down or keeps it, and
 * then has showAnswers() put the loaded values into the length field and the switches. A change
 * there is sent with save() and the control is set back to the loaded value at once, so these
 * controls never run ahead of the settings. arrange() places the three cards in one or two columns
 * and acts only when the width calls for the other form.
 */
#include "workspace/NolvarTab.h"

#include "client/Reading.h"
#include "design/Compact.h"
#include "design/MSwitch.h"
#include "design/Metrics.h"
#include "design/Part.h"
#include "design/Parts.h"
#include "design/PressBusy.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "settings/kit/RoutinesPart.h"
#include "settings/model/SpaceSettings.h"
#include "workspace/TextCard.h"
#include "workspace/model/AssistantKeys.h"

#include <QGridLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The result is null when no reply is there or the reply is not an object; follow() takes that as
// having nothing to show.
JSON settingsOf(const SpaceSettings& settings) {
    const std::optional<JSON>& data = settings.data();
    if (!data || !data->isObject())
        return {};
    return data->member(QStringLiteral("settings"));
}

// The order matters: build() makes one switch for each entry, and showAnswers() pairs switch and
// entry by their index.
const QList<std::pair<QString, QString>>& toggles() {
    // (read and written key, title): the three knowledge switches.
    static const QList<std::pair<QString, QString>> list = {
        {QStringLiteral("general"), QStringLiteral("General knowledge")},
        {QStringLiteral("openai"), QStringLiteral("OpenAI")},
        {QStringLiteral("claude"), QStringLiteral("Claude")},
    };
    return list;
}

} // namespace

// Only the bare layout is made here; the content waits for the first settings that can be used.
NolvarTab::NolvarTab(AppModel& app, const Space& space, QWidget* parent)
    : QWidget(parent), m_app(app), m_space(space), m_settings(new SpaceSettings(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_settings, &SpaceSettings::dataChanged, this, &NolvarTab::follow);
}

// Coming back to the tab loads again, while the old content stays up until the reply changes it.
void NolvarTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_settings->load(m_space.id);
}

void NolvarTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void NolvarTab::follow() {
    const JSON settings = settingsOf(*m_settings);
    // Without usable settings the tab is empty; a change of "can_edit" builds it again.
    if (m_content && (settings.isNull() || m_editable != m_settings->canEdit()))
        empty();
    if (settings.isNull())
        return;
    if (!m_content)
        build();
    // Runs for kept content as well as new content, since build() leaves the length and the
    // switches without their values.
    showAnswers();
}

// Deleting the content deletes the cards, fields and routines inside it, so the pointers to them
// must go in the same step: arrange() and showAnswers() test them to learn whether there is
// content.
void NolvarTab::empty() {
    // Every pointer below points into the content.
    delete m_content;
    m_content = nullptr;
    m_cardsBox = nullptr;
    m_answersRows = nullptr;
    m_cards.clear();
    m_length = nullptr;
    m_switches.clear();
    m_routines = nullptr;
    m_arranged = -1;
}

// Notes the right to edit first, as follow() compares later replies with it. The cards get their
// places only in arrange() at the end, once the content is in the tab's layout.
void NolvarTab::build() {
    m_editable = m_settings->canEdit();
    m_cards = {
        new TextCard(m_app, *m_settings, QStringLiteral("about"), QStringLiteral("about"),
                     assistant::aboutTitle(m_space.kind), 8, QString()),
        new TextCard(m_app, *m_settings, QStringLiteral("voice"), QStringLiteral("voice"),
                     QStringLiteral("His voice"), 3, QStringLiteral("Leave empty for his own voice.")),
        new TextCard(m_app, *m_settings, QStringLiteral("summaries_brief"), QStringLiteral("summariesBrief"),
                     QStringLiteral("What the summaries should know"), 3, QString()),
    };
    m_cardsBox = new QWidget;
    auto* grid = new QGridLayout(m_cardsBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(Spacing::xl);
    m_arranged = -1;

    m_answersRows = new QWidget;
    auto* rows = new QVBoxLayout(m_answersRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QList<SelectOption> lengths;
    for (const auto& [value, label] : assistant::lengths())
        lengths.append({value, label});
    m_length = new SelectField(lengths, QString());
    m_length->setFixedWidth(144);
    connect(m_length, &SelectField::valueChanged, this, [this](const QVariant& chosen) {
        // Only the changed key is sent, under its written name, which may differ from the one it
        // is read by.
        JSON change = JSON(JSONObject());
        change.set(assistant::writtenKeyOf(QStringLiteral("length")), chosen.toString());
        m_settings->save(std::move(change), m_app, false);
        // The choice shows once the reloaded settings hold it.
        showAnswers();
    });
    rows->addWidget(new Row(QStringLiteral("Length"), std::nullopt, nullptr, m_length));
    m_switches.clear();
    for (const auto& [key, title] : toggles()) {
        auto* toggle = new MSwitch(title);
        const QString written = assistant::writtenKeyOf(key);
        // Listens to clicked, which setChecked() does not send, so showing loaded values never
        // saves them. Clicking a switch that is off saves "on"; showAnswers() then sets it back to
        // off until the settings say otherwise.
        connect(toggle, &QAbstractButton::clicked, this, [this, toggle, written](bool on) {
            PressBusy::during(toggle, m_settings->save(assistant::switchChange(written, on), m_app, false));
            showAnswers();
        });
        rows->addWidget(new Row(title, std::nullopt, nullptr, toggle));
        m_switches.append(toggle);
    }
    // Disabling the box disables the length and the switches in it together.
    m_answersRows->setEnabled(m_editable);
    m_routines = new RoutinesPart(m_app, m_space);

    m_content = new Parts(
        {m_cardsBox, new Part(QStringLiteral("Answers"), std::nullopt, nullptr, m_answersRows), m_routines});
    layout()->addWidget(m_content);
    arrange();
}

void NolvarTab::arrange() {
    if (!m_cardsBox || m_cards.size() != 3)
        return;
    // Held as 0 or 1 so that -1 can mean "not placed yet"; after build() the first call therefore
    // always places the cards.
    const int compact = isCompact(this) ? 1 : 0;
    if (compact == m_arranged)
        return;
    m_arranged = compact;
    auto* grid = static_cast<QGridLayout*>(m_cardsBox->layout());
    // This takes the cards out of their cells without deleting them; on the first run they are in
    // none and nothing happens.
    for (TextCard* card : m_cards)
        grid->removeWidget(card);
    if (compact) {
        grid->addWidget(m_cards[0], 0, 0);
        grid->addWidget(m_cards[1], 1, 0);
        grid->addWidget(m_cards[2], 2, 0);
    } else {
        // The first card fills the left column over both rows, with the other two stacked beside
        // it.
        grid->addWidget(m_cards[0], 0, 0, 2, 1);
        grid->addWidget(m_cards[1], 0, 1);
        grid->addWidget(m_cards[2], 1, 1);
    }
    // The stretch outlives the cards in the column, so it must go back to 0 in the compact form,
    // or the empty second column would keep half the width.
    grid->setColumnStretch(1, compact ? 0 : 1);
    grid->setColumnStretch(0, 1);
}

void NolvarTab::showAnswers() {
    const JSON settings = settingsOf(*m_settings);
    if (m_length) {
        // Without the blocker, setting the loaded length would send valueChanged and save it
        // again.
        const QSignalBlocker quiet(m_length);
        m_length->setValue(readText(settings.member(QStringLiteral("length"))));
        m_length->setAccessibleName(QStringLiteral("Length"));
    }
    for (int i = 0; i < m_switches.size(); ++i) {
        const QSignalBlocker quiet(m_switches[i]);
        m_switches[i]->setChecked(assistant::isOn(settings, toggles()[i].first));
    }
}

} // namespace nolvar

#include "moc_NolvarTab.cpp"
