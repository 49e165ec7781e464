#include "seance/screens/TranscriptPanel.h"

#include "design/BrandText.h"
#include "design/Compact.h"
#include "design/Fonts.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "seance/Seance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace nolvar {

using C = SeanceState::Case;

namespace {

QFont lineFont(bool compact) {
    return systemFont(compact ? 15 : 13);
}

// The time label of a row; a time that has no label shows nothing.
QString timeText(double at) {
    return clockLabel(at).value_or(QString());
}

} // namespace

// One final line: its time and speaker over its words, which can be selected and copied.
class TranscriptPanel::LineRow : public QWidget {
public:
    LineRow(const SeanceLine& line, QWidget* parent)
        : QWidget(parent), id(line.id), at(line.at), label(line.label),
          time(new TokenLabel(timeText(line.at), systemFont(11), Palette::textFaint, this)),
          who(new TokenLabel(QString(), systemFont(11, semibold), Palette::textFaint, this)),
          words(new QLabel(this)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(time);
        header->addWidget(who);
        header->addStretch(1);
        column->addLayout(header);
        words->setTextFormat(Qt::PlainText);
        words->setWordWrap(true);
        words->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        words->setCursor(Qt::IBeamCursor);
        words->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        column->addWidget(words);
        setText(line.text);
    }

    void setText(const QString& text) {
        if (words->text() != text)
            words->setText(text);
    }
    void setSpeaker(const std::optional<QString>& name) {
        who->setText(name.value_or(QString()));
        who->setVisible(name.has_value());
    }
    void setCompactLook(bool compact) { words->setFont(lineFont(compact)); }

    QUuid id;
    double at;
    QString label;
    TokenLabel* time;
    TokenLabel* who;
    QLabel* words;
};

TranscriptPanel::TranscriptPanel(Seance& seance, const QString& me, bool inset, QWidget* parent)
    : QScrollArea(parent), m_seance(seance), m_me(me), m_inset(inset), m_content(new QWidget),
      m_empty(new TokenLabel(QString(), lineFont(false), Palette::textMuted)), m_end(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    auto* stack = new QVBoxLayout(m_content);
    const int margin = inset ? 20 : 0;
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(16);
    if (inset) {
        m_heading = new BrandLabel(QStringLiteral("Transcript"), BrandText{TextStep::lg, true}, m_content);
        m_heading->setAccessibleName(QStringLiteral("Transcript"));
        stack->addWidget(m_heading);
    }
    m_empty->setParent(m_content);
    m_empty->setWordWrap(true);
    stack->addWidget(m_empty);
    m_end->setParent(m_content);
    m_end->setFixedHeight(1);
    stack->addWidget(m_end);
    stack->addStretch(1);
    setWidget(m_content);

    m_glide.setDuration(quickMs);
    m_glide.setEasingCurve(easeOut());
    connect(&m_glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { follow(); });

    connect(&seance, &Seance::linesChanged, this, &TranscriptPanel::syncLines);
    connect(&seance, &Seance::previewsChanged, this, &TranscriptPanel::syncPreviews);
    connect(&seance, &Seance::stateChanged, this, [this] {
        syncSpeakers();
        syncEmpty();
    });
    connect(&seance, &Seance::settingsChanged, this, &TranscriptPanel::syncSpeakers);
    syncLines();
    syncPreviews();
}

void TranscriptPanel::setMe(const QString& me) {
    if (me == m_me)
        return;
    m_me = me;
    syncSpeakers();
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

TranscriptPanel::LineRow* TranscriptPanel::makeRow(const SeanceLine& line) {
    auto* row = new LineRow(line, m_content);
    row->setCompactLook(m_compact);
    return row;
}

void TranscriptPanel::syncLines() {
    const QList<SeanceLine>& lines = m_seance.lines();
    const qsizetype before = m_rows.size();
    // Lines are only ever appended while a séance runs; anything else (a clear, a restore) rebuilds.
    bool prefix = lines.size() >= m_rows.size();
    for (qsizetype i = 0; prefix && i < m_rows.size(); ++i)
        prefix = m_rows[i]->id == lines[i].id && m_rows[i]->at == lines[i].at &&
                 m_rows[i]->label == lines[i].label;
    if (!prefix) {
        for (LineRow* row : std::as_const(m_rows))
            delete row;
        m_rows.clear();
    }
    auto* stack = static_cast<QVBoxLayout*>(m_content->layout());
    const int first = m_heading ? 1 : 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < m_rows.size()) {
            m_rows[i]->setText(lines[i].text);
            continue;
        }
        LineRow* row = makeRow(lines[i]);
        stack->insertWidget(first + int(i), row);
        row->show();
        m_rows.append(row);
    }
    syncSpeakers();
    syncEmpty();
    if (m_rows.size() != before && isVisible())
        scrollToEnd(true);
}

void TranscriptPanel::syncPreviews() {
    const QMap<QString, QString> previews = m_seance.previews();
    auto* stack = static_cast<QVBoxLayout*>(m_content->layout());
    if (previews.keys() != m_previews.keys()) {
        for (TokenLabel* label : std::as_const(m_previews))
            delete label;
        m_previews.clear();
        int at = (m_heading ? 1 : 0) + int(m_rows.size());
        for (auto it = previews.cbegin(); it != previews.cend(); ++it) {
            auto* label = new TokenLabel(QString(), lineFont(m_compact), Palette::textMuted, m_content);
            label->setWordWrap(true);
            stack->insertWidget(at++, label);
            label->show();
            m_previews.insert(it.key(), label);
        }
    }
    for (auto it = previews.cbegin(); it != previews.cend(); ++it) {
        TokenLabel* label = m_previews.value(it.key());
        label->setText(it.value());
        label->setVisible(!it.value().isEmpty());
    }
    syncEmpty();
}

void TranscriptPanel::syncSpeakers() {
    const bool sides = twoSided(m_seance);
    for (LineRow* row : std::as_const(m_rows))
        row->setSpeaker(sides ? std::optional<QString>(speaker(row->label, m_me)) : std::nullopt);
}

void TranscriptPanel::syncEmpty() {
    bool heard = !m_rows.isEmpty();
    for (const QString& text : m_seance.previews())
        heard = heard || !text.isEmpty();
    m_empty->setVisible(!heard);
    m_empty->setText(m_seance.state().is(C::listening) ? QStringLiteral("Nothing heard yet.")
                                                       : QStringLiteral("No transcript yet."));
}

void TranscriptPanel::applyTextSize() {
    for (LineRow* row : std::as_const(m_rows))
        row->setCompactLook(m_compact);
    for (TokenLabel* label : std::as_const(m_previews))
        label->setFont(lineFont(m_compact));
    m_empty->setFont(lineFont(m_compact));
}

void TranscriptPanel::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (isCompact(this) != m_compact) {
        m_compact = isCompact(this);
        applyTextSize();
    }
    scrollToEnd(false);
}

void TranscriptPanel::scrollToEnd(bool animated) {
    m_follow = animated ? Follow::glide : Follow::jump;
    m_followUntil = QDeadlineTimer(250);
    follow();
    // The layout takes the new rows on its next pass; follow again once it has.
    QTimer::singleShot(0, this, [this] { follow(); });
}

void TranscriptPanel::follow() {
    if (m_follow == Follow::none)
        return;
    if (m_followUntil.hasExpired()) {
        m_follow = Follow::none;
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    if (m_follow == Follow::jump) {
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
    for (const LineRow* row : m_rows) {
        QStringList pieces{row->time->text()};
        if (!row->who->isHidden())
            pieces << row->who->text();
        pieces << row->words->text();
        texts << pieces.join(QStringLiteral(" | "));
    }
    return texts;
}

QStringList TranscriptPanel::previewTexts() const {
    QStringList texts;
    for (const TokenLabel* label : m_previews)
        if (!label->isHidden())
            texts << label->text();
    return texts;
}

std::optional<QString> TranscriptPanel::emptyText() const {
    if (m_empty->isHidden())
        return std::nullopt;
    return m_empty->text();
}

bool TranscriptPanel::hasHeading() const {
    return m_heading != nullptr;
}

} // namespace nolvar
