#include "brain/views/PointsEditor.h"

#include "brain/views/EditStop.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/PointText.h"
#include "design/BrandText.h"
#include "design/ErasingText.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/Icon.h"
#include "design/KeysLanding.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressStyle.h"
#include "design/TabOrder.h"
#include "design/TickMark.h"
#include "design/TokenLabel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nolvar {

namespace {

BrandText editedPointStyle() {
    return BrandText{TextStep::base};
}

// Where the first line's baseline sits in a text of the point style.
double firstBaseline() {
    const BrandText style = editedPointStyle();
    return style.padding() + QFontMetricsF(style.font()).ascent();
}

// The tick of a linked task: a circle, or a green check when done; while its tick is under way, the check
// that pops in. It stays the same button across those states, so the keys stay on it.
class TickButton : public QAbstractButton {
public:
    explicit TickButton(QWidget* parent = nullptr) : QAbstractButton(parent), m_press(this) {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
    }

    void setState(bool done, bool ticking) {
        m_done = done;
        setAccessibleName(done ? QStringLiteral("Mark not done") : QStringLiteral("Mark done"));
        if (ticking != bool(m_ticking)) {
            delete m_ticking;
            if (ticking) {
                m_ticking = new TickMark(16, this);
                m_ticking->setAttribute(Qt::WA_TransparentForMouseEvents);
                m_ticking->show();
            }
        }
        update();
    }
    bool ticking() const { return m_ticking; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_ticking)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_press.opacity());
        paintIcon(p, Lucide::named(m_done ? u"circle-check" : u"circle"), QRectF(rect()), iconWeight,
                  (m_done ? Palette::success : Palette::textFaint).on(this));
    }

private:
    bool m_done = false;
    QPointer<TickMark> m_ticking;
    PressStyle m_press;
};

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::accent.on(this));
        p.drawEllipse(QRectF(rect()));
    }
};

} // namespace

// One row's widgets: its mark, and its reading and editing forms, one of them shown.
struct PointsEditor::RowView {
    QWidget* row = nullptr;
    QHBoxLayout* markBox = nullptr;
    QWidget* mark = nullptr;
    QWidget* reading = nullptr;
    PointText* text = nullptr;
    QWidget* quote = nullptr;
    QWidget* erasing = nullptr;
    QWidget* editing = nullptr;
    GrowingEdit* field = nullptr;
    PlainLineEdit* owner = nullptr;
    bool editingShown = false;

    // Whether one of the row's fields holds the keyboard focus (its mark does not count).
    bool holds(const QWidget* focus) const {
        return focus && (focus == field || field->isAncestorOf(focus) || (owner && focus == owner));
    }
};

PointsEditor::PointsEditor(const QList<ActionItem>& items, Options options, QWidget* parent)
    : QWidget(parent), m_items(items), m_options(std::move(options)), m_list(new QVBoxLayout(this)) {
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(m_options.owned ? Spacing::sm : Spacing::xsPlus);
    connect(qApp, &QApplication::focusChanged, this, &PointsEditor::onFocusChanged);
    // The points save as they are left, so a way out (a quit, the session's end, a sign-out) leaves them
    // first: the edit ends as a loss of the keys ends it, every point typed in since it began saved.
    connect(&HeldInput::shared(), &HeldInput::leaveAsked, this, [this](QWidget* field) {
        if (std::any_of(m_views.cbegin(), m_views.cend(),
                        [field](const RowView* v) { return v->holds(field); }))
            leave();
    });
    m_rowsState = points::rowsFrom(items);
    rebuild();
    // Rows built again or added join the window's chain at its end: Tab takes them where they are drawn.
    keepTabsAsDrawn(this);
}

PointsEditor::~PointsEditor() {
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void PointsEditor::setItems(const QList<ActionItem>& items) {
    m_items = items;
    if (m_focusInside)
        return; // the user is typing: the rows stay
    m_rowsState = points::rowsFrom(items);
    // The caller's items in place of the rows': the points go on where they stood.
    rebuild(m_ids);
}

void PointsEditor::setTasks(const QList<JSON>& tasks) {
    m_tasks = tasks;
    for (int i = 0; i < m_views.size(); ++i)
        refreshRow(i);
}

void PointsEditor::setTicked(const std::optional<QString>& taskId) {
    if (taskId == m_ticked)
        return;
    m_ticked = taskId;
    for (int i = 0; i < m_views.size(); ++i)
        refreshRow(i);
}

void PointsEditor::setTickAction(std::function<void(const JSON&)> action) {
    m_onTick = std::move(action);
    for (int i = 0; i < m_views.size(); ++i)
        refreshRow(i);
}

void PointsEditor::setQuotes(std::function<std::optional<Quote>(const QString&)> quote,
                             std::function<void(qint64)> jump) {
    m_quote = std::move(quote);
    m_onQuote = std::move(jump);
    for (int i = 0; i < m_views.size(); ++i)
        refreshRow(i);
}

GrowingEdit* PointsEditor::textField(int index) const {
    if (index < 0 || index >= m_views.size() || !m_views[index]->editingShown)
        return nullptr;
    return m_views[index]->field;
}

PlainLineEdit* PointsEditor::ownerField(int index) const {
    return index >= 0 && index < m_views.size() ? m_views[index]->owner : nullptr;
}

int PointsEditor::rowOf(quint64 id) const {
    return int(m_ids.indexOf(id));
}

QString PointsEditor::thingKey(quint64 id) const {
    return QStringLiteral("point:") + m_options.label + QLatin1Char('/') + QString::number(id);
}

void PointsEditor::rebuild(QList<quint64> carried) {
    // The new rows are in before the old ones go: keys in an old row land on its point among them.
    const QList<RowView*> old = std::exchange(m_views, {});
    m_ids.clear();
    m_taken.reset();
    for (int i = 0; i < m_rowsState.size(); ++i) {
        m_ids.append(i < carried.size() && carried[i] != 0 ? carried[i] : m_nextId++);
        buildRow(i);
    }
    for (RowView* view : old) {
        view->row->hide();
        view->row->deleteLater(); // never under a focus change that is still being delivered
        delete view;
    }
}

void PointsEditor::buildRow(int index) {
    auto* view = new RowView;
    const quint64 id = m_ids[index];
    const points::Row& state = m_rowsState[index];
    view->row = new QWidget;
    // A point is a thing the keys find again once its row is built anew; its text stands in for a field of
    // the row that went.
    KeysLanding::markThing(view->row, thingKey(id));
    auto* line = new QHBoxLayout(view->row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(m_options.owned ? Spacing::md : Spacing::sm);
    view->markBox = new QHBoxLayout;
    view->markBox->setContentsMargins(0, 0, 0, 0);
    line->addLayout(view->markBox);

    // Reading form: the text, then the quote behind it.
    view->reading = new QWidget;
    auto* readColumn = new QVBoxLayout(view->reading);
    readColumn->setContentsMargins(0, 0, 0, 0);
    readColumn->setSpacing(Spacing::xxs);
    view->text = new PointText;
    if (m_options.can) {
        view->text->setCursor(Qt::IBeamCursor);
        PointText* text = view->text;
        EditStop::make(
            text, [text] { return text->shownText(); }, m_options.label, [this, id] { editRow(rowOf(id)); });
    }
    KeysLanding::landsFor(view->text, thingKey(id));
    readColumn->addWidget(view->text);
    connect(view->text, &PointText::clicked, this, [this, id] {
        if (m_options.can)
            editRow(rowOf(id));
    });
    line->addWidget(view->reading, 1);

    // Editing form: the text field, and the owner's when the point had one.
    view->editing = new QWidget;
    auto* editLine = new QHBoxLayout(view->editing);
    editLine->setContentsMargins(0, 0, 0, 0);
    editLine->setSpacing(0);
    const BrandText style = editedPointStyle();
    view->field = new GrowingEdit(style.font(), Palette::text);
    view->field->setReturnSubmits(true);
    view->field->setAccessibleName(m_options.label);
    view->field->setText(state.text);
    HeldInput::setKeeping(view->field, HeldInput::Keeping::whenLeft);
    editLine->addWidget(view->field, 1, Qt::AlignTop);
    connect(view->field, &QTextEdit::textChanged, this, [this, id] {
        const int i = rowOf(id);
        if (i >= 0)
            m_rowsState[i].text = m_views[i]->field->text();
    });
    // Return on an empty point adds no other: an empty point is where a list's typing ends.
    connect(view->field, &GrowingEdit::returnPressed, this, [this, id] {
        const int i = rowOf(id);
        if (i >= 0 && !m_rowsState[i].text.trimmed().isEmpty())
            insertAfter(i);
    });
    connect(view->field, &GrowingEdit::escaped, this, &PointsEditor::cancelEditing);
    if (m_options.owned && (!state.owner.isEmpty() || state.had)) {
        auto* dot = new TokenLabel(QStringLiteral(" \u00B7 "), style.font(), Palette::textMuted);
        editLine->addWidget(dot, 0, Qt::AlignTop);
        view->owner = new PlainLineEdit(style.font(), Palette::textMuted);
        view->owner->setFitsText(true, 40);
        view->owner->setAccessibleName(QStringLiteral("Owner"));
        view->owner->setText(state.owner);
        HeldInput::setKeeping(view->owner, HeldInput::Keeping::whenLeft);
        editLine->addWidget(view->owner, 0, Qt::AlignTop);
        connect(view->owner, &QLineEdit::textChanged, this, [this, id](const QString& owner) {
            const int i = rowOf(id);
            if (i >= 0)
                m_rowsState[i].owner = owner;
        });
        connect(view->owner, &PlainLineEdit::escaped, this, &PointsEditor::cancelEditing);
    }
    line->addWidget(view->editing, 1);
    m_views.insert(index, view);
    m_list->insertWidget(index, view->row);
    // The page finds a point again by its place in the list.
    for (int i = index; i < m_views.size(); ++i) {
        EditStop::setKey(m_views[i]->row, m_options.label + QLatin1Char('/') + QString::number(i));
        if (m_views[i]->mark)
            markKey(i);
    }
    refreshRow(index);
}

void PointsEditor::markKey(int index) {
    // A tick is found again by its point's place, apart from the point's text.
    if (auto* tick = dynamic_cast<TickButton*>(m_views[index]->mark))
        EditStop::setKey(tick, m_options.label + QLatin1Char('/') + QString::number(index) +
                                   QStringLiteral("/tick"));
}

void PointsEditor::refreshRow(int index) {
    RowView* view = m_views[index];
    const points::Row& state = m_rowsState[index];
    const std::optional<qsizetype> linked = points::linkedTask(state.text, m_tasks, m_options.owned);
    const JSON task = linked ? m_tasks[*linked] : JSON();
    const bool ticking = linked && m_ticked && *m_ticked == task["id"].text();
    const bool done = linked && !ticking && !task["done_at"].text().isEmpty();

    // The leading mark, placed against the first line's baseline. A tick that stays a tick is kept: it may
    // have the keys.
    const double baseline = firstBaseline();
    auto* kept = linked && m_onTick ? dynamic_cast<TickButton*>(view->mark) : nullptr;
    if (view->mark && !kept) {
        view->markBox->removeWidget(view->mark);
        view->mark->hide();
        view->mark->deleteLater();
        view->mark = nullptr;
    }
    if (linked && m_onTick) {
        auto* tick = kept ? kept : new TickButton;
        tick->setState(linked && !task["done_at"].text().isEmpty(), ticking);
        // The task as it is now: a tick under way is not sent again.
        disconnect(tick, &QAbstractButton::clicked, this, nullptr);
        connect(tick, &QAbstractButton::clicked, this, [this, task, tick] {
            if (m_onTick && !tick->ticking())
                m_onTick(task);
        });
        view->markBox->setContentsMargins(0, int(std::max(0.0, std::round(baseline + 3 - 16))), 0, 0);
        view->mark = tick;
    } else if (m_options.owned) {
        view->mark = new Dot;
        view->markBox->setContentsMargins(0, int(std::round(baseline - 2 - 6)), 0, 0);
    } else {
        view->mark = new TokenLabel(QStringLiteral("\u2022"), editedPointStyle().font(), Palette::text);
        view->markBox->setContentsMargins(0, int(std::round(editedPointStyle().padding())), 0, 0);
    }
    if (!kept)
        view->markBox->addWidget(view->mark, 0, Qt::AlignTop);
    markKey(index);

    // Reading or editing form.
    const bool editing = m_options.can && (view->holds(QApplication::focusWidget()) || state.text.isEmpty());
    view->editingShown = editing;
    view->editing->setVisible(editing);
    view->reading->setVisible(!editing);
    if (editing)
        return;
    const QString owner = m_options.owned ? state.owner : QString();
    view->text->set(state.text, owner, done, ticking || done);
    if (view->erasing) {
        view->erasing->hide();
        view->erasing->deleteLater();
        view->erasing = nullptr;
    }
    view->text->setVisible(!ticking);
    auto* column = static_cast<QVBoxLayout*>(view->reading->layout());
    if (ticking) {
        view->erasing =
            new ErasingText(view->text->shownText(), editedPointStyle().font(), Palette::textMuted);
        column->insertWidget(0, view->erasing);
    }
    if (view->quote) {
        view->quote->hide();
        view->quote->deleteLater();
        view->quote = nullptr;
    }
    if (m_quote && m_onQuote) {
        if (const std::optional<Quote> quote = m_quote(state.text)) {
            auto* button = new QuoteButton(quote->said);
            const qint64 line = quote->line;
            connect(button, &QAbstractButton::clicked, this, [this, line] {
                if (m_onQuote)
                    m_onQuote(line);
            });
            view->quote = button;
            column->addWidget(button);
        }
    }
}

void PointsEditor::editRow(int index) {
    if (index < 0 || index >= m_views.size() || !m_options.can)
        return;
    RowView* view = m_views[index];
    view->reading->hide();
    view->editing->show();
    view->editingShown = true;
    view->field->setFocus(Qt::MouseFocusReason);
    view->field->moveCursor(QTextCursor::End);
}

void PointsEditor::insertAfter(int index) {
    m_rowsState.insert(index + 1, points::Row{});
    m_ids.insert(index + 1, m_nextId++);
    buildRow(index + 1);
    m_views[index + 1]->field->setFocus(Qt::OtherFocusReason);
}

void PointsEditor::onFocusChanged(QWidget*, QWidget* now) {
    // Another window or a popup taking the keys is no leaving: they come back to the field, and the edit
    // goes on.
    if (m_focusInside && (!now || now->window() != window()) &&
        (QApplication::activeWindow() != window() || QApplication::activePopupWidget()))
        return;
    const auto holding =
        std::find_if(m_views.cbegin(), m_views.cend(), [now](const RowView* v) { return v->holds(now); });
    const bool inside = holding != m_views.cend();
    const bool left = m_focusInside && !inside;
    m_focusInside = inside;
    // What a row held when it took the keys is what Escape there goes back to.
    if (inside) {
        const int row = int(holding - m_views.cbegin());
        if (!m_taken || m_taken->id != m_ids[row])
            m_taken = Taken{m_ids[row], m_rowsState[row]};
    }
    // Forms follow the focus once this focus change has been delivered everywhere.
    QTimer::singleShot(0, this, [this, left] {
        if (left) {
            commit();
            return;
        }
        for (int i = 0; i < m_views.size(); ++i) {
            const bool editing = m_options.can && (m_views[i]->holds(QApplication::focusWidget()) ||
                                                   m_rowsState[i].text.isEmpty());
            if (editing != m_views[i]->editingShown)
                refreshRow(i);
        }
    });
}

int PointsEditor::rowHolding(const QWidget* widget) const {
    for (int i = 0; widget && i < m_views.size(); ++i)
        if (m_views[i]->row == widget || m_views[i]->row->isAncestorOf(widget))
            return i;
    return -1;
}

void PointsEditor::commit() {
    if (m_focusInside)
        return; // the focus came back before this ran
    commitFocusing(rowHolding(QApplication::focusWidget()));
}

void PointsEditor::commitFocusing(int row) {
    m_taken.reset();
    const QList<ActionItem> items = points::commit(m_rowsState, m_options.owned, m_items);
    if (!points::samePairs(items, m_items))
        emit saved(items);
    // Each point goes on in the first row it becomes. Row `row` leaving nothing goes on in the point
    // before it, where the user came from (else in the one after it).
    QList<quint64> carried(items.size(), 0);
    qsizetype at = 0;
    for (qsizetype i = 0; i < m_rowsState.size(); ++i) {
        const qsizetype pieces = points::commit({m_rowsState[i]}, m_options.owned, {}).size();
        if (pieces > 0 && carried[at] == 0)
            carried[at] = m_ids[i];
        else if (pieces == 0 && i == row && !carried.isEmpty())
            carried[std::clamp<qsizetype>(at - 1, 0, carried.size() - 1)] = m_ids[i];
        at += pieces;
    }
    m_rowsState = points::rowsFrom(items);
    rebuild(carried);
}

void PointsEditor::cancelEditing() {
    // Only the row holding the keys goes back to what it held when it took them; the focus leaves for
    // that point, which commits the rest.
    m_focusInside = false;
    const int row = rowHolding(QApplication::focusWidget());
    if (row >= 0 && m_taken && m_taken->id == m_ids[row])
        m_rowsState[row] = m_taken->row;
    commitFocusing(row);
}

void PointsEditor::leave() {
    // The focus leaves for the point it was in, as Escape's does, with what was typed kept.
    m_focusInside = false;
    commitFocusing(rowHolding(QApplication::focusWidget()));
}

void PointsEditor::finishEditing() {
    const QList<ActionItem> items = points::commit(m_rowsState, m_options.owned, m_items);
    if (points::samePairs(items, m_items))
        return;
    m_items = items;
    emit saved(items);
}

} // namespace nolvar

#include "moc_PointsEditor.cpp"
