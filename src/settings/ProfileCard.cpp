/*
 * Loads the personal space's time zone, builds the form once both profile and zone are there, and
 * keeps its fields in step with the profile. ProfileModel::loaded fills the whole form, while
 * meChanged refreshes all but the zone. Both ways pass values through TypedInput, so text under
 * edit survives, and both end in updateSave(), which enables the button when a field differs from
 * the stored values. A click takes a snapshot of the fields and hands it to the model together
 * with the profile and zone it was compared with.
 */
#include "settings/ProfileCard.h"

#include "design/Avatar.h"
#include "design/Field.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/SelectField.h"
#include "design/TypedInput.h"
#include "session/AppModel.h"
#include "settings/kit/FieldGrid.h"
#include "settings/kit/FormCard.h"
#include "settings/kit/PictureField.h"
#include "settings/kit/ZoneField.h"
#include "settings/model/ProfileModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace nolvar {

// The e-mail as a read-only box: selectable text on the quiet fill.
class ProfileCard::EmailBox : public QWidget {
public:
    EmailBox() : m_text(new QLabel(this)) {
        // Plain text keeps an address with characters such as < or & from being read as markup.
        m_text->setTextFormat(Qt::PlainText);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_text->setFont(systemFont(15));
        setFixedHeight(38);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(Spacing::md, 0, Spacing::md, 0);
        layout->addWidget(m_text);
    }
    void setText(const QString& text) {
        m_text->setText(text);
        setAccessibleName(text);
    }
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset puts the middle of the 1-pixel outline on pixel centres, so it
        // stays sharp and isn't clipped at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
        painter.fillPath(shape, Palette::fill.on(this));
        painter.setPen(QPen(Palette::lineStrong.on(this), 1));
        painter.drawPath(shape);
        const QColor colour = Palette::textMuted.on(this);
        // Setting a palette asks for another paint, so it happens only when the colour differs;
        // unconditionally, each paint would bring on the next.
        if (m_text->palette().color(QPalette::WindowText) != colour) {
            QPalette colours = m_text->palette();
            colours.setColor(QPalette::WindowText, colour);
            m_text->setPalette(colours);
        }
    }

private:
    QLabel* m_text;
};

// Until the first load succeeds the card holds only the 1-pixel placeholder, and the form's
// pointers stay null. That is why the methods reachable before build() test them.
ProfileCard::ProfileCard(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_model(new ProfileModel(app, this)), m_placeholder(new QWidget) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_placeholder->setFixedHeight(1);
    layout->addWidget(m_placeholder);
    connect(&app, &AppModel::meChanged, this, [this] {
        // A profile that changed (a save that landed after its card was left and opened again) shows in
        // the fields the user has not typed in since; the zone comes with the card's own load.
        if (m_card && m_app.me())
            fillProfile(*m_app.me());
    });
    connect(m_model, &ProfileModel::loaded, this, [this] {
        // The form needs both halves: without a profile or a zone nothing is built and loaded()
        // isn't emitted.
        if (!m_app.me() || !m_model->zone())
            return;
        // Built on the first load only; later loads refill the same fields, which keeps focus and
        // typed text.
        if (!m_card)
            build();
        fill(*m_app.me(), *m_model->zone());
        emit loaded();
    });
    load();
}

// Goes by the zone alone, so it can be true before a profile has let the form be built.
bool ProfileCard::isLoaded() const {
    return m_model->zone().has_value();
}

// Steps over grapheme boundaries, so an emoji made of several code units counts once and is never
// split. For "abc" and a count of 2 the finder stops at 1, then at 2, and left(2) gives "ab". The
// position is in UTF-16 units, which is what left() takes. A text with fewer characters than asked
// for comes back whole.
QString ProfileCard::firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    if (seen < count || finder.position() < 0)
        return text;
    return text.left(finder.position());
}

// The result arrives through ProfileModel::loaded, not through the task: awaiting it is only
// needed to know when the load has ended.
QCoro::Task<> ProfileCard::load() {
    return m_model->load();
}

// Makes all the fields together and runs once. The signals are connected last, and the values come
// from the fill() that follows.
void ProfileCard::build() {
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
    m_email = new EmailBox;
    grid->addWidget(new Field(QStringLiteral("Email"), m_email));
    m_pronouns = new InputField;
    m_pronouns->setAccessibleName(QStringLiteral("Pronouns"));
    grid->addWidget(new Field(QStringLiteral("Pronouns"), m_pronouns));
    m_craft = new SelectField;
    m_craft->setAccessibleName(QStringLiteral("What you do"));
    grid->addWidget(new Field(QStringLiteral("What you do"), m_craft));
    m_timezone = new ZoneField(QStringLiteral("Time zone"), QString(), true);
    grid->addWidget(m_timezone);
    stack->addWidget(fields);

    m_save = new MButton(QStringLiteral("Save"), nullptr, ButtonVariant::secondary, ControlSize::md);
    stack->addWidget(m_save, 0, Qt::AlignLeft);

    m_card = new FormCard(QStringLiteral("Profile"), column);
    layout()->addWidget(m_card);
    // Its picks wait for Save as its typed fields do: a way out asks for them too.
    HeldInput::shared().watchForm(m_card);
    m_placeholder->hide();

    connect(m_name, &InputField::textChanged, this, &ProfileCard::updateSave);
    connect(m_pronouns, &InputField::textChanged, this, [this](const QString& text) {
        // Pasting 31 characters makes kept the first 30, which differs, so the cut text is put
        // back and this call stops. The change signal for the cut text finds nothing more to cut
        // and goes on to updateSave().
        const QString kept = firstCharacters(text, maxPronouns);
        if (kept != text) {
            m_pronouns->setText(kept);
            return;
        }
        updateSave();
    });
    connect(m_craft, &SelectField::valueChanged, this, &ProfileCard::updateSave);
    connect(m_timezone, &ZoneField::valueChanged, this, &ProfileCard::updateSave);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (!m_app.me() || !m_model->zone())
            return;
        // The change outlives the card; what was typed and picked holds until the service has it.
        HeldInput::shared().savingIn(m_card, save(*m_app.me(), *m_model->zone()));
    });
}

// The zone is set apart from the rest because it belongs to the space, not the profile, and
// meChanged carries no new value for it.
void ProfileCard::fill(const Me& me, const QString& zone) {
    TypedInput::give(m_timezone, [&] { m_timezone->setValue(zone); });
    fillProfile(me);
}

void ProfileCard::fillProfile(const Me& me) {
    // A reload (the one after a save among them) never replaces what the user typed or picked since.
    m_email->setText(me.account.email);
    // The options go in before the value, so the craft set below already has its entry in the
    // list.
    updateCrafts();
    TypedInput::give(m_name, [&] { m_name->setText(me.account.name); });
    TypedInput::give(m_pronouns, [&] { m_pronouns->setText(me.account.pronouns); });
    TypedInput::give(m_craft, [&] { m_craft->setValue(me.account.craft); });
    rebuildPicture();
    updateSave();
}

// Makes the picture field again only when the avatar, name or e-mail changed, since the avatar is
// drawn from these. The line breaks in the key keep neighbouring parts apart: "ab" with "c"
// doesn't look like "a" with "bc".
void ProfileCard::rebuildPicture() {
    if (!m_app.me() || !m_pictureSlot)
        return;
    const Me::Account& account = m_app.me()->account;
    const QString key = account.avatar + QLatin1Char('\n') + account.name + QLatin1Char('\n') + account.email;
    if (m_picture && key == m_pictureKey)
        return;
    // An upload under way keeps its field; the new picture shows once it is done.
    if (m_picture && m_picture->busy())
        return;
    // Stored only past the busy check: a change skipped during an upload still differs from the
    // old key, so the call made when the upload ends rebuilds the field.
    m_pictureKey = key;
    // Deleted at once, which also takes it out of the slot's layout before the new field is added.
    // This is possible because busyChanged reaches this method queued, not from inside the field's
    // own signal.
    delete m_picture.data();
    QPointer<AppModel> app(&m_app);
    auto* avatar = new Avatar(account.avatar, account.name.isEmpty() ? account.email : account.name, 64);
    m_picture = new PictureField(m_app, QStringLiteral("avatar"), QString(), !account.avatar.isEmpty(), false,
                                 avatar, [app]() -> QCoro::Task<> {
                                     if (app)
                                         co_await app->refresh();
                                 });
    m_pictureSlot->layout()->addWidget(m_picture);
    // A profile that changed during an upload shows once the upload is done (queued: the field is still
    // finishing its own work when it says so).
    connect(
        m_picture, &PictureField::busyChanged, this,
        [this](bool busy) {
            if (!busy)
                rebuildPicture();
        },
        Qt::QueuedConnection);
}

void ProfileCard::updateCrafts() {
    if (!m_craft || !m_app.me())
        return;
    // The first option has an empty id, so a profile without a craft selects "Not said", and
    // picking it clears the craft.
    QList<SelectOption> options = {{QString(), QStringLiteral("Not said")}};
    for (const Craft& craft : m_app.me()->crafts)
        options.append({craft.id, craft.label});
    if (options != m_craft->options())
        m_craft->setOptions(options);
}

// m_name stands for all the fields, as build() makes them together. Picking "Not said" over a
// stored craft compares "" with its id and counts as a change; typing a name and then restoring it
// counts as none.
bool ProfileCard::hasChanges() const {
    if (!m_app.me() || !m_model->zone() || !m_name)
        return false;
    const Me::Account& account = m_app.me()->account;
    return m_name->text() != account.name || m_pronouns->text() != account.pronouns ||
           m_craft->value().toString() != account.craft || m_timezone->value() != *m_model->zone();
}

void ProfileCard::updateSave() {
    if (m_save)
        m_save->setEnabled(hasChanges());
}

// Not a coroutine itself: the fields are read before it returns, so typing during the save doesn't
// alter what is sent. The profile and zone come by value because the model's task may outlive the
// ones the caller read.
QCoro::Task<bool> ProfileCard::save(Me me, QString zone) {
    ProfileModel::Edit edit{m_name->text(), m_pronouns->text(), m_craft->value().toString(),
                            m_timezone->value()};
    return m_model->save(std::move(me), std::move(zone), std::move(edit));
}

} // namespace nolvar

#include "moc_ProfileCard.cpp"
