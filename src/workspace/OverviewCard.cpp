/*
 * Edits a workspace's name, handle and time zone as one form, with its logo above. The settings'
 * dataChanged leads to follow(), which hides the card, builds it anew when the right to edit
 * changed, or fills the fields. The logo takes another path: it comes from the user's profile and
 * is made again by rebuildPicture() when the profile changes. Edits stay in the fields until
 * save() sends them, and updateSave() keeps the button on only while they differ from the loaded
 * values.
 */
#include "workspace/OverviewCard.h"

#include "client/Reading.h"
#include "design/Avatar.h"
#include "design/Field.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Picture.h"
#include "design/Shapes.h"
#include "design/SpaceMark.h"
#include "design/TypedInput.h"
#include "session/AppModel.h"
#include "settings/kit/FieldGrid.h"
#include "settings/kit/FormCard.h"
#include "settings/kit/PictureField.h"
#include "settings/kit/ZoneField.h"
#include "settings/model/SpaceSettings.h"
#include "workspace/HandleField.h"

#include <QPainter>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// Shared by the square and the letter in it, so that the letter's size follows the square's.
constexpr int logoSize = 64;
constexpr double logoRadius = Radius::card;

// The first letter of the workspace on a tinted rounded square, while it has no logo.
class LetterSquare : public QWidget {
public:
    explicit LetterSquare(QString letter) : m_letter(std::move(letter)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colours are asked for at each paint, for this widget, rather than stored once.
        p.fillPath(roundedPath(QRectF(rect()), logoRadius), Palette::brandSoft.on(this));
        p.setPen(Palette::brandText.on(this));
        p.setFont(systemFont(Avatar::initialsSize(logoSize) + 8, semibold));
        p.drawText(QRectF(rect()), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// The workspace's logo as a rounded square of 64 points (its letter while it has none).
class LogoSquare : public QWidget {
public:
    explicit LogoSquare(const Space& space)
        : m_picture(new Picture(space.logo, new LetterSquare(SpaceMark::letter(space.name)), this)) {
        m_picture->setCornerRadius(logoRadius);
        setFixedSize(logoSize, logoSize);
        setAccessibleName(space.name + QStringLiteral(" logo"));
    }
    // A plain widget without a layout has no size hint of its own.
    QSize sizeHint() const override { return {logoSize, logoSize}; }

protected:
    // No layout holds the picture, so this is where it gets its size.
    void resizeEvent(QResizeEvent*) override { m_picture->setGeometry(rect()); }

private:
    Picture* m_picture;
};

QWidget* logoOf(const Space& space) {
    return new LogoSquare(space);
}

} // namespace

// follow() runs once by hand because the settings may have been loaded before the card existed,
// and then no dataChanged would come to fill it.
OverviewCard::OverviewCard(AppModel& app, Space space, SpaceSettings& settings, QWidget* parent)
    : QWidget(parent), m_app(app), m_space(std::move(space)), m_settings(settings) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&settings, &SpaceSettings::dataChanged, this, &OverviewCard::follow);
    connect(&app, &AppModel::meChanged, this, [this] { rebuildPicture(); });
    follow();
}

// One of the two values is enough: an empty name with the zone "Europe/Berlin" draws the card, an
// empty name without a zone does not.
bool OverviewCard::drawable(const std::optional<JSON>& data) {
    if (!data || !data->isObject())
        return false;
    const JSON settings = data->member(QStringLiteral("settings"));
    return !readText(data->member(QStringLiteral("name"))).isEmpty() ||
           (settings.isObject() && !readText(settings.member(QStringLiteral("timezone"))).isEmpty());
}

// m_space is a copy from the time the card was made and is not updated here, so a new logo or name
// is seen only through the profile. The copy serves while no profile is loaded or it lacks this
// id.
Space OverviewCard::shown() const {
    if (m_app.me())
        for (const Space& space : m_app.me()->workspaces)
            if (space.id == m_space.id)
                return space;
    return m_space;
}

void OverviewCard::follow() {
    const std::optional<JSON>& data = m_settings.data();
    if (!drawable(data)) {
        // Hidden, not deleted: a card that was built keeps its fields and what was typed in them.
        setVisible(false);
        return;
    }
    // The right to edit decides which controls exist; a change of it builds the card anew.
    if (m_card && m_builtEditable != m_settings.canEdit()) {
        delete m_card;
        m_card = nullptr;
        // Without this, fill() could meet the same data again, take it as already shown and leave
        // the new fields empty. The field pointers into the deleted card are set again by build()
        // just below.
        m_seen.reset();
    }
    if (!m_card)
        build();
    setVisible(true);
    fill(*data);
}

void OverviewCard::build() {
    m_builtEditable = m_settings.canEdit();
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::lgPlus);
    m_pictureSlot = new QWidget;
    auto* slotLayout = new QVBoxLayout(m_pictureSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_pictureSlot);

    auto* fields = new QWidget;
    auto* grid = new FieldGrid(fields);
    m_name = new InputField;
    m_name->setAccessibleName(QStringLiteral("Name"));
    grid->addWidget(new Field(QStringLiteral("Name"), m_name));
    m_handle = new HandleField;
    grid->addWidget(new Field(QStringLiteral("Handle"), m_handle));
    m_zone = new ZoneField(QStringLiteral("HQ time zone"), QString(), false);
    grid->addWidget(m_zone);
    fields->setEnabled(m_builtEditable);
    stack->addWidget(fields);

    // A card built for a user who may not edit has no button, and the pointer may still be that of
    // the card before.
    m_save = nullptr;
    if (m_builtEditable) {
        m_save = new MButton(QStringLiteral("Save"), nullptr, ButtonVariant::secondary, ControlSize::md);
        stack->addWidget(m_save, 0, Qt::AlignLeft);
        connect(m_save, &QAbstractButton::clicked, this, &OverviewCard::save);
    }
    m_card = new FormCard(QStringLiteral("Overview"), column);
    layout()->addWidget(m_card);
    // Its time zone waits for Save as its typed fields do: a way out asks for it too.
    HeldInput::shared().watchForm(m_card);

    connect(m_name, &InputField::textChanged, this, &OverviewCard::updateSave);
    connect(m_handle, &HandleField::textChanged, this, &OverviewCard::updateSave);
    connect(m_zone, &ZoneField::valueChanged, this, &OverviewCard::updateSave);
    // The picture of an earlier card went with that card, so its key must not count for the new
    // one.
    m_pictureKey.clear();
    rebuildPicture();
}

void OverviewCard::fill(const JSON& data) {
    // Equal data has nothing new for the fields, so what they hold is left alone.
    if (m_seen && *m_seen == data) {
        updateSave();
        return;
    }
    m_seen = data;
    // A reload (another card's save among them) never replaces what the user typed or picked since.
    TypedInput::give(m_name, [&] { m_name->setText(readText(data.member(QStringLiteral("name")))); });
    TypedInput::give(m_handle, [&] { m_handle->setText(readText(data.member(QStringLiteral("handle")))); });
    TypedInput::give(m_zone, [&] {
        m_zone->setValue(
            readText(data.member(QStringLiteral("settings")).member(QStringLiteral("timezone"))));
    });
    updateSave();
}

void OverviewCard::rebuildPicture() {
    // The profile can change before there is a card to put the picture in.
    if (!m_pictureSlot)
        return;
    const Space space = shown();
    // The key holds what the picture depends on, parted by line breaks so that neighbouring values
    // cannot run together: the logo "a" and the name "b" of an editable card give "a", "b" and "1"
    // on three lines. An equal key keeps the field as it is.
    const QString key = space.logo + QLatin1Char('\n') + space.name + QLatin1Char('\n') +
                        (m_builtEditable ? QLatin1Char('1') : QLatin1Char('0'));
    if (m_picture && key == m_pictureKey)
        return;
    // An upload under way keeps its field; the new logo shows once it is done.
    if (m_picture && m_picture->busy())
        return;
    m_pictureKey = key;
    delete m_picture.data();
    QPointer<AppModel> app(&m_app);
    m_picture = new PictureField(m_app, QStringLiteral("logo"), m_space.id, !space.logo.isEmpty(),
                                 !m_builtEditable, logoOf(space), [app]() -> QCoro::Task<> {
                                     // Refreshes the profile, since that is where shown() looks
                                     // for the logo first.
                                     if (app)
                                         co_await app->refresh();
                                 });
    m_pictureSlot->layout()->addWidget(m_picture);
    // The connection is queued because rebuildPicture() may delete the very field that is sending
    // the signal; this way it runs after the field has finished sending.
    connect(
        m_picture, &PictureField::busyChanged, this,
        [this](bool busy) {
            if (!busy)
                rebuildPicture();
        },
        Qt::QueuedConnection);
}

// Compares with the loaded values, not with a record of edits: a name changed from "Acme" to
// "Acme2" counts as a change, and typing it back to "Acme" ends it. Without data or a built card
// there is nothing to compare.
bool OverviewCard::hasChanges() const {
    const std::optional<JSON>& data = m_settings.data();
    if (!data || !m_name)
        return false;
    return m_name->text() != readText(data->member(QStringLiteral("name"))) ||
           m_handle->text() != readText(data->member(QStringLiteral("handle"))) ||
           m_zone->value() !=
               readText(data->member(QStringLiteral("settings")).member(QStringLiteral("timezone")));
}

void OverviewCard::updateSave() {
    if (m_save)
        m_save->setEnabled(hasChanges());
}

void OverviewCard::save() {
    if (!m_name)
        return;
    // All three values go out, changed or not. The time zone is sent beside the name, although it
    // is read from inside "settings".
    const JSON changes = JSON::object({{QStringLiteral("name"), m_name->text()},
                                       {QStringLiteral("handle"), m_handle->text()},
                                       {QStringLiteral("timezone"), m_zone->value()}});
    // The change outlives the card; what was typed holds until the service has it.
    HeldInput::shared().savingIn(this, m_settings.save(changes, m_app, false));
}

} // namespace nolvar

#include "moc_OverviewCard.cpp"
