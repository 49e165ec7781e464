#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace nolvar {

// Holds one widget that reaches `outsets` points beyond it on each side: the holder asks its layout for the
// content's size less the outsets and lays the content out that much larger around itself (Qt reads a
// negative layout margin as the style's own). A stack of rows whose padding should reach into its part's
// margin stands in one, and so does a column whose hover highlight overhangs the text beside it.
//
// Above and below, the content stays the holder's child and what passes its edge is only padding. Where it
// reaches sideways it is something to see, and a widget is clipped to each of its parents: the content is
// then laid in the nearest ancestor whose layout keeps a margin that wide on those sides, and follows the
// holder there (place, visibility, enabled state). A section reaching into a page column's margin stays in
// that column; a list inside flush parts goes up to the widget that holds the margin.
class Outset : public QWidget {
    Q_OBJECT
public:
    Outset(QWidget* content, QMargins outsets, QWidget* parent = nullptr);
    ~Outset() override;

    // A holder reaching `points` above and below.
    static Outset* vertical(QWidget* content, int points);

    QWidget* content() const { return m_content; }
    QMargins outsets() const { return m_outsets; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A size of the content less the outsets.
    QSize within(QSize size) const;
    bool sideways() const { return m_outsets.left() > 0 || m_outsets.right() > 0; }
    QWidget* findHost() const;
    void adopt();
    void unwatch();
    void release();
    void place();

    QPointer<QWidget> m_content;
    QMargins m_outsets;
    // The ancestor the content is laid in when it reaches sideways, and the widgets between it and here.
    QPointer<QWidget> m_host;
    QList<QPointer<QWidget>> m_between;
    bool m_disabledHere = false;
};

} // namespace nolvar
