#pragma once

#include "design/Metrics.h"

#include <QScrollArea>

class QHBoxLayout;
class QVBoxLayout;

namespace nolvar {

// A screen laid out with the kit: a scrolling column on the canvas colour, at most 1200 points wide (plus
// 24 on each side) and centred, headed by a large serif title (two lines at most) with the screen's
// buttons beside it, or under it when both do not fit on one line. 48 points above (16 when compact),
// 32 under the header, 64 at the bottom.
class Page : public QScrollArea {
    Q_OBJECT
public:
    // `actions` may be empty; the page takes ownership of every widget given.
    Page(const QString& title, const QList<QWidget*>& actions, QWidget* content, QWidget* parent = nullptr);

    static constexpr int maxColumnWidth = 1200;
    static constexpr int sidePadding = Spacing::xl;

    QString title() const;
    void setTitle(const QString& title);
    QWidget* content() const { return m_content; }
    // The column (title, actions and content) and the header inside it, for tests.
    QWidget* column() const { return m_column; }
    QWidget* header() const;
    // Whether the actions sit beside the title (true) or under it.
    bool headerIsOneRow() const;
    // The title's lines as laid out now (the last one cut with an ellipsis when the title is longer).
    QStringList titleLines() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Body;
    class Header;
    class Title;
    void updateTopPadding();

    QWidget* m_content;
    QWidget* m_column;
    Header* m_header;
    QVBoxLayout* m_columnLayout;
};

} // namespace nolvar
