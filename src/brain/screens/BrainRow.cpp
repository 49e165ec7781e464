/*
 * Measures, words and paints one entry as a row: a leading picture or tile, a title line with its
 * marks, and one detail line. A single choice of detail drives the height, the cut texts and the
 * painting, so all three must agree on it and on the gaps between the pieces. The summary's
 * advance gives a line count and a height, the texts are then cut for the same count, and painting
 * uses those texts or cuts them itself. Fonts, line heights, character advances and rendered icons
 * are kept in function statics for the life of the process.
 */
#include "brain/screens/BrainRow.h"

#include "brain/views/SourceMark.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ProductLogo.h"
#include "design/Shapes.h"
#include "design/wording/Format.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>

#include <algorithm>

namespace nolvar {

namespace {

// The picture frame is 44 × 32 and the tile 32 × 32, both starting 2 points below the content's
// top, so either ends 34 points down. heightFor() takes that sum as the least height of the
// content.
constexpr double markWidth = 44;
constexpr double tileSide = 32;
constexpr double markTop = 2;

// Built on the first call rather than when the program loads, because fonts need the running
// application. The rows share the one font by reference.
const QFont& titleFont() {
    static const QFont font = systemFont(15, semibold);
    return font;
}
const QFont& detailFont() {
    static const QFont font = systemFont(13);
    return font;
}
const QFont& badgeFont() {
    static const QFont font = systemFont(11, semibold);
    return font;
}
const QFont& sourceFont() {
    static const QFont font = systemFont(11);
    return font;
}

bool hasLogo(const QString& source) {
    return SourceMark::hasLogo(source);
}

// The summary on one line: line breaks read as spaces.
QString flat(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// Line heights, measured once: a long list asks for them for every row.
struct LineHeights {
    double title;
    double detail;
    double detailSpacing;
    double bar;
};

const LineHeights& lineHeights() {
    // The title line counts as at least 20 points, the height of the project badge painted on it,
    // so the badge cannot run into the detail line when the font is lower than that.
    static const LineHeights heights{std::max(QFontMetricsF(titleFont()).height(), 20.0),
                                     QFontMetricsF(detailFont()).height(),
                                     QFontMetricsF(detailFont()).lineSpacing(), SummaryBar::height()};
    return heights;
}

double titleLineHeight() {
    return lineHeights().title;
}

// A picture takes 44 points, the kind tile 32.
double leadingWidth(const Memory& memory) {
    return memory.picture.isEmpty() ? tileSide : markWidth;
}

double textWidthOf(const Memory& memory, double rowWidth) {
    // The last 12 is the gap between mark and text. A 400-point row leaves 400 - 24 - 32 - 12 =
    // 332 points beside a tile and 320 beside a picture. paint() reaches the same width from its
    // own coordinates; if the two differed, texts would be cut for the wrong column.
    return std::max(0.0, rowWidth - 2 * BrainRow::padding - leadingWidth(memory) - 12);
}

// Icons drawn once per name, colour, size and scale, then blitted: a list draws the same few icons in
// every row, and stroking their paths each time costs more than the rest of a row.
void paintCachedIcon(QPainter& painter, QStringView name, const QRectF& rect, const QColor& color) {
    static QHash<QString, QPixmap> cache;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The scale is part of the key, so a window moved to a display of another density gets icons
    // drawn for it instead of stretched ones. The height is not, so an icon name must keep to one
    // height per width.
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(name).arg(color.rgba()).arg(rect.width()).arg(scale);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The pixmap is sized in device pixels, rounded up so that no edge is lost: a 13-point
        // icon at scale 1.5 needs 19.5 and gets 20.
        QPixmap pixmap(QSize(int(std::ceil(rect.width() * scale)), int(std::ceil(rect.height() * scale))));
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter icon(&pixmap);
        icon.setRenderHint(QPainter::Antialiasing);
        paintIcon(icon, Lucide::named(name), QRectF(QPointF(0, 0), rect.size()), iconWeight, color);
        icon.end();
        it = cache.insert(key, pixmap);
    }
    painter.drawPixmap(rect.topLeft(), *it);
}

// A product's logo, drawn once per kind, size, scale and appearance (it is read from the app's images).
void paintCachedLogo(QPainter& painter, const QString& kind, const QRectF& rect, const QWidget* on) {
    static QHash<QString, QPixmap> cache;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The resolved brand colour stands for the appearance here: it changes the key when light and
    // dark resolve to different colours, and the logo is then drawn anew.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(kind)
                            .arg(rect.width())
                            .arg(scale)
                            .arg(Palette::brandSoft.on(on).rgba());
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPixmap pixmap(QSize(int(std::ceil(rect.width() * scale)), int(std::ceil(rect.height() * scale))));
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter logo(&pixmap);
        ProductLogo{kind, rect.width()}.paint(logo, QRectF(QPointF(0, 0), rect.size()), on);
        logo.end();
        it = cache.insert(key, pixmap);
    }
    painter.drawPixmap(rect.topLeft(), *it);
}

// One line of text, left-aligned and centred vertically in `rect`, drawn at its baseline: cheaper than
// the rectangle form of drawText, which lays the text out again on every call. Texts are already cut.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    // Centres ascent plus descent in the rectangle, then goes down by the ascent. In a 20-point
    // line with ascent 14 and descent 4, the baseline lies 1 + 14 = 15 points below the top.
    const double baseline =
        rect.top() + (rect.height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
    painter.drawText(QPointF(rect.left(), baseline), text);
}

} // namespace

// The order of the tests is the priority. A pending summary shows the bar even when an older
// summary text is there, and "Not summarized" needs a state that is set but neither a summary nor
// labels.
BrainRow::Detail BrainRow::detailOf(const Memory& memory) {
    if (memory.summaryState == QLatin1String("pending"))
        return Detail::bar;
    if (!memory.summary.isEmpty())
        return Detail::summary;
    if (!memory.labels.isEmpty())
        return Detail::labels;
    if (!memory.summaryState.isEmpty())
        return Detail::notSummarized;
    return Detail::none;
}

// The bar and the empty detail give an empty text, which descriptionOf() relies on to add no part
// for them.
QString BrainRow::detailText(const Memory& memory) {
    switch (detailOf(memory)) {
    case Detail::summary:
        return flat(memory.summary);
    case Detail::labels:
        return memory.labels.join(QStringLiteral(", "));
    case Detail::notSummarized:
        return QStringLiteral("Not summarized");
    default:
        return {};
    }
}

QString BrainRow::titleOf(const Memory& memory) {
    return memory.title.isEmpty() ? QStringLiteral("Untitled") : memory.title;
}

QString BrainRow::descriptionOf(const Memory& memory, bool own, const QString& today) {
    // Every kind other than "note" is worded as a séance, the same two-way split paint() makes for
    // the tile.
    QStringList parts{memory.kind == QLatin1String("note") ? QStringLiteral("Note")
                                                           : QStringLiteral("Séance")};
    if (const QString day = memory.dayKey(); !day.isEmpty())
        parts << dayLabel(day, today);
    if (own)
        parts << QStringLiteral("Personal");
    if (!memory.project.isEmpty())
        parts << memory.project;
    if (const auto name = sourceLabel(memory.source, memory.sourcePlace))
        parts << SourceMark::sentence(memory.source, *name, memory.sourcePlace);
    // Pending comes first, as the bar has no text of its own. The summary is trimmed before its
    // first line is taken, so one that opens with blank lines still gives words.
    if (memory.summaryState == QLatin1String("pending"))
        parts << QStringLiteral("Summarizing");
    else if (detailOf(memory) == Detail::summary)
        parts << memory.summary.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    else if (const QString detail = detailText(memory); !detail.isEmpty())
        parts << detail;
    return parts.join(QStringLiteral(" · "));
}

double BrainRow::summaryAdvance(const Memory& memory) {
    if (memory.summary.isEmpty())
        return 0;
    static const QFontMetricsF metrics(detailFont());
    // Shaping ten thousand summaries takes long; the sum of each character's advance is close enough to
    // tell one line from two, and the row cuts its text to its width anyway. Other scripts are shaped.
    static std::vector<float> advances(0x2000, -1.0f);
    // The table covers code units below 0x2000, with -1 for those not measured yet. One character
    // past it, such as the curly apostrophe U+2019, sends the whole summary to the shaping path.
    double sum = 0;
    for (const QChar c : memory.summary) {
        const char16_t code = c.unicode();
        // No mark or surrogate comes before U+0300.
        if (code >= 0x300 && (code >= advances.size() || c.isMark() || c.isSurrogate()))
            return metrics.horizontalAdvance(flat(memory.summary));
        // A line break is measured as a space, since flat() turns it into one before the text is
        // drawn.
        if (advances[code] < 0)
            advances[code] = float(metrics.horizontalAdvance(code == u'\n' ? QChar(u' ') : c));
        sum += advances[code];
    }
    return sum;
}

// Two lines is the most a summary gets. In a 332-point column an advance of 332 stays on one line,
// while 340 and 3000 both give two.
int BrainRow::summaryLinesAt(const Memory& memory, double width, double summaryAdvance) {
    return summaryAdvance <= textWidthOf(memory, width) ? 1 : 2;
}

double BrainRow::heightFor(const Memory& memory, double width) {
    return heightFor(memory, width, summaryAdvance(memory));
}

// Adds up the vertical steps that paint() takes, so a gap changed in one must change in the other.
double BrainRow::heightFor(const Memory& memory, double width, double summaryAdvance) {
    const LineHeights& lines = lineHeights();
    double text = lines.title;
    switch (detailOf(memory)) {
    case Detail::bar:
        // 2 points separate the title from the detail, and the bar sits 4 points lower still, as
        // where paint() puts it.
        text += 2 + 4 + lines.bar;
        break;
    case Detail::summary:
        text += 2 + summaryLinesAt(memory, width, summaryAdvance) * lines.detailSpacing;
        break;
    case Detail::labels:
    case Detail::notSummarized:
        text += 2 + lines.detail;
        break;
    case Detail::none:
        break;
    }
    // With a 20-point title and no detail, the mark decides: 24 + max(34, 20) = 58. Rounding up
    // keeps a fraction of a point from cutting the last line.
    return std::ceil(2 * padding + std::max(markTop + tileSide, text));
}

// The width is that of the text column, not of the row, and the line count must be the one the
// height was worked out with, or a second line would be drawn below the row.
BrainRow::Texts BrainRow::textsFor(const Memory& memory, bool own, double width, int summaryLines) {
    static const QFontMetricsF titleMetrics(titleFont());
    static const QFontMetricsF badgeMetrics(badgeFont());
    static const QFontMetricsF sourceMetrics(sourceFont());
    static const QFontMetricsF detailMetrics(detailFont());
    Texts t;
    const std::optional<QString> source = sourceLabel(memory.source, memory.sourcePlace);
    t.hasSource = source.has_value();
    const QString sourceText = !source ? QString()
                               : memory.source != QLatin1String("mac") && !memory.sourcePlace.isEmpty()
                                   ? memory.sourcePlace
                                   : *source;
    // Adds up what the marks take after the title, each with the 8-point gap before it. These
    // widths repeat the cursor's steps in paint().
    double marks = 0;
    if (own)
        marks += 8 + 13;
    t.badgeWidth = std::min(badgeMetrics.horizontalAdvance(memory.project), 160.0);
    if (!memory.project.isEmpty()) {
        marks += 8 + t.badgeWidth + 16;
        // The half point of slack keeps a text measured at exactly this width from being elided
        // through rounding.
        t.project = badgeMetrics.elidedText(memory.project, Qt::ElideRight, t.badgeWidth + 0.5);
    }
    if (source) {
        t.sourceWidth = std::min(sourceMetrics.horizontalAdvance(sourceText), 160.0);
        marks += 8 + 14 + 6 + t.sourceWidth;
        t.source = sourceMetrics.elidedText(sourceText, Qt::ElideRight, t.sourceWidth + 0.5);
    }
    const QString title = titleOf(memory);
    // The title takes what the marks leave. In 332 points, the lock (21) and a 50-point project
    // name (8 + 50 + 16 = 74) leave it at most 237; with no room left its width is zero.
    t.titleWidth = std::min(titleMetrics.horizontalAdvance(title), std::max(0.0, width - marks));
    t.title = titleMetrics.elidedText(title, Qt::ElideRight, t.titleWidth + 0.5);

    switch (detailOf(memory)) {
    case Detail::summary: {
        const QString summary = flat(memory.summary);
        // The line count may come from summed advances, so a summary judged to fit can be slightly
        // too wide; eliding covers that.
        if (summaryLines == 1) {
            t.first = detailMetrics.elidedText(summary, Qt::ElideRight, width);
            break;
        }
        // Only the first line is laid out, to find where word wrapping breaks it. The rest goes on
        // the second line and is elided there.
        QTextLayout layout(summary, detailFont());
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(width);
        layout.endLayout();
        // If the first line holds 48 characters, they go to the first text and everything from
        // index 48 to the second. Trimming drops the space at the break, which would otherwise
        // indent the second line.
        const int cut = first.textStart() + first.textLength();
        t.first = summary.left(cut).trimmed();
        t.second = detailMetrics.elidedText(summary.mid(cut).trimmed(), Qt::ElideRight, width);
        break;
    }
    case Detail::labels:
    case Detail::notSummarized:
        t.first = detailMetrics.elidedText(detailText(memory), Qt::ElideRight, width);
        break;
    default:
        break;
    }
    return t;
}

double BrainRow::textWidth(const Memory& memory, double rowWidth) {
    return textWidthOf(memory, rowWidth);
}

void BrainRow::paint(QPainter& painter, const QRectF& rect, const QWidget* on) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (hover)
        painter.fillPath(roundedPath(rect, radius), Palette::surface.on(on));
    // Set after the hover surface is filled, so a press dims the row's content but not its
    // background.
    if (pressed)
        painter.setOpacity(0.7);
    const QRectF content = rect.adjusted(padding, padding, -padding, -padding);

    // The leading mark: the picture wins over the kind tile.
    if (!memory.picture.isEmpty()) {
        const QRectF frame(content.left(), content.top() + markTop, markWidth, tileSide);
        const QPainterPath clip = roundedPath(frame, Radius::control);
        painter.save();
        painter.setClipPath(clip);
        painter.fillPath(clip, Palette::fill.on(on));
        // Until the picture is decoded the frame shows its plain fill. The title does not move
        // when the picture arrives, since leadingWidth() goes by the path and not by the image.
        if (!picture.isNull()) {
            // Scales the picture to cover the frame and lets the clip cut the overhang. A 160 × 90
            // image becomes about 57 × 32 and loses some 6 points on each side.
            const QSizeF scaled = QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(frame.center().x() - scaled.width() / 2,
                                     frame.center().y() - scaled.height() / 2, scaled.width(),
                                     scaled.height()),
                              picture);
        }
        painter.restore();
        // Drawn after the restore, so the clip does not shave the border's outer edge.
        painter.setPen(QPen(Palette::line.on(on), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(innerBorderPath(frame, Radius::control));
    } else {
        const bool note = memory.kind == QLatin1String("note");
        const QRectF tile(content.left(), content.top() + markTop, tileSide, tileSide);
        painter.fillPath(roundedPath(tile, Radius::control),
                         (note ? Palette::fill : Palette::brandSoft).on(on));
        paintCachedIcon(painter, note ? u"notebook-pen" : u"file-audio",
                        QRectF(tile.center().x() - 8, tile.center().y() - 8, 16, 16),
                        (note ? Palette::textMuted : Palette::brandText).on(on));
    }

    // The title line: the marks keep their size, the title is cut first.
    const double x = content.left() + leadingWidth(memory) + 12;
    const double width = std::max(0.0, content.right() - x);
    const double lineHeight = titleLineHeight();
    const double midY = content.top() + lineHeight / 2;
    // Texts handed over by the list must have been cut for this same width and line count; they
    // are not checked here.
    const Texts t = texts ? *texts : textsFor(memory, own, width, summaryLines);
    const double titleWidth = t.titleWidth;
    painter.setFont(titleFont());
    painter.setPen(Palette::text.on(on));
    drawLine(painter, QRectF(x, content.top(), titleWidth + 1, lineHeight), t.title);
    // From here the cursor moves right by each mark's gap and width, in the order lock, project,
    // source. A mark that is absent takes no room.
    double cursor = x + titleWidth;
    if (own) {
        cursor += 8;
        paintCachedIcon(painter, u"lock", QRectF(cursor, midY - 6.5, 13, 13), Palette::textFaint.on(on));
        cursor += 13;
    }
    if (!memory.project.isEmpty()) {
        cursor += 8;
        const QRectF capsule(cursor, midY - 10, t.badgeWidth + 16, 20);
        painter.fillPath(roundedPath(capsule, Radius::control), Palette::brandSoft.on(on));
        painter.setFont(badgeFont());
        painter.setPen(Palette::brandText.on(on));
        drawLine(painter, capsule.adjusted(8, 0, -8, 0), t.project);
        cursor = capsule.right();
    }
    if (t.hasSource) {
        cursor += 8;
        const QRectF mark(cursor, midY - 7, 14, 14);
        if (hasLogo(memory.source))
            paintCachedLogo(painter, memory.source, mark, on);
        else
            paintCachedIcon(painter,
                            memory.source == QLatin1String("mac") ? u"app-window" : u"message-circle", mark,
                            Palette::textMuted.on(on));
        painter.setFont(sourceFont());
        painter.setPen(Palette::textMuted.on(on));
        drawLine(painter, QRectF(mark.right() + 6, content.top(), t.sourceWidth + 1, lineHeight), t.source);
    }

    // The detail line.
    const double top = content.top() + lineHeight + 2;
    const QFont& font = detailFont();
    static const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Palette::textMuted.on(on));
    switch (detailOf(memory)) {
    case Detail::bar:
        bar.paint(painter, QRectF(x, top + 4, width, SummaryBar::height()), on);
        break;
    case Detail::summary:
    case Detail::labels:
    case Detail::notSummarized:
        drawLine(painter, QRectF(x, top, width, metrics.height()), t.first);
        // The second text is empty for labels and for a summary that ended on its first line; the
        // row keeps its height either way.
        if (!t.second.isEmpty())
            drawLine(painter, QRectF(x, top + metrics.lineSpacing(), width, metrics.height()), t.second);
        break;
    case Detail::none:
        break;
    }
    painter.restore();
}

} // namespace nolvar
