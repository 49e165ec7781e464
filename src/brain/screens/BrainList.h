#pragma once

#include "brain/model/BrainModel.h"
#include "brain/screens/BrainRow.h"
#include "design/ListRows.h"
#include "design/ListView.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QTimer>

#include <optional>

namespace nolvar {

class KeptPictures;

// The Brain list: its day sections, each under its day (none for search results), and one painted row per
// entry. It is as tall as its rows and sits in the page's scroll area; a paint draws only the lines in the
// exposed part, so ten thousand entries cost no more to draw than ten. Rows whose summary is pending tick
// every second while the list is shown, and their bar's fill moves over 0.3 s. Return opens the entry on the
// keyboard's row.
class BrainList : public ListView {
    Q_OBJECT
public:
    explicit BrainList(QWidget* parent = nullptr);
    // Whether the picture of `path` is on its way.
    bool fetching(const QString& path) const { return m_fetching.contains(path); }

    static constexpr double sectionGap = 24;
    static constexpr double headerGap = 4;
    static constexpr int barMoveMs = 300;

    // The sections and whose entries are the user's own (by the entry's space).
    void setSections(const QList<BrainSection>& sections, std::function<bool(const QString&)> own);
    // The lines shown: day headers and entries (their record is an index into entries()). Their texts are
    // read through the model, which words each line only when asked.
    const QList<ListRows::Line>& lines() const { return m_rows.lines(); }
    // The entries shown, in order (copies: the list keeps the sections' own).
    QList<Memory> entries() const;
    // The day headers shown, in order.
    QStringList headerTexts() const;
    // The row of an entry in the list's coordinates; none when it is not listed.
    std::optional<QRectF> rowRect(const QString& id) const;
    // The row drawn for an entry now.
    std::optional<BrainRow> row(const QString& id) const;
    // Picture cache (tests).
    void setPictures(KeptPictures* pictures) { m_pictures = pictures; }
    bool isTicking() const { return m_tick.isActive(); }

signals:
    void openRequested(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Fill {
        double from = 0;
        double to = 0;
        QElapsedTimer clock;
    };
    // The lines with their texts worded when asked: a list of ten thousand entries would spend longer on
    // texts for screen readers than on everything else it does before it is first drawn.
    struct Rows : ListRows {
        BrainList* list = nullptr;
        QVariant data(const QModelIndex& index, int role) const override;
    };
    struct Look : ListDelegate {
        BrainList* list = nullptr;
        QList<QRectF> layOut(const QAbstractItemModel& model, int width) const override;
        void paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                   const ListItemState& state, const QWidget* on) const override;
    };

    BrainRow rowLook(int line, const ListItemState& state) const;
    void tick();
    void followTicking();
    double fillOf(const QString& id) const;
    void fetchPicture(const QString& path);
    KeptPictures& pictures() const;

    QList<BrainSection> m_sections;
    Rows m_rows;
    Look m_look;
    QHash<int, QString> m_days;     // the day key of each header line
    QList<const Memory*> m_entries; // into m_sections, which the list never changes in place
    QList<bool> m_own;
    QList<double> m_summaryAdvance;              // measured once per entry
    mutable QHash<int, BrainRow::Texts> m_texts; // per entry, for the width laid out
    QHash<QString, int> m_percent;
    QHash<QString, Fill> m_fills;
    QSet<QString> m_fetching;  // pictures on their way
    QSet<QString> m_unfetched; // pictures that failed since the list last appeared
    QTimer m_tick;
    QTimer m_frame;
    KeptPictures* m_pictures = nullptr;
};

} // namespace nolvar
