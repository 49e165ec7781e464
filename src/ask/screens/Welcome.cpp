/*
 * Builds the set-up card: one sentence above a wrapping row of chips for connectors, example
 * prompts and a closing button. Changes to the user's record or to the connector list lead to
 * rebuild, which throws the chips away and makes them again from current data, while a change of
 * busy state only switches chips on or off. The offer is worked out afresh by suggested wherever
 * it is needed, so the sentence, the chips, the closing label and the reported numbers follow the
 * same rule. Presses run as tasks under PressBusy; connecting and finishing go to WelcomeModel,
 * and examples go to the app's ask box or the m_ask callback.
 */
#include "ask/screens/Welcome.h"

#include "ask/model/WelcomeModel.h"
#include "client/Reading.h"
#include "client/Track.h"
#include "design/BrandText.h"
#include "design/ChipButton.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressBusy.h"
#include "design/PressStyle.h"
#include "design/ProductLogo.h"
#include "design/Rise.h"
#include "design/Shapes.h"
#include "design/Spinner.h"
#include "session/AppModel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The card's own chips: a connected connector (not a button), a connector to connect, the closing button.
class WelcomeChip : public QAbstractButton {
public:
    // The kind decides the parts drawn: connected has logo, text and check mark, connect has logo
    // and text, and close has text alone until it spins.
    enum class Kind { connected, connect, close };

    WelcomeChip(Kind kind, QString connector, QString text, bool brand)
        : m_kind(kind), m_connector(std::move(connector)), m_brand(brand), m_press(this) {
        setText(text);
        setAccessibleName(text);
        setFixedHeight(36);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        if (kind != Kind::connected)
            setCursor(Qt::PointingHandCursor);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toDouble();
            update();
        });
    }

    // A connected chip only reports a state, so syncBusy leaves it out when it switches chips on
    // and off.
    bool acts() const { return m_kind != Kind::connected; }

    // Must add up the same widths that paintEvent steps through. For a connected chip with text 50
    // wide: 14 + 50 + 14, plus 24 for the logo and its gap, plus 23 for the check mark and its
    // gap, gives 125. The spinner takes the logo's place, so only the closing chip grows when it
    // starts to spin.
    QSize sizeHint() const override {
        int width = 14 + QFontMetrics(systemFont(13)).horizontalAdvance(text()) + 14;
        if (m_kind != Kind::close || m_spinning)
            width += 16 + 8;
        if (m_kind == Kind::connected)
            width += 8 + 15;
        return {width, 36};
    }

protected:
    // Busy with its press (PressBusy), it spins.
    bool event(QEvent* event) override {
        // Any dynamic property raises this event, so the cached m_spinning is compared with the
        // current state; the animation starts or stops only on a real change.
        if (event->type() == QEvent::DynamicPropertyChange && m_spinning != PressBusy::isBusy(this)) {
            m_spinning = PressBusy::isBusy(this);
            if (m_spinning)
                m_turn.start();
            else
                m_turn.stop();
            // The closing chip's width hint changes by 24 here, so the layout has to ask for it
            // again.
            updateGeometry();
            update();
        }
        return QAbstractButton::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A connected chip is not pressable, so neither press feedback nor the disabled fade
        // applies to it.
        if (m_kind != Kind::connected)
            painter.setOpacity(m_press.opacity() * (isEnabled() ? 1.0 : 0.6));
        const QRectF shape = rect();
        const double radius = shape.height() / 2;
        painter.fillPath(roundedPath(shape, radius), (m_brand ? Palette::brand : Palette::surface).on(this));
        painter.setPen(QPen((m_brand ? Palette::brand : Palette::line).on(this), 1));
        painter.drawPath(innerBorderPath(shape, radius));
        const QColor ink = (m_brand                     ? Palette::onBrand
                            : m_kind == Kind::connected ? Palette::text
                                                        : Palette::textMuted)
                               .on(this);
        // x is the running left edge. With a logo and text 50 wide it goes from 14 to 38 for the
        // text, then to 96 for the check mark, which ends at 111 and leaves the right padding of
        // 14.
        double x = 14;
        const double mid = shape.center().y();
        if (m_spinning) {
            paintSpinner(painter, QRectF(x, mid - 8, 16, 16), m_angle, ink);
            x += 16 + 8;
        } else if (m_kind != Kind::close) {
            ProductLogo{m_connector, 16}.paint(painter, QRectF(x, mid - 8, 16, 16), this);
            x += 16 + 8;
        }
        const QFont font = systemFont(13);
        painter.setFont(font);
        painter.setPen(ink);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        painter.drawText(QRectF(x, 0, textWidth + 1, shape.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
        x += textWidth + 8;
        if (m_kind == Kind::connected)
            paintIcon(painter, Lucide::named(u"check"), QRectF(x, mid - 7.5, 15, 15), iconWeight,
                      Palette::success.on(this));
    }

private:
    Kind m_kind;
    QString m_connector;
    bool m_spinning = false;
    // Set only for the closing chip once an offered connector is connected; it changes fill,
    // border and ink together.
    bool m_brand;
    PressStyle m_press;
    SpinnerTurn m_turn;
    double m_angle = 0;
};

} // namespace

// The list is built on the first call and shared afterwards. The last value of an entry is its
// finish flag: true means the text is a beginning for the user to complete, and its trailing space
// lets typing go straight on.
const QList<Welcome::Example>& Welcome::examples() {
    static const QList<Example> all = {
        {&Lucide::named(u"notebook-pen"), QStringLiteral("Remember that I'm working on "), true},
        {&Lucide::named(u"list-checks"), QStringLiteral("Remind me to call Olvane tomorrow at 10"), false},
        {&Lucide::named(u"calendar-days"), QStringLiteral("Add a meeting with Acme on Friday at 3pm"), false},
    };
    return all;
}

const QStringList& Welcome::defaultKinds() {
    static const QStringList kinds = {QStringLiteral("google"), QStringLiteral("slack"),
                                      QStringLiteral("notion")};
    return kinds;
}

QString Welcome::displayName(const JSON& connector) {
    if (connector["kind"].text() == QLatin1String("google"))
        return QStringLiteral("Google Calendar");
    return connector["label"].text();
}

// The order comes from the craft's list of kinds, not from the connectors. A kind without a usable
// connector takes no place: with four kinds of which the second is unavailable, the first, third
// and fourth are offered. Without a user record nothing is offered.
JSONArray Welcome::suggested(const std::optional<Me>& me, const JSONArray& connectors) {
    if (!me)
        return {};
    QStringList kinds;
    for (const Craft& craft : me->crafts) {
        if (craft.id == me->account.craft) {
            kinds = craft.connect;
            break;
        }
    }
    // Covers both an account craft that matches no entry and a craft whose own list is empty.
    if (kinds.isEmpty())
        kinds = defaultKinds();
    JSONArray offered;
    for (const QString& kind : kinds) {
        for (const JSON& connector : connectors) {
            if (connector.isObject() && connector["kind"].text() == kind &&
                readFlag(connector["available"]) && readFlag(connector["can_edit"])) {
                offered.push_back(connector);
                // One connector per entry in kinds: the first that is available and editable wins,
                // even if others share its kind.
                break;
            }
        }
        if (offered.size() == 3)
            break;
    }
    return offered;
}

Welcome::Welcome(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_model(new WelcomeModel(app, this)), m_me(app.me()),
      m_intro(new BrandLabel({}, BrandText{TextStep::base, false})), m_flowHost(new QWidget),
      m_flow(new FlowLayout(Spacing::sm, std::nullopt, FlowAlignment::center)) {
    m_intro->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_flowHost->setLayout(m_flow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::lgPlus);
    layout->addWidget(m_intro);
    layout->addWidget(m_flowHost);
    connect(&app, &AppModel::meChanged, this, &Welcome::follow);
    connect(m_model, &WelcomeModel::connectorsChanged, this, &Welcome::rebuild);
    connect(m_model, &WelcomeModel::busyChanged, this, &Welcome::syncBusy);
    // Recorded before the first load, so that follow fetches again only when the workspace differs
    // from this one.
    m_workspace = m_me ? std::optional<QString>(m_me->workspace.id) : std::nullopt;
    rebuild();
    // The whole card rises into place the first time it shows: the sentence and every chip together.
    Rise::apply(this);
    // The card is already built without waiting for the answer; connectorsChanged rebuilds it
    // later. A QCoro task starts running when called, so dropping the returned task does not stop
    // the load.
    loadConnectors();
}

// The chips are rebuilt on every change of the user's record, since the craft may differ within
// the same workspace. Connectors are fetched again only when the workspace id changes, and gaining
// or losing the record counts as a change.
void Welcome::follow() {
    m_me = m_app.me();
    const std::optional<QString> workspace = m_me ? std::optional<QString>(m_me->workspace.id) : std::nullopt;
    rebuild();
    if (workspace != m_workspace) {
        m_workspace = workspace;
        loadConnectors();
    }
}

bool Welcome::anyConnected() const {
    const JSONArray offered = suggested();
    return std::any_of(offered.begin(), offered.end(),
                       [](const JSON& c) { return readFlag(c["connected"]); });
}

QString Welcome::introText() const {
    return suggested().empty() ? tr("Let's set you up. Tell me what you're working on.")
                               : tr("Let's set you up. Connect what you use and I'll keep up with it, then "
                                    "tell me what you're "
                                    "working on.");
}

QList<QWidget*> Welcome::chips() const {
    QList<QWidget*> all;
    for (int i = 0; i < m_flow->count(); ++i)
        if (QWidget* w = m_flow->itemAt(i)->widget())
            all.append(w);
    return all;
}

const JSONArray& Welcome::connectors() const {
    return m_model->connectors();
}

const QString& Welcome::busy() const {
    return m_model->busy();
}

// Safe to repeat, as it empties the row first. The chips hold no state that must survive; whatever
// matters lives in the model and the user's record.
void Welcome::rebuild() {
    m_intro->setText(introText());
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        // A rebuild can be set off while a chip's own click is still being handled, so the widget
        // is deleted later, from the event loop. The layout item belongs to the caller after
        // takeAt and does not own the widget, hence the separate delete.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const JSON& connector : suggested()) {
        const QString kind = connector["kind"].text();
        const QString name = displayName(connector);
        if (readFlag(connector["connected"])) {
            auto* chip = new WelcomeChip(WelcomeChip::Kind::connected, kind, name, false);
            // Mouse events pass through to the widget beneath, so the chip shows no press and
            // emits no click.
            chip->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_flow->addWidget(chip);
            continue;
        }
        auto* chip =
            new WelcomeChip(WelcomeChip::Kind::connect, kind, QStringLiteral("Connect ") + name, false);
        connect(chip, &QAbstractButton::clicked, this,
                [this, chip, kind] { PressBusy::during(chip, connectKind(kind)); });
        m_flow->addWidget(chip);
    }
    for (const Example& example : examples()) {
        const QString text = example.finish ? example.text.trimmed() + QStringLiteral("…") : example.text;
        auto* chip = new ChipButton(example.icon, text);
        connect(chip, &QAbstractButton::clicked, this,
                [this, chip, example] { PressBusy::during(chip, tryExample(example)); });
        m_flow->addWidget(chip);
    }
    const bool connected = anyConnected();
    auto* close = new WelcomeChip(WelcomeChip::Kind::close, QString(),
                                  connected ? tr("Done") : tr("Skip for now"), connected);
    connect(close, &QAbstractButton::clicked, this, [this, close] { PressBusy::during(close, finish()); });
    m_flow->addWidget(close);
    // New chips start enabled, so a rebuild during a running action has to apply the busy state
    // again.
    syncBusy();
    m_flowHost->updateGeometry();
}

// An empty busy string means nothing is running. Example chips are not WelcomeChip, so the cast
// gives null and they are switched along with the connect and closing chips.
void Welcome::syncBusy() {
    const bool idle = busy().isEmpty();
    for (QWidget* chip : chips()) {
        const auto* own = dynamic_cast<WelcomeChip*>(chip);
        if (!own || own->acts())
            chip->setEnabled(idle);
    }
}

QCoro::Task<> Welcome::loadConnectors() {
    return m_model->loadConnectors();
}

QCoro::Task<> Welcome::connectKind(const QString& kind) {
    return m_model->connectKind(kind);
}

QCoro::Task<> Welcome::tryExample(const Example& example) {
    Track::event(QStringLiteral("chip_tapped"), JSONObject{{QStringLiteral("kind"), JSON("welcome")}});
    // A beginning to finish goes to the ask box on screen through the place router.
    if (example.finish)
        m_app.setSeeding(example.text);
    else if (m_ask)
        return m_ask(example.text);
    // Nothing is left to wait for on this path, so the caller gets a task that has already
    // completed.
    return []() -> QCoro::Task<> { co_return; }();
}

QCoro::Task<> Welcome::finish() {
    // Reported once per finish the model takes: it takes none while something runs.
    if (busy().isEmpty()) {
        // Counts only among the offered connectors, at most three. With two of three connected the
        // event carries connected 2 and skipped false; skipped is true only at zero.
        const JSONArray offered = suggested();
        const auto connected = std::count_if(offered.begin(), offered.end(),
                                             [](const JSON& c) { return readFlag(c["connected"]); });
        Track::event(QStringLiteral("welcome_done"),
                     JSONObject{{QStringLiteral("connected"), JSON(qint64(connected))},
                                {QStringLiteral("skipped"), JSON(connected == 0)}});
    }
    return m_model->finish(m_me ? m_me->personal : QString());
}

} // namespace nolvar

#include "moc_Welcome.cpp"
