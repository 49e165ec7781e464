#pragma once

#include <QColor>
#include <QWidget>

namespace nolvar {

// A small filled circle in a colour the caller gives (a calendar's own colour); a quiet ring when the
// colour is invalid.
class ColourDot : public QWidget {
    Q_OBJECT
public:
    explicit ColourDot(const QColor& colour, QWidget* parent = nullptr);

    QColor colour() const { return m_colour; }
    QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

} // namespace nolvar
