#include "ask/views/ActionCard.h"

#include "ask/model/CardDecisions.h"
#include "ask/views/CardFieldInput.h"
#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/EaseHeight.h"
#include "design/ElidedLine.h"
#include "design/FadeIn.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/KeysLanding.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Rise.h"
#include "design/Settled.h"
#include "design/TabOrder.h"
#include "design/TabularDigits.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimeZone>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The open card's face: a surface with a hairline border.
class CardFace : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Appearance::isDark(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Radius::sheet, Radius::sheet);
        painter.fillPath(path, Palette::fill.resolve(dark));
    }
};

// The verb's icon in a soft brand circle, at the head of an open card.
class VerbBadge : public QWidget {
public:
    VerbBadge(const QString& icon, QWidget* parent) : QWidget(parent), m_icon(&Lucide::named(icon)) {
        setFixedSize(32, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Appearance::isDark(this);
        const QRectF circle(0, 2, 32, 32);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::brandSoft.resolve(dark));
        painter.drawEllipse(circle);
        paintIcon(painter, *m_icon, QRectF(circle.center() - QPointF(8, 8), QSizeF(16, 16)), 1.75,
                  Palette::brandText.resolve(dark));
    }

private:
    const Lucide* m_icon;
};

// One choice of the target chooser: its number in a circle, its text and a radio mark; the whole row
// takes the click.
class TargetRow : public QAbstractButton {
public:
    TargetRow(int position, const QString& text, QWidget* parent)
        : QAbstractButton(parent), m_position(position), m_text(text) {
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {240, 40}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Appearance::isDark(this);
        const bool selected = isChecked();
        const QRectF box(rect());
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(box, Radius::card, Radius::card);
            painter.fillPath(path, Palette::surface.resolve(dark));
        }
        const QRectF number(10, (box.height() - 24) / 2, 24, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::surface.resolve(dark));
        painter.drawEllipse(number);
        painter.setFont(systemFont(11));
        painter.setPen(Palette::textMuted.resolve(dark));
        drawTabular(painter, number, Qt::AlignCenter, QString::number(m_position + 1));

        const QRectF radio(box.width() - 10 - 16, (box.height() - 16) / 2, 16, 16);
        const QRectF words(number.right() + 12, 0, radio.left() - 12 - number.right() - 12, box.height());
        const QFont font = systemFont(13, selected ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(Palette::text.resolve(dark));
        painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter,
                         elidedLine(QFontMetrics(font), m_text, int(words.width())));

        painter.setPen(QPen((selected ? Palette::accent : Palette::lineStrong).resolve(dark), 1));
        painter.setBrush(selected ? QBrush(Palette::accent.resolve(dark)) : QBrush(Qt::NoBrush));
        painter.drawEllipse(radio.adjusted(0.5, 0.5, -0.5, -0.5));
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::onBrand.resolve(dark));
            painter.drawEllipse(QRectF(radio.center() - QPointF(3, 3), QSizeF(6, 6)));
        }
    }

private:
    int m_position;
    QString m_text;
};

} // namespace

ActionCard::ActionCard(CardDecisions& decisions, const Card& card, const QString& chatId, QWidget* parent)
    : QWidget(parent), m_card(card), m_chatId(chatId) {
    start(decisions);
}

ActionCard::ActionCard(AppModel& app, const Card& card, const QString& chatId, OnSettled onSettled,
                       QWidget* parent)
    : QWidget(parent), m_card(card), m_chatId(chatId), m_onSettled(std::move(onSettled)) {
    // The request still lands when the card is gone, and its failure shows wherever the user is.
    auto* own = new CardDecisions(this);
    own->useWrites(app.writes());
    start(*own);
}

void ActionCard::start(CardDecisions& decisions) {
    m_decisions = &decisions;
    // One card wherever it stands (the dock, its answer's row): the keys of one that goes find the other.
    KeysLanding::markThing(this, QStringLiteral("card:") + m_chatId + QLatin1Char('/') + m_card.id);
    for (const auto& field : m_card.fields)
        if (!m_values.contains(field.key))
            m_values.insert(field.key, field.value);
    m_state = m_card.state;
    m_receipt = m_card.receipt;
    m_undo = m_card.undoId;
    m_busy = decisions.busy(m_card.id);
    m_tell = decisions.settling() == m_card.id;
    connect(&decisions, &CardDecisions::settled, this,
            [this](const QString& cardId, const QString& state, const QString& receipt, const QString& undo) {
                if (cardId == m_card.id)
                    settle(state, receipt, undo);
            });
    connect(&decisions, &CardDecisions::busyChanged, this, [this](const QString& cardId) {
        if (cardId == m_card.id && m_decisions)
            setBusy(m_decisions->busy(cardId));
    });
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    rebuild();
}

// Closing the window can make a field editor commit while the base class deletes it, after the values
// are gone.
ActionCard::~ActionCard() {
    for (CardFieldInput* input : findChildren<CardFieldInput*>())
        disconnect(input, nullptr, this, nullptr);
}

QString ActionCard::verbIcon(const QString& verb) {
    static const QHash<QString, QString> icons{
        {QStringLiteral("create_task"), QStringLiteral("list-checks")},
        {QStringLiteral("complete_task"), QStringLiteral("check")},
        {QStringLiteral("create_contact"), QStringLiteral("user-plus")},
        {QStringLiteral("create_event"), QStringLiteral("calendar-days")},
        {QStringLiteral("move_event"), QStringLiteral("calendar-clock")},
        {QStringLiteral("create_memory"), QStringLiteral("brain")},
        {QStringLiteral("create_routine"), QStringLiteral("repeat")},
        {QStringLiteral("change_routine"), QStringLiteral("repeat")},
        {QStringLiteral("pause_routine"), QStringLiteral("pause")},
        {QStringLiteral("resume_routine"), QStringLiteral("play")},
        {QStringLiteral("delete_routine"), QStringLiteral("trash-2")},
    };
    return icons.value(verb, QStringLiteral("check"));
}

QString ActionCard::fieldSummary(const Card::Field& field, const QString& value, const QString& lang) {
    if (value.isEmpty() || field.edit == QLatin1String("textarea"))
        return {};
    if (field.edit == QLatin1String("select")) {
        for (const auto& choice : field.choices)
            if (choice.v == value)
                return choice.t;
        return {};
    }
    if (field.edit == QLatin1String("date"))
        return shortDayLabel(value, dayKey(QDateTime::currentDateTime(), QTimeZone::systemTimeZone()));
    if (field.edit == QLatin1String("days"))
        return weekdaysText(value, lang);
    if (field.key == QLatin1String("duration_min")) {
        // Decimal digits with an optional sign, nothing else; less than a minute is no duration.
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]{1,9}$"));
        if (!integer.match(value).hasMatch())
            return {};
        const qint64 minutes = value.toLongLong();
        return minutes < 1 ? QString() : durationText(minutes);
    }
    return field.suffix.isEmpty() ? value : value + QLatin1Char(' ') + field.suffix;
}

std::optional<Card::Field> ActionCard::targetField(const Card& card) {
    for (const auto& field : card.fields) {
        const bool names = field.key == QLatin1String("task_id") || field.key == QLatin1String("event_id") ||
                           field.key == QLatin1String("routine_id");
        if (names && field.choices.size() >= 2)
            return field;
    }
    return std::nullopt;
}

QString ActionCard::settledText(const QString& state, const QString& receipt) {
    if (state == QLatin1String("off"))
        return QStringLiteral("Cancelled");
    if (!receipt.isEmpty())
        return receipt;
    if (state == QLatin1String("failed"))
        return QStringLiteral("That didn't work");
    return QStringLiteral("Done");
}

QString ActionCard::summary() const {
    // The target shows in its chooser, not in the line.
    const std::optional<Card::Field> target = targetField(m_card);
    QStringList parts;
    for (const auto& field : m_card.fields) {
        if (target && field == *target)
            continue;
        const QString part = fieldSummary(field, Card::shownValue(m_values.value(field.key)), m_card.lang);
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

void ActionCard::setValue(const QString& key, const QString& value) {
    m_values.insert(key, value);
    describe();
}

void ActionCard::describe() {
    // Return on the card confirms: a reader hears with the card what confirming would do.
    setAccessibleDescription(m_state == QLatin1String("open") ? summary() : QString());
}

void ActionCard::setBusy(const QString& busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    showBusy();
}

void ActionCard::chainStops() {
    // Made anew after the rest of the window, the body's controls would come last in its Tab chain, after
    // the sidebar: they follow the card in the order drawn, wherever the card stands (a chat, an entry).
    QWidget* before = this;
    for (QWidget* stop : drawnTabStops(m_body)) {
        QWidget::setTabOrder(before, stop);
        before = stop;
    }
}

void ActionCard::showBusy() {
    if (m_confirm) {
        m_confirm->setLoading(m_busy == QLatin1String("confirm"));
        m_confirm->setEnabled(m_busy.isEmpty());
    }
    if (m_cancel)
        m_cancel->setEnabled(m_busy.isEmpty());
    if (m_undoButton)
        m_undoButton->setLoading(m_busy == QLatin1String("undo"));
}

void ActionCard::settle(const QString& state, const QString& receipt, const QString& undo) {
    m_state = state;
    m_receipt = receipt;
    m_undo = undo;
    m_busy = m_decisions ? m_decisions->busy(m_card.id) : QString();
    m_tell = isVisible();
    rebuild();
    if (m_onSettled)
        m_onSettled(state, receipt, undo);
}

void ActionCard::act(const QString& action) {
    // One decision at a time: a second press, or the other button, waits for the first reply.
    if (!m_busy.isEmpty() || m_state != QLatin1String("open") || !m_decisions)
        return;
    m_decisions->decide(m_card.id, m_chatId, action, m_values);
}

void ActionCard::undo() {
    if (!m_busy.isEmpty() || m_undo.isEmpty() || !m_decisions)
        return;
    m_decisions->undo(m_card.id, m_chatId, m_undo);
}

void ActionCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        // A focused button takes Return itself (the application's button keys press it): Cancel cancels
        // and Review opens the review. Elsewhere in an open card (a one-line field) Return confirms; a
        // text box keeps its line breaks.
        if (m_state == QLatin1String("open") && !qobject_cast<QAbstractButton*>(focus) &&
            !qobject_cast<QTextEdit*>(focus)) {
            act(QStringLiteral("confirm"));
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ActionCard::riseOnce(bool open) {
    // The open card and the settled row each rise into place the first time they show; a pick or an
    // edit that draws the card again leaves it where it stands.
    bool& risen = open ? m_openRisen : m_settledRisen;
    if (!risen)
        Rise::apply(m_body);
    risen = true;
}

void ActionCard::rebuild() {
    // A stop of its own: open, a reader hears what the card is for, as a form of the fields it holds;
    // settled, the outcome it draws.
    const bool open = m_state == QLatin1String("open");
    const QString outcome = open ? QString() : settledText(m_state, m_receipt);
    setAccessibleName(open ? m_card.title : outcome);
    setAccessibleRole(this, open ? QAccessible::Form : QAccessible::StaticText);
    describe();
    if (m_body)
        m_body->deleteLater();
    m_confirm = nullptr;
    m_cancel = nullptr;
    m_undoButton = nullptr;
    if (!open) {
        QWidget* trailing = nullptr;
        if (m_state == QLatin1String("done") && !m_undo.isEmpty()) {
            m_undoButton = new MButton(QStringLiteral("Undo"), &Lucide::named(u"undo-2"),
                                       ButtonVariant::ghost, ControlSize::sm);
            connect(m_undoButton, &QAbstractButton::clicked, this, [this] { undo(); });
            trailing = m_undoButton;
        }
        const auto tone = m_state == QLatin1String("done") ? Settled::Tone::done : Settled::Tone::off;
        m_body = new Settled(tone, Lucide::named(verbIcon(m_card.verb)), outcome, trailing, this);
        // Spoken as it shows, as a toast is, when it settled now; an old outcome is a plain line.
        m_body->setAccessibleName(outcome);
        if (m_tell)
            tellOnce(m_body);
        else
            setAccessibleRole(m_body, QAccessible::StaticText);
        riseOnce(false);
        m_column->addWidget(m_body);
        chainStops();
        showBusy();
        return;
    }
    auto* face = new CardFace(this);
    m_body = face;
    riseOnce(true);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::md);
    header->addWidget(new VerbBadge(verbIcon(m_card.verb), face), 0, Qt::AlignTop);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(Spacing::xxs);
    auto* title = new TokenLabel(m_card.title, systemFont(13, QFont::DemiBold), Palette::text, face);
    title->setWordWrap(true);
    titleBlock->addWidget(title);
    auto* line = new TokenLabel(summary(), systemFont(13), Palette::textMuted, face);
    line->setWordWrap(true);
    line->setVisible(!m_review && !line->text().isEmpty());
    titleBlock->addWidget(line);
    header->addLayout(titleBlock, 1);
    column->addLayout(header);

    // The numbered chooser of the existing item the action applies to.
    const std::optional<Card::Field> target = targetField(m_card);
    auto* chooser = new QWidget(face);
    if (target) {
        auto* rows = new QVBoxLayout(chooser);
        rows->setContentsMargins(0, Spacing::md, 0, 0);
        rows->setSpacing(Spacing::xxs);
        for (int i = 0; i < target->choices.size(); ++i) {
            const QString key = target->key;
            const QString value = target->choices[i].v;
            auto* choice = new TargetRow(i, target->choices[i].t, chooser);
            choice->setChecked(m_values.value(key) == value);
            // Made anew, so the chooser and the target's editor under Review both show the pick.
            connect(choice, &QAbstractButton::clicked, this, [this, key, value] {
                setValue(key, value);
                rebuild();
            });
            rows->addWidget(choice);
        }
    }
    chooser->setVisible(target.has_value() && !m_review);
    column->addWidget(chooser);

    auto* grid = new QWidget(face);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, Spacing::lg, 0, 0);
    gridLayout->setHorizontalSpacing(Spacing::md);
    gridLayout->setVerticalSpacing(Spacing::sm);
    int row = 0;
    for (const auto& field : m_card.fields) {
        auto* label = new TokenLabel(field.label, systemFont(13), Palette::textMuted, grid);
        label->setFixedWidth(88);
        gridLayout->addWidget(label, row, 0);
        const QString key = field.key;
        auto* editor = new CardFieldInput(field, m_card.lang, m_values.value(key), grid);
        connect(editor, &CardFieldInput::valueChanged, this,
                [this, key](const QString& value) { setValue(key, value); });
        gridLayout->addWidget(editor, row++, 1);
    }
    grid->setVisible(m_review);
    column->addWidget(grid);

    if (!m_card.warnings.isEmpty()) {
        column->addSpacing(Spacing::md);
        auto* warnings =
            new TokenLabel(m_card.warnings.join(QLatin1Char(' ')), systemFont(11), Palette::textMuted, face);
        warnings->setWordWrap(true);
        column->addWidget(warnings);
    }
    column->addSpacing(Spacing::lg);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::sm);
    if (!m_card.fields.isEmpty()) {
        auto* review = new MButton(m_review ? QStringLiteral("Done") : QStringLiteral("Review"), nullptr,
                                   ButtonVariant::ghost, ControlSize::sm);
        connect(review, &QAbstractButton::clicked, this, [this, face, grid, review, line, chooser, target] {
            const int from = face->height();
            m_review = !m_review;
            // The card eases to its new height while the fields fade in or out.
            if (m_review) {
                grid->setVisible(true);
                fadeIn(grid);
            } else {
                fadeOut(grid);
            }
            chooser->setVisible(target.has_value() && !m_review);
            review->setText(m_review ? QStringLiteral("Done") : QStringLiteral("Review"));
            line->setText(summary());
            line->setVisible(!m_review && !line->text().isEmpty());
            easeHeight(face, from);
        });
        header->addWidget(review, 0, Qt::AlignTop);
    }
    buttons->addStretch(1);
    m_cancel = new MButton(m_card.cancel, nullptr, ButtonVariant::ghost, ControlSize::sm);
    m_confirm = new MButton(m_card.confirm, nullptr, ButtonVariant::primary, ControlSize::sm);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { act(QStringLiteral("cancel")); });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { act(QStringLiteral("confirm")); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    m_column->addWidget(face);
    chainStops();
    showBusy();
}

} // namespace nolvar

#include "moc_ActionCard.cpp"
