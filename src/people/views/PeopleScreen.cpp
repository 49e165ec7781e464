/*
 * Shows the workspace's people as a searchable grid and opens a dialog to add or edit one. The
 * model holds the list; rebuild reads it, applies the typed search and hands the result to the
 * grid, and it runs again when the people, the search text, the app's me or the column count
 * change. The first show starts the load. A card, the add button and a place request all end in
 * open, which dismisses the dialog on screen and gives the new form a callback for closing its
 * own.
 */
#include "people/views/PeopleScreen.h"

#include "design/Compact.h"
#include "design/Dialog.h"
#include "design/Empty.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/Icon.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Page.h"
#include "design/Palette.h"
#include "people/PeopleModel.h"
#include "people/PeopleText.h"
#include "people/views/PeopleGrid.h"
#include "people/views/PersonForm.h"
#include "session/AppModel.h"
#include "session/PlaceRequest.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The search field's frame: a rounded box on the surface colour with a thin line.
class SearchFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-point inset keeps the line, one wide and centred on the path, inside the
        // widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
        painter.fillPath(shape, Palette::surface.on(this));
        painter.setPen(QPen(Palette::line.on(this), 1));
        painter.drawPath(shape);
    }
};

} // namespace

PeopleScreen::PeopleScreen(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_model(new PeopleModel(app, this)),
      m_add(new MButton(QStringLiteral("Add someone"), &Lucide::named(u"plus"), ButtonVariant::primary,
                        ControlSize::md)),
      m_searchBox(new QWidget), m_search(new QLineEdit),
      m_empty(new Empty(&Lucide::named(u"users"), QStringLiteral("Nobody yet"))), m_grid(new PeopleGrid) {
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search people"));
    m_search->setAccessibleName(QStringLiteral("Search people"));
    HeldInput::setKeeping(m_search, HeldInput::Keeping::byOwner);
    styleEditor(m_search, 13);
    auto* frame = new SearchFrame;
    auto* searchRow = new QHBoxLayout(frame);
    searchRow->setContentsMargins(Spacing::md, 0, Spacing::md, 0);
    searchRow->setSpacing(Spacing::sm);
    searchRow->addWidget(new Icon(Lucide::named(u"search"), 16, iconWeight, Palette::textFaint));
    searchRow->addWidget(m_search, 1);
    frame->setMaximumWidth(448);
    frame->setFixedHeight(38);
    auto* searchLayout = new QVBoxLayout(m_searchBox);
    searchLayout->setContentsMargins(0, 0, 0, Spacing::xl);
    searchLayout->addWidget(frame);
    // Hidden until rebuild has a directory large enough, or a typed search, to show it for.
    m_searchBox->hide();

    m_empty->setMinimumHeight(280);
    m_empty->hide();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_searchBox);
    column->addWidget(m_empty);
    column->addWidget(m_grid);
    // Takes the height left over, so a short directory stays at the top.
    column->addStretch(1);

    m_page = new Page(QStringLiteral("People"), {m_add}, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    connect(m_add, &QAbstractButton::clicked, this, [this] { open(PersonRow()); });
    connect(m_grid, &PeopleGrid::opened, this, &PeopleScreen::open);
    // Typing filters the people already held and starts no load.
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    // The grid's lock flags are worked out from me, so a change there needs new cards.
    connect(&m_app, &AppModel::meChanged, this, [this] { rebuild(); });
    connect(m_model, &PeopleModel::peopleChanged, this, &PeopleScreen::rebuild);
    connect(m_model, &PeopleModel::loadFinished, this, &PeopleScreen::loadFinished);
}

const QList<PersonRow>& PeopleScreen::people() const {
    return m_model->people();
}

bool PeopleScreen::isLoaded() const {
    return m_model->isLoaded();
}

QString PeopleScreen::query() const {
    return m_search->text();
}

void PeopleScreen::setQuery(const QString& query) {
    // A changed text emits textChanged, which rebuilds the grid; the same text again does nothing.
    m_search->setText(query);
}

QList<PersonRow> PeopleScreen::filtered() const {
    return filterPeople(people(), m_search->text());
}

void PeopleScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayout();
    // Only the first show loads. Later ones just check the column count, and reload fetches on
    // request.
    if (m_shown)
        return;
    m_shown = true;
    m_model->load();
}

bool PeopleScreen::take(const PlaceRequest& request) {
    if (!request.adds(QLatin1StringView("person")))
        return false;
    open(PersonRow());
    return true;
}

void PeopleScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void PeopleScreen::relayout() {
    const int columns = isCompact(this) ? 1 : 3;
    // Resize events come in a stream; the cards are rebuilt only when the compact flag flips the
    // count between 1 and 3.
    if (columns == m_columns)
        return;
    m_columns = columns;
    rebuild();
}

void PeopleScreen::reload() {
    m_model->load();
}

void PeopleScreen::rebuild() {
    // The whole directory decides, not the search; a search still typed keeps its box, so it can be cleared.
    m_searchBox->setVisible(people().size() >= searchFrom || !m_search->text().isEmpty());
    // An empty list means nothing before a load, hence the isLoaded test. A search without a match
    // leaves the grid blank instead, because the whole directory is tested here.
    m_empty->setVisible(isLoaded() && people().isEmpty());
    // The column count goes in first, so it is already in force when the new people arrive.
    m_grid->setColumns(m_columns);
    m_grid->setPeople(filtered(), m_app.me());
}

void PeopleScreen::open(const PersonRow& person) {
    closeDialog();
    // The form may call this after a save that took a while, when the screen can be gone; the
    // guarded pointer turns the call into nothing then.
    QPointer<PeopleScreen> self(this);
    auto close = [self] {
        if (self)
            self->closeDialog();
    };
    auto* form = new PersonForm(m_app, *m_model, person, close);
    m_form = form;
    auto* dialog = new Dialog(this, person.isNew() ? QStringLiteral("Add someone") : person.name,
                              std::nullopt, false, form);
    m_dialog = dialog;
    // The lambda holds its own dialog, not m_dialog, which may already point to a newer one.
    // Deletion waits for the event loop because the dialog is still emitting the signal here.
    connect(dialog, &Dialog::presentedChanged, this, [dialog](bool presented) {
        if (!presented)
            dialog->deleteLater();
    });
    dialog->present();
}

void PeopleScreen::closeDialog() {
    // The guarded pointer is null before the first dialog and after one is deleted, so closing
    // with none open does nothing.
    if (m_dialog)
        m_dialog->dismiss();
}

} // namespace nolvar

#include "moc_PeopleScreen.cpp"
