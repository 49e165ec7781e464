#pragma once

#include "client/Chip.h"

#include <QCoroTask>

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace nolvar {

class AppModel;
class BrandLabel;
class Composer;
class Conversation;

// The chat screen for a new chat with nothing in it: the greeting, then the consent banner, the welcome
// card or the suggestion chips, the composer in its home form and the receipts of what was kept from here.
// Compact: the chips are full-width rows over a composer docked at the bottom; wide: a centred column
// with the chips flowing in wrapped rows above a big composer.
class ChatHome : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // A chip's question, or a prompt the welcome asks at once; each ends with its request, the chip
        // pressed for it busy till then.
        std::function<QCoro::Task<>(const Chip&)> onChip;
        std::function<QCoro::Task<>(const QString&)> onAsk;
        std::function<void()> onRecord;
        std::function<QWidget*(qint64 position)> receipts;
    };

    // `composer`, when given, is the ask box of the home this one replaces, taken over with what is typed
    // in it and its open entry form.
    ChatHome(AppModel& app, Conversation& conversation, bool compact, Hooks hooks, QWidget* parent = nullptr,
             Composer* composer = nullptr);

    bool isCompact() const { return m_compact; }
    void setHello(const QString& hello);
    void setChips(const QList<Chip>& chips);
    Composer* composer() const { return m_composer; }
    QList<QAbstractButton*> chipButtons() const { return m_chipButtons; }
    // "consent", "welcome" or "" for none.
    QString banner() const { return m_bannerKind; }

    static QString bannerFor(const AppModel& app);
    // The wide column's height for the scroll view's visible height: 0.88 of it, at least 560 points, so
    // the content sits a little above the middle.
    static int columnHeight(int visible);
    QScrollArea* scroller() const { return m_scroller; }
    QWidget* column() const { return m_column; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncBanner();
    void syncReceipts();

    AppModel& m_app;
    Conversation& m_conversation;
    bool m_compact;
    Hooks m_hooks;
    QList<Chip> m_chips;
    BrandLabel* m_hello = nullptr;
    QVBoxLayout* m_bannerSlot = nullptr;
    QWidget* m_banner = nullptr;
    QString m_bannerKind = QStringLiteral("?");
    QWidget* m_chipBox = nullptr;
    QList<QAbstractButton*> m_chipButtons;
    QVBoxLayout* m_receiptSlot = nullptr;
    QWidget* m_receipts = nullptr;
    Composer* m_composer = nullptr;
    QScrollArea* m_scroller = nullptr;
    QWidget* m_column = nullptr;
};

} // namespace nolvar
