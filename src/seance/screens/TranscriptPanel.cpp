#include "seance/screens/TranscriptPanel.h"

#include "design/BrandText.h"
#include "design/Compact.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "design/TabularDigits.h"
#include "seance/Seance.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace nolvar {

using C = SeanceState::Case;

namespace {

constexpr int rowSpacing = 16;
// Between a line's time and its speaker, and between its header and its words.
constexpr int speakerGap = 8;
constexpr int wordsGap = 2;
constexpr double wordsLineSpacing = 2;
// Under the last row: the row spacing and the 1-point end anchor that the panel scrolls to.
constexpr int endRoom = rowSpacing + 1;

QFont lineFont(bool compact) {
    return systemFont(compact ? 15 : 13);
}

QFont timeFont() {
    return systemFont(11);
}

QFont speakerFont() {
    return systemFont(11, semibold);
}

const BrandText headingStyle{TextStep::lg, true};

// The time label of a row; a time that has no label shows nothing.
QString timeText(double at) {
    return clockLabel(at).value_or(QString());
}

// A text wrapped at `width` (at word boundaries, or anywhere in a word longer than the width), with
// `spacing` between its lines and `padding` above and below.
struct Paragraph {
    Paragraph(const QString& text, const QFont& font, double width, double spacing = 0, double padding = 0)
        : layout(text, font) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = padding;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height() + spacing;
        }
        layout.endLayout();
        height = layout.lineCount() > 0 ? y - spacing + padding : QFontMetricsF(font).height() + 2 * padding;
    }

    QTextLayout layout;
    double height = 0;
};

} // namespace

// The rows of the panel in order: the heading (with `inset`), one row per line, one per preview that has
// text, and the empty text while nothing has been heard.
class TranscriptPanel::Model : public QAbstractListModel {
public:
    enum class Kind { heading, line, preview, empty };
    struct Row {
        Kind kind = Kind::line;
        QString text;
        // Lines only.
        QUuid id;
        double at = 0;
        QString label;
        // The height of the row's content at the panel's width and text size; -1 until measured.
        mutable int height = -1;
    };

    explicit Model(bool heading) {
        if (heading)
            m_heading = plain(Kind::heading, QStringLiteral("Transcript"));
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid())
            return 0;
        return int(headingRows() + m_lines.size() + m_previews.size() + (m_empty ? 1 : 0));
    }

    const Row& row(int index) const {
        qsizetype i = index - headingRows();
        if (i < 0)
            return *m_heading;
        if (i < m_lines.size())
            return m_lines[i];
        i -= m_lines.size();
        if (i < m_previews.size())
            return m_previews[i];
        return *m_empty;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Row& r = row(index.row());
        if (role == Qt::DisplayRole)
            return r.text;
        if (role == Qt::AccessibleTextRole)
            return r.kind == Kind::line ? header(r).join(QStringLiteral(", ")) + QStringLiteral(", ") + r.text
                                        : r.text;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        if (row(index.row()).kind == Kind::line)
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return Qt::ItemIsEnabled;
    }

    // A line's time and, when the séance is two-sided, its speaker.
    QStringList header(const Row& line) const {
        QStringList pieces{timeText(line.at)};
        if (m_twoSided)
            pieces << speaker(line.label, m_me);
        return pieces;
    }

    bool hasHeading() const { return m_heading.has_value(); }
    const QList<Row>& lines() const { return m_lines; }
    const QList<Row>& previews() const { return m_previews; }
    const std::optional<Row>& empty() const { return m_empty; }
    // Some line was heard on the far side.
    bool hasFarSide() const { return m_farSide > 0; }

    struct Change {
        bool count = false; // the number of lines changed
        bool texts = false; // a row that stays changed its text, so its height may differ
    };

    // Lines are only ever appended while a séance runs; anything else (a clear, a restore) resets. The
    // check runs on every change of a long séance, so it reads the lists in place and takes two copies of
    // one text as equal without comparing their characters.
    Change setLines(const QList<SeanceLine>& lines) {
        const Row* known = m_lines.constData();
        const SeanceLine* next = lines.constData();
        const qsizetype before = m_lines.size();
        bool prefix = lines.size() >= before;
        for (qsizetype i = 0; prefix && i < before; ++i)
            prefix =
                known[i].id == next[i].id && known[i].at == next[i].at && same(known[i].label, next[i].label);
        if (!prefix) {
            beginResetModel();
            m_lines.clear();
            m_farSide = 0;
            for (const SeanceLine& line : lines)
                appendLine(line);
            endResetModel();
            return {before != lines.size(), false};
        }
        Change change;
        for (qsizetype i = 0; i < before; ++i) {
            if (same(known[i].text, next[i].text))
                continue;
            m_lines[i].text = next[i].text;
            m_lines[i].height = -1;
            known = m_lines.constData();
            const QModelIndex at = index(int(headingRows() + i));
            emit dataChanged(at, at);
            change.texts = true;
        }
        if (lines.size() > before) {
            const int first = int(headingRows() + before);
            beginInsertRows({}, first, first + int(lines.size() - before) - 1);
            for (qsizetype i = before; i < lines.size(); ++i)
                appendLine(lines[i]);
            endInsertRows();
            change.count = true;
        }
        return change;
    }

    // The texts of the previews that have any, in the order of their labels. True when anything changed.
    bool setPreviews(const QStringList& texts) {
        const int first = int(headingRows() + m_lines.size());
        const qsizetype before = m_previews.size();
        bool changed = false;
        for (qsizetype i = 0; i < std::min(before, texts.size()); ++i) {
            if (m_previews[i].text == texts[i])
                continue;
            m_previews[i] = plain(Kind::preview, texts[i]);
            const QModelIndex at = index(first + int(i));
            emit dataChanged(at, at);
            changed = true;
        }
        changed = changed || texts.size() != before;
        if (texts.size() > before) {
            beginInsertRows({}, first + int(before), first + int(texts.size()) - 1);
            for (qsizetype i = before; i < texts.size(); ++i)
                m_previews.append(plain(Kind::preview, texts[i]));
            endInsertRows();
        } else if (texts.size() < before) {
            beginRemoveRows({}, first + int(texts.size()), first + int(before) - 1);
            m_previews.resize(texts.size());
            endRemoveRows();
        }
        return changed;
    }

    // True when anything changed.
    bool setEmpty(const std::optional<QString>& text) {
        const int at = int(headingRows() + m_lines.size() + m_previews.size());
        if (text && m_empty) {
            if (m_empty->text == *text)
                return false;
            m_empty = plain(Kind::empty, *text);
            emit dataChanged(index(at), index(at));
            return true;
        }
        if (text) {
            beginInsertRows({}, at, at);
            m_empty = plain(Kind::empty, *text);
            endInsertRows();
            return true;
        }
        if (!m_empty)
            return false;
        beginRemoveRows({}, at, at);
        m_empty.reset();
        endRemoveRows();
        return true;
    }

    void setSides(bool twoSided, const QString& me) {
        if (twoSided == m_twoSided && me == m_me)
            return;
        const bool shown = m_twoSided || twoSided;
        m_twoSided = twoSided;
        m_me = me;
        if (shown && !m_lines.isEmpty())
            emit dataChanged(index(int(headingRows())), index(int(headingRows() + m_lines.size()) - 1));
    }

    void forgetHeights() {
        if (m_heading)
            m_heading->height = -1;
        for (const Row& r : std::as_const(m_lines))
            r.height = -1;
        for (const Row& r : std::as_const(m_previews))
            r.height = -1;
        if (m_empty)
            m_empty->height = -1;
    }

private:
    // Equal texts: the same shared text, or the same characters.
    static bool same(const QString& a, const QString& b) { return a.constData() == b.constData() || a == b; }
    static Row plain(Kind kind, const QString& text) {
        Row row;
        row.kind = kind;
        row.text = text;
        return row;
    }
    void appendLine(const SeanceLine& line) {
        Row row = plain(Kind::line, line.text);
        row.id = line.id;
        row.at = line.at;
        row.label = line.label;
        m_lines.append(row);
        m_farSide += isFarSide(line.label) ? 1 : 0;
    }
    qsizetype headingRows() const { return m_heading ? 1 : 0; }

    std::optional<Row> m_heading;
    QList<Row> m_lines;
    qsizetype m_farSide = 0;
    QList<Row> m_previews;
    std::optional<Row> m_empty;
    bool m_twoSided = false;
    QString m_me;
};

// Measures and paints the rows. A row's content height is kept on the row until the width or the text size
// changes; the spacing between rows and the margins at the ends are added around it.
class TranscriptPanel::Delegate : public QAbstractItemDelegate {
public:
    Delegate(TranscriptPanel* panel, int margin) : m_panel(panel), m_margin(margin) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const Model::Row& row = m_panel->m_model->row(index.row());
        if (row.height < 0)
            row.height = int(std::ceil(draw(nullptr, row, QPointF())));
        return {m_panel->viewport()->width(), above(index.row()) + row.height + below(index.row())};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Model::Row& row = m_panel->m_model->row(index.row());
        const QPointF origin(option.rect.left() + m_margin, option.rect.top() + above(index.row()));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        if (option.state.testFlag(QStyle::State_Selected)) {
            const double height = row.height >= 0 ? row.height : draw(nullptr, row, origin);
            QPainterPath mark;
            mark.addRoundedRect(QRectF(origin, QSizeF(width(), height)).adjusted(-6, -3, 6, 3), Radius::tile,
                                Radius::tile);
            painter->fillPath(mark, Palette::brandSoft.on(m_panel));
        }
        draw(painter, row, origin);
        painter->restore();
    }

private:
    double width() const { return std::max(1, m_panel->viewport()->width() - 2 * m_margin); }
    int above(int row) const { return row == 0 ? m_margin : 0; }
    int below(int row) const {
        return row == m_panel->m_model->rowCount() - 1 ? endRoom + m_margin : rowSpacing;
    }

    // Lays the row out at `origin` and returns its height; paints it too when given a painter.
    double draw(QPainter* painter, const Model::Row& row, const QPointF& origin) const {
        const QFont words = lineFont(m_panel->m_compact);
        switch (row.kind) {
        case Model::Kind::heading: {
            const double spacing = headingStyle.lineSpacing();
            Paragraph text(row.text, headingStyle.font(), width(), spacing, spacing / 2);
            if (painter) {
                painter->setPen(Palette::text.on(m_panel));
                text.layout.draw(painter, origin);
            }
            return text.height;
        }
        case Model::Kind::line: {
            const QStringList header = m_panel->m_model->header(row);
            const QFontMetricsF timeMetrics(timeFont());
            const double headerHeight =
                std::ceil(std::max(timeMetrics.height(), QFontMetricsF(speakerFont()).height()));
            Paragraph text(row.text, words, width(), wordsLineSpacing);
            if (painter) {
                painter->setPen(Palette::textFaint.on(m_panel));
                painter->setFont(timeFont());
                const double timeWidth = std::ceil(tabularAdvance(timeMetrics, header[0]));
                drawTabular(*painter, QRectF(origin, QSizeF(timeWidth + 1, headerHeight)),
                            Qt::AlignLeft | Qt::AlignVCenter, header[0]);
                if (header.size() > 1) {
                    painter->setFont(speakerFont());
                    const double x = origin.x() + timeWidth + speakerGap;
                    painter->drawText(
                        QRectF(x, origin.y(), std::max(0.0, origin.x() + width() - x), headerHeight),
                        Qt::AlignLeft | Qt::AlignVCenter, header[1]);
                }
                painter->setPen(Palette::text.on(m_panel));
                text.layout.draw(painter, origin + QPointF(0, headerHeight + wordsGap));
            }
            return headerHeight + wordsGap + text.height;
        }
        case Model::Kind::preview:
        case Model::Kind::empty: {
            Paragraph text(row.text, words, width());
            if (painter) {
                painter->setPen(Palette::textMuted.on(m_panel));
                text.layout.draw(painter, origin);
            }
            return text.height;
        }
        }
        return 0;
    }

    TranscriptPanel* m_panel;
    int m_margin;
};

TranscriptPanel::TranscriptPanel(Seance& seance, const QString& me, bool inset, QWidget* parent)
    : QListView(parent), m_seance(seance), m_me(me), m_model(new Model(inset)),
      m_delegate(new Delegate(this, inset ? Spacing::lgPlus : 0)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Transcript"));
    setItemDelegate(m_delegate);
    setModel(m_model);

    m_glide.setDuration(quickMs);
    m_glide.setEasingCurve(easeOut());
    connect(&m_glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });

    connect(&seance, &Seance::linesChanged, this, &TranscriptPanel::syncLines);
    connect(&seance, &Seance::previewsChanged, this, &TranscriptPanel::syncPreviews);
    connect(&seance, &Seance::stateChanged, this, [this] {
        syncSides();
        syncEmpty();
    });
    connect(&seance, &Seance::settingsChanged, this, &TranscriptPanel::syncSides);
    syncLines();
    syncPreviews();
}

TranscriptPanel::~TranscriptPanel() {
    // The view lets go of its model and delegate before they go.
    setModel(nullptr);
    setItemDelegate(nullptr);
    delete m_model;
    delete m_delegate;
}

void TranscriptPanel::setMe(const QString& me) {
    if (me == m_me)
        return;
    m_me = me;
    syncSides();
}

bool TranscriptPanel::twoSided(const Seance& seance) {
    for (const auto& line : seance.lines())
        if (isFarSide(line.label))
            return true;
    const SeanceState state = seance.state();
    return seance.captureSystemAudio() && (state.is(C::preparing) || state.is(C::listening));
}

QString TranscriptPanel::speaker(const QString& label, const QString& me) {
    if (isFarSide(label))
        return QStringLiteral("Other side");
    return me.isEmpty() ? QStringLiteral("You") : me;
}

void TranscriptPanel::syncLines() {
    const Model::Change change = m_model->setLines(m_seance.lines());
    syncSides();
    syncEmpty();
    // A longer or shorter text, or another last row (which takes the end room), lays the list out again.
    if (change.texts || change.count)
        scheduleDelayedItemsLayout();
    if (change.count && isVisible())
        scrollToEnd(true);
}

void TranscriptPanel::syncPreviews() {
    QStringList texts;
    for (const QString& text : m_seance.previews())
        if (!text.isEmpty())
            texts << text;
    if (m_model->setPreviews(texts))
        scheduleDelayedItemsLayout();
    syncEmpty();
}

void TranscriptPanel::syncSides() {
    // As twoSided(), without reading every line again.
    const SeanceState state = m_seance.state();
    const bool recording = state.is(C::preparing) || state.is(C::listening);
    m_model->setSides(m_model->hasFarSide() || (m_seance.captureSystemAudio() && recording), m_me);
}

void TranscriptPanel::syncEmpty() {
    bool heard = !m_model->lines().isEmpty();
    for (const QString& text : m_seance.previews())
        heard = heard || !text.isEmpty();
    std::optional<QString> empty;
    if (!heard)
        empty = m_seance.state().is(C::listening) ? QStringLiteral("Nothing heard yet.")
                                                  : QStringLiteral("No transcript yet.");
    if (m_model->setEmpty(empty))
        scheduleDelayedItemsLayout();
    // Empty, it is no stop: its one row only says so. Nor does that row stay current, which a reader would
    // hear as focused once the keys have left.
    setFocusPolicy(heard ? Qt::StrongFocus : Qt::NoFocus);
    if (!heard) {
        if (selectionModel())
            selectionModel()->clear();
        if (hasFocus())
            clearFocus();
    }
}

void TranscriptPanel::relayout() {
    m_model->forgetHeights();
    scheduleDelayedItemsLayout();
}

void TranscriptPanel::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    if (isCompact(this) != m_compact) {
        m_compact = isCompact(this);
        relayout();
    }
    scrollToEnd(false);
}

void TranscriptPanel::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Rows wrap at the width, so a new width measures them again; a new height changes nothing.
    if (viewport()->width() != m_measuredWidth) {
        m_measuredWidth = viewport()->width();
        // A panel at its end, or about to go there, shows the end once the rows fit the new width.
        const bool atEnd =
            m_follow != Follow::none || verticalScrollBar()->value() == verticalScrollBar()->maximum();
        relayout();
        if (atEnd && isVisible())
            scrollToEnd(false);
    }
}

void TranscriptPanel::doItemsLayout() {
    QListView::doItemsLayout();
    follow();
}

QString TranscriptPanel::selectedText() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (m_model->row(index.row()).kind == Model::Kind::line)
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList texts;
    for (int row : rows)
        texts << m_model->row(row).text;
    return texts.join(QLatin1Char('\n'));
}

void TranscriptPanel::copySelection() {
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TranscriptPanel::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copySelection();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TranscriptPanel::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("Copy"), this, &TranscriptPanel::copySelection);
    copy->setEnabled(!selectedText().isEmpty());
    menu->popup(event->globalPos());
}

void TranscriptPanel::scrollToEnd(bool animated) {
    m_follow = animated ? Follow::glide : Follow::jump;
    // Measuring thousands of rows can take a while: follow once the list has laid them out. A layout is
    // asked for so that one comes even when nothing changed.
    scheduleDelayedItemsLayout();
}

void TranscriptPanel::follow() {
    const Follow how = std::exchange(m_follow, Follow::none);
    if (how == Follow::none)
        return;
    QScrollBar* bar = verticalScrollBar();
    if (how == Follow::jump) {
        m_glide.stop();
        bar->setValue(bar->maximum());
        return;
    }
    if (bar->value() == bar->maximum() && m_glide.state() != QAbstractAnimation::Running)
        return;
    m_glide.stop();
    m_glide.setStartValue(bar->value());
    m_glide.setEndValue(bar->maximum());
    m_glide.start();
}

QStringList TranscriptPanel::rowTexts() const {
    QStringList texts;
    for (const Model::Row& line : m_model->lines())
        texts << (m_model->header(line) << line.text).join(QStringLiteral(" | "));
    return texts;
}

QStringList TranscriptPanel::previewTexts() const {
    QStringList texts;
    for (const Model::Row& preview : m_model->previews())
        texts << preview.text;
    return texts;
}

std::optional<QString> TranscriptPanel::emptyText() const {
    if (!m_model->empty())
        return std::nullopt;
    return m_model->empty()->text;
}

bool TranscriptPanel::hasHeading() const {
    return m_model->hasHeading();
}

} // namespace nolvar

#include "moc_TranscriptPanel.cpp"
