/*
 * Builds a panel from JSON groups: a grid of cells, where a cell stacks a heading over rows of
 * icon tile, label and optional tip. The constructor does the work in one pass and keeps no data,
 * so a changed list or width needs a new panel. Icon names in the JSON go through iconOf, which
 * turns them into Lucide icons for the tiles. The one way out is allRequested, sent when the
 * button is clicked; whoever holds the panel decides what to open.
 */
#include "integrations/ComingSoon.h"

#include "client/Reading.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/InfoTip.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Part.h"
#include "design/Popover.h"
#include "design/TokenLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// Paints a rounded 32 by 32 square with a muted icon in its middle. The colours are looked up for
// this widget during painting and not stored.
class Tile : public QWidget {
public:
    explicit Tile(const Lucide& icon) : m_icon(icon) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Radius::control, Radius::control);
        painter.fillPath(path, Palette::fill.on(this));
        // 16 wide at offset 8 is centred in the tile: 8 + 16 + 8 = 32.
        paintIcon(painter, m_icon, QRectF(8, 8, 16, 16), iconWeight, Palette::textMuted.on(this));
    }

private:
    // A reference, not a copy, so the icon must outlive the tile. iconOf passes on the reference
    // that Lucide::named returns.
    const Lucide& m_icon;
};

} // namespace

const Lucide& ComingSoon::iconOf(const QString& name) {
    static const QList<std::pair<QString, QString>> table = {{"Video", "video"},
                                                             {"MessagesSquare", "messages-square"},
                                                             {"NotebookPen", "notebook-pen"},
                                                             {"Folder", "folder"},
                                                             {"ListTodo", "list-todo"},
                                                             {"CalendarDays", "calendar-days"},
                                                             {"GraduationCap", "graduation-cap"},
                                                             {"Layers", "layers"},
                                                             {"Clapperboard", "clapperboard"},
                                                             {"TrendingUp", "trending-up"},
                                                             {"ListChecks", "list-checks"}};
    // The comparison is case-sensitive: "video" misses the "Video" entry and takes the fallback
    // below.
    for (const auto& [key, icon] : table)
        if (key == name)
            return Lucide::named(icon);
    return Lucide::named(u"blocks");
}

ComingSoon::ComingSoon(const JSONArray& groups, bool compact, QWidget* parent) : QWidget(parent) {
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Spacing::xxl);
    grid->setVerticalSpacing(Spacing::xxxl);
    const int columns = compact ? 1 : 3;
    // Equal stretch shares the width evenly, so a group with long labels does not squeeze its
    // neighbours more than it must.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    int index = 0;
    for (const JSON& group : groups) {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing::md);
        QFont heading = systemFont(11, semibold);
        heading.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
        column->addWidget(
            new TokenLabel(readText(group[QStringLiteral("label")]).toUpper(), heading, Palette::textMuted));
        auto* items = new QVBoxLayout;
        items->setSpacing(Spacing::sm);
        for (const JSON& item : readList(group[QStringLiteral("items")])) {
            auto* row = new QHBoxLayout;
            row->setSpacing(Spacing::md);
            const QString label = readText(item[QStringLiteral("label")]);
            row->addWidget(new Tile(iconOf(readText(item[QStringLiteral("icon")]))));
            row->addWidget(new TokenLabel(label, systemFont(13), Palette::text));
            const QStringList can = readTexts(item[QStringLiteral("can")]);
            // A tip without lines would have nothing to show, so an item with an empty `can` gets
            // none.
            if (!can.isEmpty())
                row->addWidget(
                    new InfoTip(QStringLiteral("What ") + label + QStringLiteral(" will do"), can));
            // Takes the spare width, which keeps tile, label and tip together at the start of the
            // row.
            row->addStretch(1);
            items->addLayout(row);
        }
        column->addLayout(items);
        column->addStretch(1);
        // Fills the grid row by row: with three columns, index 4 lands in row 1, column 1; with
        // one column it lands in row 4, column 0. AlignTop keeps a short group level with the tops
        // of its neighbours.
        grid->addWidget(cell, index / columns, index % columns, Qt::AlignTop);
        ++index;
    }
    auto* all = new MButton(QStringLiteral("All integrations"), &Lucide::named(u"arrow-up-right"),
                            ButtonVariant::ghost, ControlSize::sm);
    connect(all, &QAbstractButton::clicked, this, &ComingSoon::allRequested);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Part(QStringLiteral("Coming soon"), std::nullopt, all, content));
}

} // namespace nolvar

#include "moc_ComingSoon.cpp"
