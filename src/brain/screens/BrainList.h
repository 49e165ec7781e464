#pragma once

#include "brain/screens/BrainModel.h"
#include "brain/screens/BrainRow.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace nolvar {

class KeptPictures;

// The Brain list: its day sections, each under its day (none for search results), and one painted row per
// entry. It is as tall as its rows and sits in the page's scroll area; a paint draws only the lines in the
// exposed part, so ten thousand entries cost no more to draw than ten. Rows whose summary is pending tick
// every second while the list is shown, and their bar's fill moves over 0.3 s.
class BrainList : public QWidget {
    Q_OBJECT
public:
    explicit BrainList(QWidget* parent = nullptr);

    static constexpr double sectionGap = 24;
    static constexpr double headerGap = 4;
    static constexpr int barMoveMs = 300;

    // One line: a day header or an entry.
    struct Line {
        QString header; // the day key of a header line
        bool isHeader = false;
        int row = -1; // index into the entries, in section order
        QRectF rect;
    };

    // The sections and whose entries are the user's own (by the entry's space).
    void setSections(const QList<BrainSection>& sections, std::function<bool(const QString&)> own);
    const QList<Line>& lines() const { return m_lines; }
    const QList<Memory>& entries() const { return m_entries; }
    // The day headers shown, in order.
    QStringList headerTexts() const;
    // The row of an entry in the list's coordinates; none when it is not listed.
    std::optional<QRectF> rowRect(const QString& id) const;
    // The row drawn for an entry now.
    std::optional<BrainRow> row(const QString& id) const;
    // Picture cache (tests).
    void setPictures(KeptPictures* pictures) { m_pictures = pictures; }
    // How many rows the last paint drew (tests and the benchmark).
    int paintedRows() const { return m_painted; }
    bool isTicking() const { return m_tick.isActive(); }

    QSize sizeHint() const override;

signals:
    void openRequested(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Fill {
        double from = 0;
        double to = 0;
        QElapsedTimer clock;
    };
    double layOut(double width, QList<Line>* out) const;
    void relayout();
    int lineAt(const QPointF& point) const;
    qsizetype firstLineBelow(double y) const;
    void setHover(int line);
    void tick();
    void followTicking();
    double fillOf(const QString& id) const;
    void fetchPicture(const QString& path);
    KeptPictures& pictures() const;

    QList<BrainSection> m_sections;
    QList<Memory> m_entries;
    QList<bool> m_own;
    QList<double> m_summaryAdvance;              // measured once per entry
    mutable QHash<int, BrainRow::Texts> m_texts; // per entry, for the width laid out
    double m_laidWidth = -1;
    QList<Line> m_lines;
    double m_height = 0;
    int m_hover = -1;
    int m_pressed = -1;
    int m_painted = 0;
    QHash<QString, int> m_percent;
    QHash<QString, Fill> m_fills;
    QSet<QString> m_fetching;
    QTimer m_tick;
    QTimer m_frame;
    KeptPictures* m_pictures = nullptr;
};

} // namespace nolvar
