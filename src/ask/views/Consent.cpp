/*
 * Asks for a cookie choice, with a link to the policy and two chips to refuse or accept. A press
 * goes through answer, which marks the widget busy, sends the choice through the app model in a
 * coroutine and unlocks the chips only if that fails. The busy text is the shared state: empty
 * means idle, otherwise it holds the answer being sent.
 */
#include "ask/views/Consent.h"

#include "client/AppInfo.h"
#include "design/BrandText.h"
#include "design/ChipButton.h"
#include "design/FlowLayout.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressStyle.h"
#include "design/Rise.h"
#include "session/AppModel.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The "Cookie policy" link: brand-coloured text without chrome, dimmed while pressed.
class PolicyLink : public QAbstractButton {
public:
    explicit PolicyLink(QWidget* parent) : QAbstractButton(parent), m_press(this) {
        setText(tr("Cookie policy"));
        setAccessibleName(text());
        QFont face = font();
        face.setPixelSize(15);
        face.setWeight(QFont::Normal);
        setFont(face);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the link, but a click doesn't pull the focus to it.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        // With a fixed size policy this is the size the layout gives, so it is measured in the
        // font set above, plus a small margin.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_press.opacity());
        painter.setPen(Palette::brandText.on(this));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    PressStyle m_press;
};

} // namespace

// Keeps the origin's scheme and host but replaces its path and drops its query, so the address
// ends in /privacy#cookies.
QUrl Consent::cookiePolicyURL() {
    QUrl url(defaultOrigin());
    url.setPath(QStringLiteral("/privacy"));
    url.setQuery(QString());
    url.setFragment(QStringLiteral("cookies"));
    return url;
}

Consent::Consent(AppModel* app, QWidget* parent) : QWidget(parent), m_app(app) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lgPlus);

    auto* words = new QWidget(this);
    auto* wordsColumn = new QVBoxLayout(words);
    wordsColumn->setContentsMargins(0, 0, 0, 0);
    wordsColumn->setSpacing(Spacing::xs);
    auto* sentence = new BrandLabel(QStringLiteral("Nolvar uses cookies to improve your experience."),
                                    BrandText{TextStep::base, false, QFont::Normal}, words);
    sentence->setColor(Palette::text);
    sentence->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    wordsColumn->addWidget(sentence);
    auto* link = new PolicyLink(words);
    connect(link, &QAbstractButton::clicked, this, [this] {
        if (m_app)
            m_app->openPage(cookiePolicyURL());
    });
    wordsColumn->addWidget(link, 0, Qt::AlignHCenter);
    column->addWidget(words);

    auto* answers = new QWidget(this);
    auto* flow = new FlowLayout(Spacing::sm, std::nullopt, FlowAlignment::center, answers);
    m_refuse = new ChipButton(nullptr, tr("Refuse"), false, answers);
    m_accept = new ChipButton(nullptr, tr("Accept"), false, answers);
    flow->addWidget(m_refuse);
    flow->addWidget(m_accept);
    connect(m_refuse, &QAbstractButton::clicked, this, [this] { answer(QStringLiteral("no")); });
    connect(m_accept, &QAbstractButton::clicked, this, [this] { answer(QStringLiteral("yes")); });
    column->addWidget(answers);

    Rise::apply(this);
}

// Takes the answer being sent, "yes" or "no", or an empty string to enable both chips again.
// Setting the same value twice emits nothing.
void Consent::setBusy(const QString& busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Both wait while the answer is sent (a second press sends nothing); the one pressed keeps the keys.
    for (ChipButton* chip : {m_refuse, m_accept})
        chip->setEnabled(m_busy.isEmpty());
    emit busyChanged();
}

// Ignored while an earlier answer is on its way or when there is no app model, which the coroutine
// uses without a check before its first wait.
void Consent::answer(const QString& value) {
    if (!m_busy.isEmpty() || !m_app)
        return;
    // Set before sending, so the guard above already holds if another press arrives during the
    // request.
    setBusy(value);
    // Everything is passed as a parameter, not captured: parameters live in the coroutine's frame,
    // while captures would die with the lambda when this method returns. The guarded pointers turn
    // null if the widget or the model is deleted during the wait.
    auto send = [](QPointer<Consent> self, QPointer<AppModel> app, QString value) -> QCoro::Task<> {
        const QString from = QStringLiteral("composer");
        const std::optional<Failure> failure = co_await app->setAnalytics(value, from);
        // On success the answer stays as it is until the host hides the banner.
        if (!failure)
            co_return;
        // Checked separately from the widget, so the failure is still shown when the banner has
        // gone but the model remains.
        if (app)
            app->toasts().showError(*failure, QStringLiteral("Your cookie choice wasn't saved."));
        // Back to idle, so the user can choose again after a failure.
        if (self)
            self->setBusy(QString());
    };
    send(QPointer<Consent>(this), m_app, value);
}

} // namespace nolvar

#include "moc_Consent.cpp"
