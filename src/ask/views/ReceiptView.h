#pragma once

#include "ask/model/Keeping.h"
#include "ask/views/ReceiptLine.h"

#include <QWidget>

namespace nolvar {

class MButton;
class Settled;

// One keep receipt as a settled line: busy while it is kept, the failure with "Try again", or the kept
// entry with "Open". A keep is heard as it begins and as it settles while shown.
class ReceiptView : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptView(const Keeping::Receipt& receipt, QWidget* parent = nullptr);

    const Keeping::Receipt& receipt() const { return m_receipt; }
    void setReceipt(const Keeping::Receipt& receipt);
    const ReceiptLine& line() const { return m_line; }
    // Brings in a receipt just made: it fades in with the standard ease (at once with reduced motion).
    void arrive();
    // Tells the line a reader as it shows, as a toast is (a keep that failed just now).
    void tell();
    // Takes the keys on the line itself, which does nothing on Return; they stay on it as it settles.
    void takeKeys();

signals:
    void openRequested(const QString& memoryId);
    void retryRequested();

private:
    void rebuild();

    Keeping::Receipt m_receipt;
    ReceiptLine m_line;
    Settled* m_settled = nullptr;
    // "Try again", pressed: it turns on the busy line, holding the keys, until the keep settles.
    MButton* m_retry = nullptr;
    bool m_retried = false;
};

} // namespace nolvar
