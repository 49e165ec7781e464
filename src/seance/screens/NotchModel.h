#pragma once

#include <QObject>
#include <QSizeF>

namespace nolvar {

// Where the pill sits and how large it is: the geometry of the chosen screen's camera housing (none on
// this computer's screens, which have no notch) and the pill's two size states. `expanded` sizes the
// window at once; `open` is what the pill draws, and the pill animates towards it. Assigning a value it
// already holds tells nobody.
class NotchModel : public QObject {
    Q_OBJECT
public:
    explicit NotchModel(QObject* parent = nullptr);

    bool hasNotch() const { return m_hasNotch; }
    double notchWidth() const { return m_notchWidth; }
    double notchHeight() const { return m_notchHeight; }
    double midX() const { return m_midX; }
    bool expanded() const { return m_expanded; }
    bool open() const { return m_open; }

    void setHasNotch(bool hasNotch);
    void setNotchWidth(double width);
    void setNotchHeight(double height);
    void setMidX(double midX);
    void setExpanded(bool expanded);
    // `animated` false jumps to the new look (a pill that is shown again starts closed).
    void setOpen(bool open, bool animated = true);

    // With a notch: the housing's width + 168 by its height; without: 132 by 30.
    QSizeF collapsedSize() const;
    // With a notch: the larger of 380 and the housing's width + 168, by its height + 70; without: 360 by 100.
    QSizeF expandedSize() const;

signals:
    void geometryChanged();
    void expandedChanged();
    void openChanged(bool open, bool animated);

private:
    bool m_hasNotch = true;
    double m_notchWidth = 200;
    double m_notchHeight = 32;
    double m_midX = 0;
    bool m_expanded = false;
    bool m_open = false;
};

} // namespace nolvar
