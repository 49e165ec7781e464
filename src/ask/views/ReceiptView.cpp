#include "ask/views/ReceiptView.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/Ease.h"
#include "design/FadeIn.h"
#include "design/Lucide.h"
#include "design/MButton.h"

#include <QHBoxLayout>

#include <utility>

namespace nolvar {

ReceiptView::ReceiptView(const Keeping::Receipt& receipt, QWidget* parent)
    : QWidget(parent), m_receipt(receipt) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuild();
}

void ReceiptView::arrive() {
    if (!Appearance::shared().reducedMotion())
        fadeIn(this, standardEase());
    // A keep just begun is heard as it shows ("Keeping the note").
    tell();
}

void ReceiptView::tell() {
    tellOnce(m_settled);
}

void ReceiptView::takeKeys() {
    m_settled->setFocusPolicy(Qt::ClickFocus);
    m_settled->setFocus(Qt::OtherFocusReason);
}

void ReceiptView::setReceipt(const Keeping::Receipt& receipt) {
    if (receipt == m_receipt)
        return;
    m_receipt = receipt;
    rebuild();
}

void ReceiptView::rebuild() {
    const ReceiptLine line = ReceiptLine::of(m_receipt);
    if (m_settled && line == m_line)
        return;
    // Tried again: the line turns busy around its button, which keeps the keys while it turns.
    if (line.tone == Settled::Tone::busy && m_retry && m_retried &&
        m_line.action == ReceiptLine::Action::retry) {
        m_line = line;
        m_settled->setTone(line.tone);
        m_settled->setText(line.text);
        m_settled->setAccessibleName(line.text);
        m_retry->setLoading(true);
        return;
    }
    // Settled while shown, first or tried again: the reader hears how it went ("Note kept").
    const bool tellIt = m_settled && m_line.tone == Settled::Tone::busy && line.tone == Settled::Tone::done;
    if (line.tone != Settled::Tone::busy)
        m_retried = false;
    m_line = line;
    m_retry = nullptr;
    QWidget* action = nullptr;
    if (line.action == ReceiptLine::Action::retry) {
        auto* button = new MButton(QStringLiteral("Try again"), &Lucide::named(u"rotate-ccw"),
                                   ButtonVariant::ghost, ControlSize::sm);
        connect(button, &MButton::clicked, this, [this] {
            m_retried = true;
            emit retryRequested();
        });
        m_retry = button;
        action = button;
    } else if (line.action == ReceiptLine::Action::open) {
        auto* button = new MButton(QStringLiteral("Open"), &Lucide::named(u"arrow-right"),
                                   ButtonVariant::ghost, ControlSize::sm);
        connect(button, &MButton::clicked, this, [this] { emit openRequested(m_receipt.memoryId); });
        action = button;
    }
    auto* settled = new Settled(line.tone, Lucide::named(line.icon), line.text, action, this);
    settled->setAccessibleName(line.text);
    // Told before it shows: a reader hears it as it does.
    if (tellIt)
        tellOnce(settled);
    if (QWidget* old = std::exchange(m_settled, settled)) {
        delete layout()->replaceWidget(old, settled); // the layout hands back the old item
        // The keys on the line go to the new line before the old one hides: nothing else takes them.
        if (old->hasFocus()) {
            settled->show();
            takeKeys();
        }
        // Its button may be what was clicked ("Try again" turning busy): it goes once the click is over.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    } else {
        layout()->addWidget(settled);
    }
}

} // namespace nolvar

#include "moc_ReceiptView.cpp"
