/*
 * Lays out the page of an empty chat once, in its compact or wide form, and afterwards changes
 * only what stands in its slots. The banner and the chips exclude each other, so a changed profile
 * and a new set of chips both end in syncBanner, which decides what is seen. Receipts are built
 * anew whenever the conversation's keeping reports a change. Chip presses and the welcome's
 * prompts leave through the hooks, so the page sends nothing itself.
 */
#include "ask/screens/ChatHome.h"

#include "ask/composer/Composer.h"
#include "ask/composer/MessageField.h"
#include "ask/model/Conversation.h"
#include "ask/screens/Welcome.h"
#include "ask/views/Consent.h"
#include "design/Appearance.h"
#include "design/BrandMark.h"
#include "design/BrandText.h"
#include "design/ChipButton.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/KeysLanding.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressBusy.h"
#include "design/Rise.h"
#include "session/AppModel.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

namespace {

// A compact home's chip: a full-width row of icon and text, 44 points high, its whole rectangle pressable.
class ChipRowButton : public QAbstractButton {
public:
    // Only the icon's address is kept, so the icon must outlive the button.
    ChipRowButton(const Lucide& icon, const QString& text, QWidget* parent)
        : QAbstractButton(parent), m_icon(&icon) {
        setText(text);
        setAccessibleName(text);
        setFont(systemFont(15));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The 40 is the 32 points before the text plus 8 to spare: a text 100 wide asks for 140 by 44.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 40, 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor muted = Palette::textMuted.resolve(Appearance::isDark(this));
        if (isDown())
            painter.setOpacity(0.6);
        // Centred by height: in a row 44 high the icon starts at 12. It ends at 20 across, which
        // leaves 12 before the text at 32.
        paintIcon(painter, *m_icon, QRectF(0, (height() - 20) / 2.0, 20, 20), 1.75, muted);
        painter.setPen(muted);
        painter.setFont(font());
        const QRectF textRect(32, 0, width() - 32, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
    }

private:
    const Lucide* m_icon;
};

} // namespace

ChatHome::ChatHome(AppModel& app, Conversation& conversation, bool compact, Hooks hooks, QWidget* parent,
                   Composer* composer)
    : QWidget(parent), m_app(app), m_conversation(conversation), m_compact(compact),
      m_hooks(std::move(hooks)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroller = m_scroller = new QScrollArea(this);
    // No stop of its own for Tab; a click lets the keys scroll it.
    scroller->setFocusPolicy(Qt::ClickFocus);
    scroller->setAccessibleName(QStringLiteral("Chat"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The holder grows with the view; without this the stretches in the column would have no free
    // room to share.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* column = m_column = new QWidget(holder);
    column->setMaximumWidth(compact ? QWIDGETSIZE_MAX : 720);
    // Compact, the column fills the view; wide, it takes its own height at the top of the view.
    centre->addWidget(column, 0, compact ? Qt::Alignment() : Qt::AlignTop);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(Spacing::lgPlus, compact ? 0 : Spacing::xxxl, Spacing::lgPlus, 0);
    rows->setSpacing(0);
    scroller->setWidget(holder);
    outer->addWidget(scroller, 1);

    BrandText style;
    style.heading = true;
    style.step = compact ? TextStep::xxl : TextStep::x4;
    m_hello = new BrandLabel(QString(), style, column);
    m_hello->setObjectName(QStringLiteral("greeting"));
    m_hello->setAlignment(Qt::AlignHCenter);
    m_hello->setWordWrap(true);
    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, compact ? Spacing::xl : 0, 0, compact ? 0 : Spacing::lgPlus);
    m_chipBox = new QWidget(column);
    m_receiptSlot = new QVBoxLayout;
    m_receiptSlot->setContentsMargins(0, compact ? Spacing::lg : Spacing::lgPlus, 0, 0);
    // A composer handed over is still a child of the former home here. Adding it to a layout below
    // moves it under this page, so that deleting the former home does not take it along. It also
    // keeps the record hook it was made with.
    m_composer = composer ? composer
                          : new Composer(app, conversation, !compact, QStringLiteral("Ask anything"), true,
                                         m_hooks.onRecord);
    m_composer->setBig(!compact);
    // The welcome closed by its own button hands the keys to the box it invites the user to write in.
    if (QWidget* field = m_composer->messageField())
        KeysLanding::landsFor(field, Welcome::thingKey());

    if (compact) {
        // This stretch and its twin below the banner share the free height equally, which centres
        // the mark and greeting above the chips.
        rows->addStretch(1);
        rows->addSpacing(Spacing::xl);
        rows->addWidget(new Mark(36, false, column), 0, Qt::AlignHCenter);
        rows->addSpacing(Spacing::lg);
        rows->addWidget(m_hello);
        rows->addLayout(m_bannerSlot);
        rows->addSpacing(Spacing::xl);
        rows->addStretch(1);
        auto* chipRows = new QVBoxLayout(m_chipBox);
        chipRows->setContentsMargins(Spacing::sm, 0, Spacing::sm, Spacing::lg);
        chipRows->setSpacing(0);
        rows->addWidget(m_chipBox);
        rows->addLayout(m_receiptSlot);
        // The dock goes in the outer layout, beside the scroll area and not in it, so the ask box
        // stays in view while the column scrolls.
        auto* dock = new QVBoxLayout;
        dock->setContentsMargins(Spacing::md, 0, Spacing::md, Spacing::sm);
        dock->addWidget(m_composer);
        outer->addLayout(dock);
    } else {
        rows->addStretch(1);
        rows->addWidget(m_hello);
        rows->addSpacing(Spacing::xxl);
        rows->addLayout(m_bannerSlot);
        auto* flow = new FlowLayout(Spacing::sm, std::nullopt, FlowAlignment::center);
        m_chipBox->setLayout(flow);
        m_chipBox->setContentsMargins(0, 0, 0, Spacing::lgPlus);
        rows->addWidget(m_chipBox);
        rows->addWidget(m_composer);
        rows->addLayout(m_receiptSlot);
        rows->addStretch(1);
        // A visible height of 0 gives the floor of 560, which holds until the view's first resize.
        column->setMinimumHeight(columnHeight(0));
        scroller->viewport()->installEventFilter(this);
        Rise::applyEachShow(scroller);
    }
    connect(&app, &AppModel::meChanged, this, [this] { syncBanner(); });
    connect(&conversation.keeping(), &Keeping::receiptsChanged, this, [this] { syncReceipts(); });
    // The kind starts as "?", which bannerFor never returns, so this first call always takes on
    // the real kind.
    syncBanner();
    syncReceipts();
}

int ChatHome::columnHeight(int visible) {
    // A view 1000 high gives 880; one 600 high gives 528, which is raised to 560.
    return std::max(560, int(std::lround(0.88 * visible)));
}

bool ChatHome::eventFilter(QObject* watched, QEvent* event) {
    // Only the view's height counts, so a scroll bar that appears and narrows the view leads to
    // the same minimum and the layout settles. The event is still passed on below.
    if (watched == m_scroller->viewport() && event->type() == QEvent::Resize)
        m_column->setMinimumHeight(columnHeight(m_scroller->viewport()->height()));
    return QWidget::eventFilter(watched, event);
}

// Without a profile there is no banner. The consent goes first: a profile with empty analytics and
// the welcome flag set gives "consent", and "welcome" only once analytics is filled.
QString ChatHome::bannerFor(const AppModel& app) {
    if (!app.me())
        return {};
    if (app.me()->account.analytics.isEmpty())
        return QStringLiteral("consent");
    if (app.me()->welcome)
        return QStringLiteral("welcome");
    return {};
}

void ChatHome::setHello(const QString& hello) {
    m_hello->setText(hello);
}

void ChatHome::setChips(const QList<Chip>& chips) {
    m_chips = chips;
    for (QAbstractButton* button : std::as_const(m_chipButtons)) {
        // Deletion waits for the event loop, so the old button is hidden now or it would show
        // among the new ones. Deleting it outright could destroy a button during its own click.
        button->hide();
        button->deleteLater();
    }
    m_chipButtons.clear();
    for (const Chip& chip : chips) {
        QAbstractButton* button = nullptr;
        if (m_compact) {
            button = new ChipRowButton(chipIcon(chip.icon), chip.text, m_chipBox);
        } else {
            button = new ChipButton(&chipIcon(chip.icon), chip.text, false, m_chipBox);
        }
        // The chip is captured by value, since both the list passed in and m_chips can be gone or
        // replaced by the time of the press.
        connect(button, &QAbstractButton::clicked, this, [this, button, chip] {
            if (m_hooks.onChip)
                PressBusy::during(button, m_hooks.onChip(chip));
        });
        m_chipBox->layout()->addWidget(button);
        m_chipButtons << button;
    }
    // The chip box may have to appear or vanish with the new list, even when the banner stays the
    // same.
    syncBanner();
}

void ChatHome::syncBanner() {
    const QString kind = bannerFor(m_app);
    if (kind != m_bannerKind) {
        // Read before the next line overwrites the old kind.
        const bool answered = m_bannerKind == QLatin1String("consent");
        m_bannerKind = kind;
        if (m_banner) {
            // The consent answered from the keys hands them to the ask box: the card that follows starts
            // with chips that ask at a Return.
            QWidget* focus = QApplication::focusWidget();
            // Has to run before the banner is hidden, because hiding it moves the focus out and
            // the test would then fail.
            if (answered && focus && m_banner->isAncestorOf(focus))
                m_composer->messageField()->setFocus(Qt::OtherFocusReason);
            m_banner->hide();
            m_banner->deleteLater();
            m_banner = nullptr;
        }
        if (kind == QLatin1String("consent")) {
            m_banner = new Consent(&m_app);
        } else if (kind == QLatin1String("welcome")) {
            auto* welcome = new Welcome(m_app);
            // This must be the key the constructor gave to landsFor, or the closing card and the
            // message field would not be matched.
            KeysLanding::markThing(welcome, Welcome::thingKey());
            welcome->setAsk(m_hooks.onAsk);
            m_banner = welcome;
        }
        if (m_banner)
            m_bannerSlot->addWidget(m_banner);
    }
    // Runs even when the kind has not changed, because the chips may have. Three chips under
    // "consent" stay hidden and show once the kind is empty; an empty list hides the box, margins
    // included.
    m_chipBox->setVisible(m_bannerKind.isEmpty() && !m_chips.isEmpty());
}

// Replaces the whole receipts widget instead of updating it. The hook may return null when nothing
// was kept, which leaves the slot empty.
void ChatHome::syncReceipts() {
    if (m_receipts) {
        m_receipts->hide();
        m_receipts->deleteLater();
        m_receipts = nullptr;
    }
    // A chat without messages has only position 0 to show receipts for.
    if (m_hooks.receipts)
        m_receipts = m_hooks.receipts(0);
    if (m_receipts)
        m_receiptSlot->addWidget(m_receipts);
}

} // namespace nolvar

#include "moc_ChatHome.cpp"
