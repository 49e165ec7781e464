#pragma once

#include "client/JSON.h"
#include "design/Palette.h"
#include "design/Popover.h"
#include "design/PressStyle.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>

namespace nolvar {

class UsageLimits;

// The ring in the composer's row that shows the highest used fraction of the plan's limits: accent, warning
// from 80 %, danger from the whole allowance. A click opens a popover with every limit's bar, percentage
// and reset line. It reads the usage limits when shown and each time its conversation stops being busy while
// it is in sight (else when it shows again), and keeps the last reply on a failure. Without rows it takes no
// room.
class LimitsRing : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double minimumArc = 0.035;
    static constexpr double minimumBar = 0.02;

    explicit LimitsRing(QWidget* parent = nullptr);
    ~LimitsRing() override;

    bool isBusy() const { return m_busy; }
    // Loads when it turns false; a change cancels a load under way.
    void setBusy(bool busy);
    const JSON& limits() const { return m_limits; }
    void setLimits(const JSON& limits);
    bool isOpen() const;
    Popover* popover() const { return m_popover; }

    // The reply's rows: "rows" as an array or as a text holding one; else none.
    static JSONArray rows(const JSON& limits);
    // A row's used fraction: "part" as a number, a flag or a numeric text; 0 otherwise.
    static double part(const JSON& row);
    static double peak(const JSON& limits);
    static const Token& levelColor(double fraction);
    // The share of the circle the arc covers: none at 0 or less, at least 0.035, at most 1.
    static double arcFraction(double peak);
    // The share of the bar its fill covers: none at 0 or less, at least 0.02, at most 1.
    static double barFraction(double part);
    // "46%": the hundredfold rounded half away from zero; a value with no finite integer reads as the
    // nearest representable one ("0%" for NaN).
    static QString percentText(double part);
    // "Resets now", "Resets in 1 hr 0 min", "Resets Mon 09:00"; empty without a readable "resets_at".
    static QString resetText(const JSON& row, const QDateTime& now = QDateTime::currentDateTimeUtc());

    QSize sizeHint() const override;

signals:
    void limitsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void openPopover();
    QWidget* makeContent() const;

    bool m_busy = false;
    bool m_shownOnce = false;
    bool m_stale = false; // an answer ended while hidden
    JSON m_limits;
    PressStyle m_press;
    UsageLimits* m_reads;
    QPointer<Popover> m_popover;
};

} // namespace nolvar
