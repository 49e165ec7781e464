/*
 * Lays out the sign-in screen and runs one sign-in at a time. A click or Return goes through
 * startSignIn to run, which awaits the app's signIn in a coroutine and puts the outcome on the
 * widgets through setError and setBusy. m_busy blocks a second start and, together with the web
 * sheet's waiting state, decides whether the browser line shows. Cancel and Escape only cancel the
 * sheet; the screen stays busy until signIn returns.
 */
#include "shell/SignInScreen.h"

#include "design/BrandMark.h"
#include "design/BrandText.h"
#include "design/Fonts.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/NoticeLine.h"
#include "session/AppModel.h"
#include "shell/LinkButton.h"
#include "shell/ServicePages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// A row holding `child` centred, at most `width` points wide and as wide as that when there is room.
QHBoxLayout* capped(QWidget* child, int width) {
    child->setMaximumWidth(width);
    child->setSizePolicy(QSizePolicy::Expanding, child->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The child takes the room first, up to its maximum, and the side stretches split the rest: a
    // 360 cap in a 500 wide row leaves 70 on each side.
    row->addStretch(0);
    row->addWidget(child, 1);
    row->addStretch(0);
    return row;
}

} // namespace

SignInScreen::SignInScreen(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app),
      m_button(new MButton(QStringLiteral("Sign in"), nullptr, ButtonVariant::primary, ControlSize::lg)),
      m_cancel(new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md)),
      m_errorGap(new QWidget), m_errorLine(new NoticeLine(systemFont(13), Palette::danger)),
      m_waitGap(new QWidget), m_cancelGap(new QWidget),
      m_waitLine(new NoticeLine(systemFont(13), Palette::textMuted)) {
    // Both lines are spoken as they show, as a toast is.
    m_waitLine->tell(
        QStringLiteral("Continue in your browser. Nolvar carries on here once you're signed in."));

    auto* title = new BrandLabel(QStringLiteral("Your creative assistant"), BrandText{TextStep::xxxl, true});
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* subtitle = new BrandLabel(
        QStringLiteral("Sign in with your Nolvar account. New here? You can make one on the way."),
        BrandText{TextStep::base, false});
    subtitle->setColor(Palette::textMuted);
    subtitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_button->setFull(true);
    m_errorLine->setWordWrap(true);
    m_errorLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The gaps are widgets, not layout spacing, so each can hide with what it sets apart and leave
    // no empty band.
    m_errorGap->setFixedHeight(16);
    m_errorGap->hide();
    m_errorLine->hide();
    m_waitLine->setWordWrap(true);
    m_waitLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_waitLine->hide();
    m_waitGap->setFixedHeight(12);
    m_waitGap->hide();
    m_cancelGap->setFixedHeight(Spacing::sm);
    m_cancelGap->hide();
    m_cancel->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::xl, 0, Spacing::xl, Spacing::xl);
    column->setSpacing(0);
    // Shares the spare height with the stretch after the error line, which keeps the block midway
    // above the footer.
    column->addStretch(1);
    column->addWidget(new Mark(56), 0, Qt::AlignHCenter);
    column->addSpacing(Spacing::xxl);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(Spacing::md);
    column->addLayout(capped(subtitle, 360));
    column->addSpacing(Spacing::xxl);
    column->addLayout(capped(m_button, 320));
    column->addWidget(m_waitGap);
    column->addLayout(capped(m_waitLine, 360));
    column->addWidget(m_cancelGap);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    column->addWidget(m_errorGap);
    column->addLayout(capped(m_errorLine, 360));
    column->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(Spacing::lg);
    footer->addStretch();
    for (const auto& [label, path] : {std::pair{QStringLiteral("Privacy"), QStringLiteral("/privacy")},
                                      std::pair{QStringLiteral("Terms"), QStringLiteral("/terms")}}) {
        auto* link = new LinkButton(label, systemFont(11), Palette::textMuted);
        // The handler keeps its own copy of the path, since the list looped over is gone by the
        // time of a click.
        connect(link, &QAbstractButton::clicked, this, [this, page = path] { openServicePage(m_app, page); });
        footer->addWidget(link);
    }
    footer->addStretch();
    column->addLayout(footer);

    connect(m_button, &QAbstractButton::clicked, this, &SignInScreen::startSignIn);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_app.sheet().cancel(); });
    connect(&m_app.sheet(), &WebSheet::waitingChanged, this, &SignInScreen::showWaiting);
}

QString SignInScreen::waitingText() const {
    // The text is set once in the constructor, so visibility tells whether a wait is on.
    // isVisibleTo gives the answer even while the screen itself is not shown.
    return m_waitLine->isVisibleTo(this) ? m_waitLine->text() : QString();
}

void SignInScreen::showWaiting() {
    // The sheet belongs to the app, so its wait counts only during a sign-in started here.
    const bool waiting = m_busy && m_app.sheet().waiting();
    m_waitGap->setVisible(waiting);
    m_waitLine->setVisible(waiting);
}

void SignInScreen::startSignIn() {
    // Without this, two runs would share m_busy and the first to finish would clear it for both.
    if (m_busy)
        return;
    run();
}

void SignInScreen::run() {
    setBusy(true);
    setError(std::nullopt);
    // The screen and the app come in as parameters, which live in the coroutine's frame; captures
    // would die with the temporary lambda at the end of this statement.
    [](QPointer<SignInScreen> self, AppModel* app) -> QCoro::Task<> {
        const std::optional<Door::Error> failure = co_await app->signIn();
        // The screen may have been destroyed during the wait; the QPointer is then null and no
        // member may be touched.
        if (!self)
            co_return;
        // No failure means success, and a cancelled sign-in stays silent: the error cleared at the
        // start remains cleared.
        if (failure && !failure->isCancelled())
            self->setError(failure->description());
        self->setBusy(false);
    }(QPointer<SignInScreen>(this), &m_app);
}

void SignInScreen::setBusy(bool busy) {
    m_busy = busy;
    // Sign in keeps its claim on the keys while busy (a second Return does nothing); Cancel, right under,
    // is a Tab away.
    if (busy) {
        m_cancelGap->setVisible(true);
        m_cancel->setVisible(true);
    }
    m_button->setLoading(busy);
    // Sign in is the screen's default action: when the wait ends (Cancel, a failure) the keys go back to it.
    QWidget* focus = QApplication::focusWidget();
    // Keys that sit elsewhere, such as on a footer link, are left there.
    if (!busy && (!focus || focus == m_cancel))
        m_button->setFocus(Qt::TabFocusReason);
    if (!busy) {
        // Cancel hides only after the focus check: hiding a focused widget makes Qt move the focus
        // on, and the check would no longer find it on Cancel.
        m_cancel->setVisible(false);
        m_cancelGap->setVisible(false);
    }
    // The wait line depends on m_busy as well as on the sheet, so it is worked out again here.
    showWaiting();
}

void SignInScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen opens on its default action, after a sign-out as at the start.
    if (!m_busy)
        m_button->setFocus(Qt::TabFocusReason);
}

void SignInScreen::setError(std::optional<QString> error) {
    m_error = std::move(error);
    m_errorLine->tell(m_error.value_or(QString()));
    // Visibility follows whether there is an error, not its text; nullopt hides both the line and
    // its gap.
    m_errorLine->setVisible(m_error.has_value());
    m_errorGap->setVisible(m_error.has_value());
}

void SignInScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key is used up even while busy, when startSignIn returns at once.
        startSignIn();
        return;
    }
    // While the busy Sign in keeps the keys, Escape is the wait's Cancel.
    if (event->key() == Qt::Key_Escape && m_busy && m_app.sheet().waiting()) {
        m_app.sheet().cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SignInScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas.on(this));
}

} // namespace nolvar

#include "moc_SignInScreen.cpp"
