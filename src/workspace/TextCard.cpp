/*
 * Puts one text setting into a card with a text area and, when the user may edit, a Save button. A
 * settings reload runs follow(), which hands the area the loaded text only if it differs from the
 * last one seen. Typing runs updateSave(), which compares the area with the loaded text. Reading
 * goes through m_from and writing through m_key, as the two names can differ.
 */
#include "workspace/TextCard.h"

#include "client/Reading.h"
#include "design/HeldInput.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/TextArea.h"
#include "design/TypedInput.h"
#include "settings/kit/FormCard.h"
#include "settings/model/SpaceSettings.h"
#include "workspace/model/AssistantKeys.h"

#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

TextCard::TextCard(AppModel& app, SpaceSettings& settings, QString key, QString from, const QString& title,
                   int lines, const QString& placeholder, QWidget* parent)
    : QWidget(parent), m_app(app), m_settings(settings), m_key(std::move(key)), m_from(std::move(from)) {
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::lgPlus);
    m_area = new TextArea(placeholder, int(std::ceil(assistant::minimumHeight(lines))), true);
    m_area->setAccessibleName(title);
    stack->addWidget(m_area, 1);
    m_area->setEnabled(settings.canEdit());
    if (settings.canEdit()) {
        m_save = new MButton(QStringLiteral("Save"), nullptr, ButtonVariant::secondary, ControlSize::md);
        m_save->setAccessibleName(QStringLiteral("Save ") + title);
        stack->addWidget(m_save, 0, Qt::AlignLeft);
        connect(m_save, &QAbstractButton::clicked, this, &TextCard::save);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FormCard(title, column));
    connect(m_area, &TextArea::textChanged, this, &TextCard::updateSave);
    connect(&settings, &SpaceSettings::dataChanged, this, &TextCard::follow);
    // Takes over text that was loaded before the card existed, as no signal will come for it.
    follow();
}

QString TextCard::serverText() const {
    const std::optional<JSON>& data = m_settings.data();
    // Until the settings have loaded, the text counts as empty, so the Save button stays off for
    // an empty area.
    if (!data)
        return {};
    return readText(data->member(QStringLiteral("settings")).member(m_from));
}

void TextCard::follow() {
    const QString server = serverText();
    // The optional tells "nothing seen yet" from "seen and empty". A reload that changed other
    // settings ends here and leaves the area alone.
    if (m_seen && *m_seen == server) {
        updateSave();
        return;
    }
    m_seen = server;
    // A reload (another card's save among them) never replaces what the user typed since.
    TypedInput::give(m_area, [&] { m_area->setText(server); });
    updateSave();
}

void TextCard::updateSave() {
    if (m_save)
        m_save->setEnabled(m_area->text() != serverText());
}

void TextCard::save() {
    // Only this card's key goes into the change, so edits waiting in other cards are not sent with
    // it.
    JSON change = JSON(JSONObject());
    change.set(m_key, m_area->text());
    // The change outlives the card; what was typed holds until the service has it.
    HeldInput::shared().savingIn(m_area, m_settings.save(std::move(change), m_app, false));
}

} // namespace nolvar

#include "moc_TextCard.cpp"
