/*
 * Shows a search field over a list of entries and reports the one picked. A change of the text
 * goes to EntrySearch, whose entriesChanged signal leads to rebuild(), which replaces the rows and
 * fits the list's height to them. The first search starts when the picker is first shown. Rows and
 * pick() refer to entries by their index in list(), so the rows have to be rebuilt whenever the
 * entries change.
 */
#include "ask/composer/AboutPicker.h"

#include "ask/composer/ComposerMenu.h"
#include "ask/composer/RowHover.h"
#include "ask/model/ComposerReads.h"
#include "client/Reading.h"
#include "design/DialogHost.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/Icon.h"
#include "design/InputField.h"
#include "design/Metrics.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// Shared by the rows, rowTitles() and pick(), so the title handed over is the one the row shows.
QString titleOf(const JSON& entry) {
    const QString title = readText(entry["title"]);
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

} // namespace

AboutPicker::AboutPicker(std::function<void(const QString&, const QString&)> onPick, QWidget* parent)
    : QWidget(parent), m_onPick(std::move(onPick)), m_search(new EntrySearch(20, debounceMs, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::md);
    m_field = new InputField(QStringLiteral("Search your séances and notes"));
    m_field->setAccessibleName(QStringLiteral("Search your séances and notes"));
    HeldInput::setKeeping(m_field->editor(), HeldInput::Keeping::byOwner);
    layout->addWidget(m_field);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(320);
    // The rows are the stops; the list around them is none.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_rows = new QWidget;
    // The scroll area, its viewport and the row container can each paint a background, so all
    // three are cleared to let the surface behind show through.
    for (QWidget* w : {static_cast<QWidget*>(m_scroll), m_scroll->viewport(), m_rows}) {
        QPalette clear = w->palette();
        clear.setColor(QPalette::Window, Qt::transparent);
        clear.setColor(QPalette::Base, Qt::transparent);
        w->setPalette(clear);
        w->setAutoFillBackground(false);
    }
    m_column = new QVBoxLayout(m_rows);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::xxs);
    m_nothing = new TokenLabel(QStringLiteral("Nothing found."), systemFont(13), Palette::textMuted);
    m_nothing->setContentsMargins(Spacing::smPlus, Spacing::smPlus, Spacing::smPlus, Spacing::smPlus);
    m_nothing->hide();
    // The label and the stretch after it stay in the column for good, and rebuild() relies on
    // exactly these two items being last.
    m_column->addWidget(m_nothing);
    m_column->addStretch(1);
    m_scroll->setWidget(m_rows);
    layout->addWidget(m_scroll);
    layout->addStretch(1);

    connect(m_field, &InputField::textChanged, this, [this] { search(); });
    connect(m_search, &EntrySearch::entriesChanged, this, &AboutPicker::rebuild);
}

const JSONArray& AboutPicker::list() const {
    return m_search->entries();
}

bool AboutPicker::isLoaded() const {
    return m_search->isLoaded();
}

QString AboutPicker::query() const {
    return m_field->text();
}

// Goes through the field, whose textChanged signal starts the search just as typing does.
void AboutPicker::setQuery(const QString& q) {
    m_field->setText(q);
}

void AboutPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show searches; a picker that is hidden and shown again keeps its text and its
    // list.
    if (!m_started) {
        m_started = true;
        search();
    }
}

void AboutPicker::search() {
    m_search->search(query());
}

void AboutPicker::rebuild() {
    // The two items left over are the label and the stretch. With three old rows the count is 5,
    // so three are removed from the top.
    while (m_column->count() > 2) {
        QLayoutItem* item = m_column->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (size_t i = 0; i < list().size(); ++i) {
        const JSON& entry = list()[i];
        auto* row = new RowHoverButton(RowHover{14});
        row->setCursor(Qt::PointingHandCursor);
        // A stop for Tab, that Return or Space picks.
        row->setFocusPolicy(Qt::StrongFocus);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(Spacing::smPlus, Spacing::sm, Spacing::smPlus, Spacing::sm);
        line->setSpacing(Spacing::md);
        const bool note = readText(entry["kind"]) == QLatin1String("note");
        line->addWidget(
            new Icon(Lucide::named(note ? u"notebook-pen" : u"file-audio"), 16, 1.75, Palette::textMuted));
        auto* title = new TokenLabel(titleOf(entry), systemFont(13), Palette::text);
        title->setObjectName(QStringLiteral("title"));
        // The title's own width is ignored, so a long one cannot widen the row; the stretch of 1
        // gives it what the icon and the date leave.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(title, 1);
        line->addWidget(new TokenLabel(dayMonthText(readText(entry["meeting_date"])), systemFont(11),
                                       Palette::textMuted));
        row->setAccessibleName(titleOf(entry));
        connect(row, &QAbstractButton::clicked, this, [this, i] { pick(int(i)); });
        // Inserting at i keeps the entries' order and leaves the label and the stretch below the
        // rows.
        m_column->insertWidget(int(i), row);
        // A layout leaves hidden widgets out of its size, and the height is measured below, so the
        // row must be shown by then.
        row->show();
    }
    // Before the first reply the list is empty too, but that does not yet mean that nothing was
    // found.
    m_nothing->setVisible(isLoaded() && list().empty());
    // The list is as tall as its rows, up to 320 points; beyond, it scrolls.
    m_column->activate();
    // Rows that need 200 give a list 200 high; rows that need 500 give 320 and a scroll bar.
    m_scroll->setFixedHeight(std::min(m_rows->sizeHint().height(), 320));
    // The dialog around the picker lays its card out again only when its window resizes; the list's new
    // height asks it to.
    updateGeometry();
    // The event is sent from the event loop, after this method has returned. The host is the
    // timer's context, so the call is dropped if the dialog is destroyed first.
    if (QPointer<DialogHost> host = DialogHost::of(this))
        QTimer::singleShot(0, host, [host] {
            QResizeEvent again(host->size(), host->size());
            QCoreApplication::sendEvent(host, &again);
        });
    // Sent last, so a listener finds the new rows and height in place.
    emit listChanged();
}

QStringList AboutPicker::rowTitles() const {
    QStringList titles;
    for (const JSON& entry : list())
        titles << titleOf(entry);
    return titles;
}

void AboutPicker::pick(int index) {
    // The negative check comes before the cast, since -1 as a size_t would be a huge number. An
    // index out of range or an empty callback makes the pick do nothing.
    if (index < 0 || size_t(index) >= list().size() || !m_onPick)
        return;
    const JSON& entry = list()[size_t(index)];
    m_onPick(readText(entry["id"]), titleOf(entry));
}

bool AboutPicker::showsNothingFound() const {
    return isLoaded() && list().empty();
}

} // namespace nolvar

#include "moc_AboutPicker.cpp"
