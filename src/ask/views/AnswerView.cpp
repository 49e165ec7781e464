#include "ask/views/AnswerView.h"
#include "design/OwnedMenu.h"

#include "design/MenuItem.h"

#include "ask/model/Conversation.h"
#include "ask/views/ActionCard.h"
#include "ask/views/LaterTurnsAsk.h"
#include "ask/views/ShareAsk.h"
#include "ask/views/SourcePill.h"
#include "client/Track.h"
#include "design/AccessibleRole.h"
#include "design/Ease.h"
#include "design/FlowLayout.h"
#include "design/FocusRing.h"
#include "design/Fonts.h"
#include "design/HoverFade.h"
#include "design/IconButton.h"
#include "design/KeysLanding.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MarkdownView.h"
#include "design/MenuAnchor.h"
#include "design/MenuItem.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoroTask>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace nolvar {

AnswerView::AnswerView(AppModel& app, Conversation& conversation, const Message& message, bool last,
                       bool docked, std::function<void(const QString&)> onOpenEntry, QWidget* parent,
                       MarkdownView* streamed)
    : QWidget(parent), m_app(app), m_conversation(&conversation), m_message(message), m_last(last),
      m_docked(docked), m_onOpenEntry(std::move(onOpenEntry)), m_text(streamed) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_catchUp.setSingleShot(true);
    m_catchUp.setInterval(16);
    connect(&m_catchUp, &QTimer::timeout, this, [this] {
        if (m_text)
            showText();
    });
    rebuild();
}

void AnswerView::showText() {
    // The view that streamed the answer may be some way behind its end: it catches up a frame's worth at
    // a time rather than laying out the rest at once. A new view shows its text at once.
    const QString& text = m_message.text;
    const QString shown = m_text->text();
    const qsizetype stop = MarkdownView::nextStop(text, shown.size());
    if (!shown.isEmpty() && stop < text.size() && text.startsWith(shown)) {
        m_text->setText(text.left(stop));
        m_catchUp.start();
        return;
    }
    m_catchUp.stop();
    m_text->setText(text);
}

QString AnswerView::thoughtText(std::optional<double> seconds) {
    if (!seconds || !(*seconds > 0))
        return {};
    if (*seconds < 10)
        return QString::asprintf("%.1f s", *seconds);
    return QString::number(qint64(std::round(*seconds))) + QStringLiteral(" s");
}

QString AnswerView::backText(const std::optional<QDateTime>& resetsAt, const QDateTime& now) {
    if (!resetsAt || *resetsAt <= now)
        return QStringLiteral("Back soon");
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QDateTime local = resetsAt->toLocalTime();
    if (now.secsTo(*resetsAt) < 72000)
        return QStringLiteral("Back at ") + british.toString(local, QStringLiteral("HH:mm"));
    return QStringLiteral("Back ") + british.toString(local, QStringLiteral("dddd"));
}

void AnswerView::setMessage(const Message& message, bool last, bool docked) {
    if (message == m_message && last == m_last && docked == m_docked)
        return;
    m_message = message;
    m_last = last;
    m_docked = docked;
    rebuild();
}

void AnswerView::setBusy(bool busy) {
    for (IconButton* button : std::as_const(m_waitWhileBusy))
        button->setEnabled(!busy);
    if (m_tryAgain)
        m_tryAgain->setEnabled(!busy);
}

IconButton* AnswerView::button(const QString& label) const {
    for (IconButton* button : m_buttons)
        if (button->label() == label)
            return button;
    return nullptr;
}

void AnswerView::rebuild() {
    // The focus stays on the button that was pressed: it goes from the old one straight to the new one, so a
    // reader hears nothing between. The old body goes only then: hidden with the focus inside, it would hand
    // it down the window's chain, and the thread would scroll to wherever it landed.
    // Pressed from the keyboard, it keeps its ring. Keys on another control (a card's) land on it, or on its
    // neighbour, in the new body once it shows.
    struct DropOld {
        QPointer<QWidget> body;
        ~DropOld() {
            if (!body)
                return;
            // The press that asked for this may still be running inside the old body.
            body->hide();
            body->deleteLater();
        }
    } dropOld;
    struct FocusBack {
        AnswerView* view;
        const DropOld& old;
        KeySpot spot;
        bool byKeyboard = false;
        ~FocusBack() {
            if (!spot.widget)
                return;
            spot.leaving = old.body;
            if (QWidget* again = spot.rebuilt())
                again->setFocus(byKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
            else if (old.body && old.body->isAncestorOf(QApplication::focusWidget()))
                // Not made again under its name: the keys wait here for where they land.
                view->setFocus(Qt::OtherFocusReason);
        }
    } focusBack{this, dropOld, {}};
    if (QWidget* focus = QApplication::focusWidget(); m_body && focus && m_body->isAncestorOf(focus)) {
        if (auto* pressed = qobject_cast<IconButton*>(focus)) {
            focusBack.spot = KeySpot::of(pressed);
            focusBack.byKeyboard = FocusRing::showsKeyboardFocus(pressed);
        } else if (m_text && (focus == m_text || m_text->isAncestorOf(focus))) {
            // The text view moves to the new body: the keys wait here, as its ring cannot follow the move.
            setFocus(Qt::OtherFocusReason);
        }
    }
    // The text view outlives the body: a long answer's blocks are not made again for a rating or a keep.
    MarkdownView* kept = std::exchange(m_text, nullptr);
    delete std::exchange(m_fade, nullptr);
    dropOld.body = m_body;
    m_body = new QWidget(this);
    if (kept)
        kept->setParent(m_body);
    m_column->addWidget(m_body);
    m_card = nullptr;
    m_shareAsk = nullptr;
    m_buttons.clear();
    m_waitWhileBusy.clear();
    m_tryAgain = nullptr;
    m_pills.clear();
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, Spacing::xxl);
    column->setSpacing(0);

    const Token& textColor = m_message.error ? Palette::danger : Palette::text;
    if (kept && (m_message.card || kept->color() != textColor)) {
        delete kept;
        kept = nullptr;
    }
    if (m_message.card) {
        if (m_docked) {
            column->setContentsMargins(0, 0, 0, 0);
            return;
        }
        if (!m_conversation)
            return;
        m_card = new ActionCard(m_conversation->cardDecisions(), *m_message.card,
                                m_conversation->id().value_or(QString()), m_body);
        m_card->setMaximumWidth(576);
        column->addWidget(m_card);
        return;
    }

    m_text = kept ? kept : new MarkdownView(QString(), TextStep::base, textColor, m_body);
    showText();
    column->addWidget(m_text);
    // An answer that failed just now shows its error as its text: a reader hears it as it shows, as a
    // toast; an old chat's failed answer is read in its place.
    if (m_message.error && m_conversation && m_conversation->arriving() == m_message.index) {
        m_body->setAccessibleName(m_message.text);
        tellOnce(m_body, QAccessible::Grouping);
    }
    // A question that got no answer is asked again from where it failed.
    if (m_message.error && m_last && m_conversation) {
        m_tryAgain = new MButton(QStringLiteral("Try again"), &Lucide::named(u"rotate-ccw"),
                                 ButtonVariant::ghost, ControlSize::sm, m_body);
        m_tryAgain->setEnabled(!m_conversation->busy());
        connect(m_tryAgain, &MButton::clicked, this, [this] { askAgain(); });
        column->addSpacing(Spacing::sm);
        column->addWidget(m_tryAgain, 0, Qt::AlignLeft);
    }

    if (!m_message.sources.isEmpty()) {
        auto* pills = new QWidget(m_body);
        auto* flow = new FlowLayout(Spacing::xsPlus);
        pills->setLayout(flow);
        for (const auto& source : m_message.sources) {
            auto* pill = new SourcePill(source, pills);
            const QString id = source.id;
            connect(pill, &QAbstractButton::clicked, this, [this, id] {
                if (m_onOpenEntry && !id.isEmpty())
                    m_onOpenEntry(id);
            });
            flow->addWidget(pill);
            m_pills << pill;
        }
        column->addSpacing(Spacing::md);
        column->addWidget(pills);
    }

    const bool signedIn = m_app.me().has_value();
    if (signedIn && m_app.me()->account.showModel && !m_message.modelLabel.isEmpty() && !m_message.error) {
        column->addSpacing(Spacing::sm);
        column->addWidget(new TokenLabel(m_message.modelLabel, systemFont(11), Palette::textMuted, m_body));
    }

    if (!m_message.error) {
        column->addSpacing(Spacing::sm);
        auto* actions = new QWidget(m_body);
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::xxs);
        // The newest answer always shows its actions; older ones while the pointer is over them.
        m_fade = new HoverFade(this, actions);
        m_fade->setAlways(m_last);
        const bool busy = m_conversation && m_conversation->busy();
        const auto add = [&](const char16_t* icon, const QString& label, bool active, bool disabled) {
            auto* button = new IconButton(Lucide::named(icon), label, ControlSize::sm, active);
            button->setEnabled(!disabled);
            row->addWidget(button);
            m_buttons << button;
            return button;
        };
        connect(add(u"copy", QStringLiteral("Copy"), false, false), &QAbstractButton::clicked, this,
                [this] { copy(); });
        IconButton* again = add(u"rotate-ccw", QStringLiteral("Ask again"), false, busy);
        m_waitWhileBusy << again;
        connect(again, &QAbstractButton::clicked, this, [this] { askAgain(); });
        if (!m_message.level.isEmpty() && !m_message.up.isEmpty()) {
            IconButton* harder = add(u"chevrons-up", QStringLiteral("Think harder"), false, busy);
            m_waitWhileBusy << harder;
            connect(harder, &QAbstractButton::clicked, this, [this, harder] {
                QMenu* levels = OwnedMenu::make(this);
                levels->setObjectName(QStringLiteral("thinkHarder"));
                for (const auto& level : m_message.up) {
                    // Two lines each: the level, then its cost or when it returns.
                    if (level.times) {
                        QAction* action =
                            levels->addAction(menuText(level.label) + QStringLiteral("\nAbout ") +
                                              QString::number(*level.times) + QStringLiteral("× usage"));
                        if (level.level == QLatin1String("deep"))
                            action->setIcon(menuIcon(Lucide::named(u"triangle-alert"), 16));
                        const QString name = level.level;
                        connect(action, &QAction::triggered, this, [this, name] { thinkHarder(name); });
                    } else {
                        levels
                            ->addAction(menuText(level.label) + QLatin1Char('\n') +
                                        backText(level.resetsAt, QDateTime::currentDateTimeUtc()))
                            ->setEnabled(false);
                    }
                }
                // In a loop of its own: a level that asks first (quick ask's question box) takes the keys
                // only once the menu is gone.
                MenuAnchor::anchor(harder, levels);
                OwnedMenu::exec(levels, harder->mapToGlobal(QPoint(0, harder->height())));
            });
        }
        IconButton* keepButton =
            add(m_message.kept ? u"bookmark-check" : u"bookmark",
                m_message.kept ? QStringLiteral("Kept in the Brain") : QStringLiteral("Keep in the Brain"),
                m_message.kept, m_message.kept || m_keeping);
        connect(keepButton, &QAbstractButton::clicked, this, [this] { keep(); });
        IconButton* good = add(u"thumbs-up", QStringLiteral("Good answer"), m_message.rating == 1, false);
        good->setToggle(m_message.rating == 1);
        connect(good, &QAbstractButton::clicked, this, [this] { rate(1); });
        IconButton* notRight =
            add(u"thumbs-down", QStringLiteral("Not right"), m_message.rating == -1, false);
        notRight->setToggle(m_message.rating == -1);
        connect(notRight, &QAbstractButton::clicked, this, [this] { rate(-1); });
        const QString thought = thoughtText(m_message.thought);
        if (!thought.isEmpty()) {
            row->addSpacing(Spacing::sm);
            row->addWidget(new TokenLabel(thought, systemFont(11), Palette::textFaint, m_body));
        }
        row->addStretch(1);
        column->addWidget(actions);
    }

    if (m_asking && m_message.rating != 0 && signedIn && !m_app.me()->account.improve) {
        auto* ask = new ShareAsk(m_body);
        m_shareAsk = ask;
        connect(ask->notNowButton(), &QAbstractButton::clicked, this, [this] { closeShareAsk(); });
        connect(ask->alwaysButton(), &QAbstractButton::clicked, this, [this] { share(true); });
        connect(ask->shareButton(), &QAbstractButton::clicked, this, [this] { share(false); });
        column->addSpacing(Spacing::sm);
        column->addWidget(m_shareAsk);
    }
}

void AnswerView::closeShareAsk() {
    if (!m_shareAsk || !m_shareAsk->isVisible()) {
        setAsking(false);
        return;
    }
    // The request fades out, then leaves its place; a rebuild meanwhile drops it at once.
    m_asking = false;
    auto* effect = new QGraphicsOpacityEffect;
    m_shareAsk->setGraphicsEffect(effect);
    auto* fade = new QVariantAnimation(m_shareAsk);
    setEase(*fade, quickEase());
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, this, [this, leaving = QPointer<QWidget>(m_shareAsk)] {
        if (leaving && leaving == m_shareAsk)
            rebuild();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void AnswerView::setAsking(bool asking) {
    if (asking == m_asking)
        return;
    m_asking = asking;
    rebuild();
}

void AnswerView::rate(qint64 rating) {
    if (!m_conversation)
        return;
    // The conversation's change rebuilds the row through setMessage, once, with the request's flag set
    // already: built twice, its buttons would take the keys twice and a reader hear the first, gone.
    m_asking = m_conversation->asksToShare(m_message.index, rating);
    const qint64 before = m_message.rating;
    m_conversation->rate(m_message.index, rating);
    if (m_message.rating == before)
        rebuild();
}

void AnswerView::copy() {
    QGuiApplication::clipboard()->setText(m_message.text);
    m_app.toasts().present(QStringLiteral("Copied"));
}

void AnswerView::keep() {
    // A second press while the first keep is on its way would store the answer twice.
    if (m_keeping || m_message.kept || !m_conversation)
        return;
    m_keeping = true;
    if (IconButton* button = this->button(QStringLiteral("Keep in the Brain")))
        button->setEnabled(false);
    // The conversation tells how the keep went, wherever the user is by then.
    auto run = [](QPointer<AnswerView> self, QPointer<Conversation> conversation,
                  qint64 index) -> QCoro::Task<> {
        auto kept = conversation->keep(index);
        co_await std::move(kept);
        if (!self)
            co_return;
        self->m_keeping = false;
        self->rebuild();
    };
    run(QPointer<AnswerView>(this), m_conversation, m_message.index);
}

void AnswerView::share(bool always) {
    auto run = [](QPointer<AnswerView> self, QPointer<Conversation> conversation, QPointer<AppModel> app,
                  qint64 index, bool always, JSON consent) -> QCoro::Task<> {
        if (always) {
            const std::optional<Failure> refused = co_await app->updateMe(consent);
            if (refused) {
                if (app)
                    app->toasts().showError(
                        *refused, QStringLiteral("“Improve Nolvar for everyone” wasn't turned on."));
                if (self)
                    self->closeShareAsk();
                co_return;
            }
        }
        if (!conversation)
            co_return;
        auto shared = conversation->shareRating(index);
        co_await std::move(shared);
        if (self)
            self->closeShareAsk();
    };
    run(QPointer<AnswerView>(this), m_conversation, QPointer<AppModel>(&m_app), m_message.index, always,
        JSON::object({{QStringLiteral("improve"), JSON(true)}}));
}

void AnswerView::thinkHarder(const QString& level) {
    again(level, QStringLiteral("Think harder"), [from = m_message.level, level] {
        Track::event(QStringLiteral("think_harder"),
                     JSONObject{{QStringLiteral("from"), JSON(from)}, {QStringLiteral("to"), JSON(level)}});
    });
}

void AnswerView::askAgain() {
    again(m_message.level, QStringLiteral("Ask again"), {});
}

void AnswerView::again(const QString& level, const QString& action, std::function<void()> track) {
    if (!m_conversation)
        return;
    // Every later question and answer goes with it: asked first when there are any.
    const qint64 index = m_message.index;
    askBeforeDroppingLater(this, m_conversation->laterQuestions(index), action + QLatin1Char('?'), action,
                           [conversation = m_conversation, index, level, track = std::move(track)] {
                               if (!conversation)
                                   return;
                               if (track)
                                   track();
                               conversation->regenerate(index, level);
                           });
}

void AnswerView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_message.card)
        return;
    QMenu* menu = OwnedMenu::make(this);
    menu->addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    menu->addAction(QStringLiteral("Ask again"), this, [this] { askAgain(); });
    for (const auto& level : m_message.up)
        if (level.times) {
            const QString name = level.level;
            menu->addAction(level.label, this, [this, name] { thinkHarder(name); });
        }
    OwnedMenu::exec(menu, event->globalPos());
}

} // namespace nolvar

#include "moc_AnswerView.cpp"
