#include "ask/composer/AboutPicker.h"

#include "ask/AskReads.h"
#include "ask/composer/ComposerMenu.h"
#include "ask/composer/RowHover.h"
#include "client/API.h"
#include "client/Reading.h"
#include "design/DialogHost.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/InputField.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTimer>

#include <chrono>

namespace nolvar {

namespace {

QString titleOf(const JSON& entry) {
    const QString title = readText(entry["title"]);
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

} // namespace

AboutPicker::AboutPicker(std::function<void(const QString&, const QString&)> onPick, QWidget* parent)
    : QWidget(parent), m_onPick(std::move(onPick)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_field = new InputField(QStringLiteral("Search your séances and notes"));
    layout->addWidget(m_field);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(320);
    m_rows = new QWidget;
    for (QWidget* w : {static_cast<QWidget*>(m_scroll), m_scroll->viewport(), m_rows}) {
        QPalette clear = w->palette();
        clear.setColor(QPalette::Window, Qt::transparent);
        clear.setColor(QPalette::Base, Qt::transparent);
        w->setPalette(clear);
        w->setAutoFillBackground(false);
    }
    m_column = new QVBoxLayout(m_rows);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(2);
    m_nothing = new TokenLabel(QStringLiteral("Nothing found."), systemFont(13), Palette::textMuted);
    m_nothing->setContentsMargins(10, 10, 10, 10);
    m_nothing->hide();
    m_column->addWidget(m_nothing);
    m_column->addStretch(1);
    m_scroll->setWidget(m_rows);
    layout->addWidget(m_scroll);
    layout->addStretch(1);

    connect(m_field, &InputField::textChanged, this, [this] { search(); });
}

QString AboutPicker::query() const {
    return m_field->text();
}

void AboutPicker::setQuery(const QString& q) {
    m_field->setText(q);
}

void AboutPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        search();
    }
}

void AboutPicker::search() {
    const quint64 generation = ++m_generation;
    [](QPointer<AboutPicker> self, quint64 generation, QString t) -> QCoro::Task<> {
        if (!t.isEmpty())
            co_await QCoro::sleepFor(std::chrono::milliseconds(debounceMs));
        if (!self || generation != self->m_generation)
            co_return;
        auto read = AskReads::brainEntries(API(self), t, 20);
        const Result<JSON> reply = co_await std::move(read);
        if (!self || generation != self->m_generation)
            co_return;
        self->m_list = reply ? AskReads::entriesOf(*reply) : JSONArray{};
        self->m_loaded = true;
        self->rebuild();
    }(QPointer<AboutPicker>(this), generation, query().trimmed());
}

void AboutPicker::rebuild() {
    while (m_column->count() > 2) {
        QLayoutItem* item = m_column->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (size_t i = 0; i < m_list.size(); ++i) {
        const JSON& entry = m_list[i];
        auto* row = new RowHoverButton(RowHover{14});
        row->setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        line->setSpacing(12);
        const bool note = readText(entry["kind"]) == QLatin1String("note");
        line->addWidget(
            new Icon(Lucide::named(note ? u"notebook-pen" : u"file-audio"), 16, 1.75, Palette::textMuted));
        auto* title = new TokenLabel(titleOf(entry), systemFont(13), Palette::text);
        title->setObjectName(QStringLiteral("title"));
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(title, 1);
        line->addWidget(new TokenLabel(dayMonthText(readText(entry["meeting_date"])), systemFont(11),
                                       Palette::textMuted));
        row->setAccessibleName(titleOf(entry));
        connect(row, &QAbstractButton::clicked, this, [this, i] { pick(int(i)); });
        m_column->insertWidget(int(i), row);
        row->show();
    }
    m_nothing->setVisible(m_loaded && m_list.empty());
    // The list is as tall as its rows, up to 320 points; beyond, it scrolls.
    m_column->activate();
    m_scroll->setFixedHeight(std::min(m_rows->sizeHint().height(), 320));
    // The dialog around the picker lays its card out again only when its window resizes; the list's new
    // height asks it to.
    updateGeometry();
    if (QPointer<DialogHost> host = DialogHost::of(this))
        QTimer::singleShot(0, host, [host] {
            QResizeEvent again(host->size(), host->size());
            QCoreApplication::sendEvent(host, &again);
        });
    emit listChanged();
}

QStringList AboutPicker::rowTitles() const {
    QStringList titles;
    for (const JSON& entry : m_list)
        titles << titleOf(entry);
    return titles;
}

void AboutPicker::pick(int index) {
    if (index < 0 || size_t(index) >= m_list.size() || !m_onPick)
        return;
    const JSON& entry = m_list[size_t(index)];
    m_onPick(readText(entry["id"]), titleOf(entry));
}

bool AboutPicker::showsNothingFound() const {
    return m_loaded && m_list.empty();
}

} // namespace nolvar
