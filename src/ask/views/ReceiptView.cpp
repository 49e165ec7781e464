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
    m_line = line;
    QWidget* action = nullptr;
    if (line.action == ReceiptLine::Action::retry) {
        auto* button = new MButton(QStringLiteral("Try again"), &Lucide::named(u"rotate-ccw"),
                                   ButtonVariant::ghost, ControlSize::sm);
        connect(button, &MButton::clicked, this, &ReceiptView::retryRequested);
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
}

} // namespace nolvar
