#include "ask/views/ReceiptView.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/Ease.h"
#include "design/FadeIn.h"
#include "design/Lucide.h"
#include "design/MButton.h"

#include <QHBoxLayout>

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
}

void ReceiptView::tell() {
    tellOnce(m_settled);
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
    // Settled after being tried again: the reader hears how it went, as for a first keep.
    const bool tellIt = m_retried && line.tone == Settled::Tone::done;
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
    if (m_settled) {
        delete layout()->replaceWidget(m_settled, settled); // the layout hands back the old item
        // Its button may be what was clicked ("Try again" turning busy): it goes once the click is over.
        m_settled->hide();
        m_settled->setParent(nullptr);
        m_settled->deleteLater();
    } else {
        layout()->addWidget(settled);
    }
    m_settled = settled;
    if (tellIt)
        tell();
}

} // namespace nolvar

#include "moc_ReceiptView.cpp"
