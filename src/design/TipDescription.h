#pragma once

#include <QObject>

namespace nolvar {

// A control without a description of its own is described to readers by its tooltip, which Qt does not say
// has changed: a reader that keeps what it read would go on hearing the old one ("Stop, Send"). Here every
// widget of the application tells readers its description changed with its tooltip.
class TipDescription : public QObject {
    Q_OBJECT
public:
    // Starts watching the application's widgets (once).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TipDescription(QObject* parent);
};

} // namespace nolvar
