#pragma once

#include "client/Source.h"
#include "design/PressStyle.h"

#include <QAbstractButton>

namespace nolvar {

// One source an answer cites, as a pill under it: a document icon, the title on one line (cut at 192
// points), and the day it is from in the faint colour; 28 points high on a surface capsule with a hairline
// border. The words brighten under the pointer. Its action is clicked().
class SourcePill : public QAbstractButton {
    Q_OBJECT
public:
    explicit SourcePill(const Source& source, QWidget* parent = nullptr);

    static constexpr int height = 28;
    static constexpr int titleCap = 192;

    const Source& source() const { return m_source; }
    // The title as drawn, cut to fit the cap, and the day's wording (empty without a day).
    QString shownTitle() const;
    QString dayText() const { return m_day; }
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double titleWidth() const;

    Source m_source;
    QString m_day;
    bool m_hover = false;
    PressStyle m_press;
};

} // namespace nolvar
