#pragma once

#include "client/JSON.h"
#include "usage/model/Measure.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

namespace nolvar {
class PressStyle;
}

namespace nolvar::usage {

// This month's figure of a measure ("month": "tokens_in" + "tokens_out" for tokens) and last month's ("last":
// the single "tokens").
double thisMonth(const JSON& reply, Measure measure);
double lastMonth(const JSON& reply, Measure measure);

// One button of the picker: the measure's name, this month's figure and the change on last month.
class MeasureButton : public QAbstractButton {
    Q_OBJECT
public:
    MeasureButton(Measure measure, QWidget* parent = nullptr);

    Measure measure() const { return m_measure; }
    void present(const JSON& reply, bool selected, bool compact);
    QString figure() const { return m_figure; }
    // The change line as shown; empty when there is none.
    QString changeText() const { return m_change; }
    QString iconName() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Measure m_measure;
    QString m_figure;
    QString m_change;
    QString m_icon;
    bool m_compact = false;
    PressStyle* m_press;
};

// The measure picker: Spend (with money only), Tokens and Requests side by side; a click reports its measure.
// Assistive technologies read it as a page tab list, "Measure", whose tabs are the buttons, the chosen one
// selected.
class MeasurePicker : public QWidget {
    Q_OBJECT
public:
    explicit MeasurePicker(QWidget* parent = nullptr);

    void present(const JSON& reply, Measure measure, bool money, bool compact);
    const QList<MeasureButton*>& buttons() const { return m_buttons; }
    MeasureButton* button(Measure measure) const;

signals:
    void picked(nolvar::usage::Measure measure);

private:
    QList<MeasureButton*> m_buttons;
    bool m_money = false;
};

} // namespace nolvar::usage
