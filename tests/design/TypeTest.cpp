/*
 * Checks the type scale, the brand fonts, text styles and labels, line breaking, easing curves and
 * shadows. Expected sizes are fixed numbers where the scale sets them and are measured from the
 * font where they depend on it, so those tests hold for different system fonts. Labels and shadows
 * are also painted into images and judged by their pixels. The tests in the Fonts group register
 * the fonts before asking for a family, and share no other state.
 */
#include "design/BrandText.h"
#include "design/Fonts.h"
#include "design/Motion.h"
#include "design/ShadowToken.h"
#include "design/TextStep.h"
#include "design/WordLines.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

TEST(TextStep, scaleOfSizesAndTargetLineHeights) {
    // The target is the size times a ratio that shrinks as the text grows: 15 × 1.5 = 22.5, 23 ×
    // 1.36 = 31.28, 52 × 1.08 = 56.16. The long decimals are such products as a double holds them.
    const std::tuple<TextStep, int, double> cases[] = {
        {TextStep::xs, 11, 16.5},    {TextStep::sm, 13, 19.5},  {TextStep::base, 15, 22.5},
        {TextStep::lg, 18, 27},      {TextStep::xl, 23, 31.28}, {TextStep::xxl, 28, 36.120000000000005},
        {TextStep::xxxl, 34, 41.48}, {TextStep::x4, 42, 48.3},  {TextStep::x5, 52, 56.160000000000004},
    };
    for (const auto& [step, size, target] : cases) {
        EXPECT_EQ(textSize(step), size);
        EXPECT_DOUBLE_EQ(targetLineHeight(step), target);
    }
    // The list runs from the smallest step to the largest.
    EXPECT_EQ(allTextSteps.front(), TextStep::xs);
    EXPECT_EQ(allTextSteps.back(), TextStep::x5);
}

TEST(Fonts, brandFontsRegisterOnceFromTheirWebFontFiles) {
    registerFonts();
    // Counted after the first call, so that only what the second one adds would show.
    const int families = int(QFontDatabase::families().size());
    registerFonts();
    EXPECT_EQ(int(QFontDatabase::families().size()), families);
    // Both faces are WOFF2 files; they load as they are.
    EXPECT_EQ(monoFamily(), QStringLiteral("Geist Mono"));
    EXPECT_EQ(serifFamily(), QStringLiteral("Instrument Serif"));
    // QFontInfo tells which face Qt really uses. If the file had not loaded, the QFont would still
    // carry the requested name, but this would report a substitute.
    EXPECT_EQ(QFontInfo(serifFont(TextStep::lg)).family(), serifFamily());
    EXPECT_EQ(serifFont(TextStep::lg).pixelSize(), 18);
}

TEST(Fonts, monoFontKeepsTheRequestedWeight) {
    registerFonts();
    const QFont bold = monoFont(TextStep::sm, QFont::Bold);
    EXPECT_EQ(bold.pixelSize(), 13);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_EQ(QFontInfo(bold).family(), monoFamily());
    // A substitute with letters of varying width would fail here.
    EXPECT_TRUE(QFontInfo(bold).fixedPitch());
}

TEST(BrandText, headingsTrackTighterAndSpacingIsNeverNegative) {
    const BrandText heading{TextStep::xxl, true, QFont::Bold};
    // Equals 28 × -0.016: the tracking grows with the size, and the minus sign draws the letters
    // together.
    EXPECT_DOUBLE_EQ(heading.tracking(), -0.448);
    EXPECT_NEAR(heading.font().letterSpacing(), -0.448, 1.0 / 64); // Qt keeps 1/64 point steps
    EXPECT_EQ(heading.font().family(), serifFamily());
    const BrandText body{TextStep::base, false, semibold};
    // Body text is not tracked at all.
    EXPECT_EQ(body.tracking(), 0.0);
    EXPECT_EQ(body.font().weight(), semibold);
    EXPECT_EQ(body.font().pixelSize(), 15);
    for (TextStep step : allTextSteps) {
        for (bool h : {false, true}) {
            const BrandText t{step, h, QFont::Normal};
            EXPECT_GE(t.lineSpacing(), 0.0);
            // Half of the extra space goes on each side of the text, so a single line is also
            // centred in its target height.
            EXPECT_EQ(t.padding(), t.lineSpacing() / 2);
            // The font's own line height, before any spacing. If it were 18 at size 15, the
            // spacing would be 22.5 - 18 = 4.5 and the padding 2.25. A font already taller than
            // the target gets no spacing, since a negative one would push lines into each other.
            const double natural =
                lineHeight(h ? std::optional(serifFamily()) : std::nullopt, textSize(step));
            if (natural <= targetLineHeight(step))
                EXPECT_NEAR(t.lineSpacing() + natural, targetLineHeight(step), 1e-9);
            else
                EXPECT_EQ(t.lineSpacing(), 0.0);
        }
    }
}

TEST(BrandText, aLabelOccupiesAboutTheTargetHeightPerLine) {
    BrandLabel label(QStringLiteral("Heading"), BrandText{TextStep::xl, true, QFont::Normal});
    // A size hint is in whole pixels while the target is 31.28, and the font rounds as well, hence
    // the allowance of 2.
    EXPECT_NEAR(label.sizeHint().height(), targetLineHeight(TextStep::xl), 2.0);
}

TEST(BrandText, aLabelThatDoesNotWrapMeasuresItsLine) {
    const BrandText style{TextStep::lg, false, QFont::Normal};
    BrandLabel wrapping(QStringLiteral("One line of text"), style);
    BrandLabel single(QStringLiteral("One line of text"), style);
    single.setWordWrap(false);
    EXPECT_GT(single.sizeHint().width(), 0);
    // The text is short enough for one line either way, so turning wrapping off must not change
    // the size.
    EXPECT_EQ(single.sizeHint(), wrapping.sizeHint());
    // With the minimum equal to the hint, a layout that respects it cannot squeeze the line.
    EXPECT_EQ(single.minimumSizeHint(), single.sizeHint());
}

TEST(BrandText, aLabelThatDoesNotWrapPlacesItsLineByTheAlignment) {
    // The leftmost inked column of the label drawn 400 points wide.
    auto inkStart = [](Qt::Alignment alignment) {
        BrandLabel label(QStringLiteral("Short"), BrandText{TextStep::lg, false, QFont::Normal});
        label.setWordWrap(false);
        label.setAlignment(alignment);
        label.resize(400, label.sizeHint().height());
        const QImage image = label.grab().toImage();
        // The corner pixel serves as the background, since the text does not reach it.
        const QRgb background = image.pixel(0, 0);
        // Goes column by column, so the first differing pixel found is also the leftmost.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != background)
                    return x;
        // Nothing was drawn; the check that left is at least 0 catches this.
        return -1;
    };
    const int left = inkStart(Qt::AlignLeft);
    const int centre = inkStart(Qt::AlignHCenter);
    const int right = inkStart(Qt::AlignRight);
    ASSERT_GE(left, 0);
    EXPECT_LT(left, 20);
    // The limits are wide because the word's width depends on the font. If it were 45 wide, it
    // would start near (400 - 45) / 2 = 177 when centred and near 355 at the right.
    EXPECT_GT(centre, 120);
    EXPECT_LT(centre, 200);
    EXPECT_GT(right, 300);
}

// Lines break only between words; a word wider than the line stands alone, cut with an ellipsis.
TEST(WordLines, wrapAtSpacesAndElideAWordTooLongForItsLine) {
    const QFont font = systemFont(15, semibold);
    const QFontMetricsF metrics(font);
    // Widths are measured in the same font, so each case breaks where it should whatever the
    // system font is. The 1 added below keeps rounding from forcing an earlier break.
    const double quarterly = metrics.horizontalAdvance(QStringLiteral("Quarterly"));
    const double whole = metrics.horizontalAdvance(QStringLiteral("Quarterly planning"));
    const QString ellipsis(QChar(0x2026));
    struct Case {
        QString text;
        double width;
        QStringList lines;
    };
    // Spaces and line breaks at the ends vanish and those between words count as one space. Empty
    // text gives no line, not one empty line.
    const Case cases[] = {
        {"Quarterly planning", whole + 1, {"Quarterly planning"}},
        {"Quarterly planning", quarterly + 1, {"Quarterly", "planning"}},
        {"  Quarterly \n planning ", whole + 1, {"Quarterly planning"}},
        {"", 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wordLines(c.text, font, c.width), c.lines) << c.text.toStdString() << " in " << c.width;

    // Narrower than its first word: that word is cut on its own line, the next starts the next line.
    const QStringList narrow = wordLines(QStringLiteral("Quarterly plan"), font, quarterly - 8);
    ASSERT_EQ(narrow.size(), 2);
    EXPECT_TRUE(narrow[0].endsWith(ellipsis)) << narrow[0].toStdString();
    // With the ellipsis taken off, what is left must be the beginning of the word.
    EXPECT_TRUE(QStringLiteral("Quarterly").startsWith(narrow[0].chopped(1)));
    EXPECT_EQ(narrow[1], "plan");
    for (const QString& line : narrow)
        EXPECT_LE(metrics.horizontalAdvance(line), quarterly - 8) << line.toStdString();
}

TEST(Motion, accelerateCurveStartsSlowAndEndsAtOne) {
    const QEasingCurve& c = accelerateCurve();
    EXPECT_NEAR(c.valueForProgress(0), 0, 1e-6);
    EXPECT_NEAR(c.valueForProgress(1), 1, 1e-6);
    // Below the diagonal at a quarter of the way means a slow start; the ease-out curve lies above
    // it there.
    EXPECT_LT(c.valueForProgress(0.25), 0.25);
    EXPECT_GT(easeOut().valueForProgress(0.25), 0.25);
}

TEST(ShadowToken, tokensAndTheirOpacityBySide) {
    EXPECT_EQ(ShadowToken::lg.radius(), 16);
    EXPECT_EQ(ShadowToken::lg.y, 12);
    // The flag picks between two opacities, and true gives the stronger one.
    EXPECT_EQ(ShadowToken::lg.alpha(true), 0.42);
    EXPECT_EQ(ShadowToken::lg.alpha(false), 0.14);
    EXPECT_EQ(ShadowToken::sm, (ShadowToken{1, 2, 0.06, 0.18}));
    EXPECT_EQ(ShadowToken::md, (ShadowToken{2, 8, 0.08, 0.24}));
}

TEST(ShadowToken, paintsASoftShadowBelowTheShape) {
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter p(&image);
        // The shape covers rows 30 to 70. Rows 20 and 80, compared at the end, are each 10 away
        // from it, so only the offset can make them differ.
        paintShadow(p, QRectF(30, 30, 60, 40), 10, ShadowToken::lg, true);
    }
    // Darkest under the shape's centre (moved down), fading out towards the edges of the blur.
    const int centre = qGray(image.pixel(60, 62));
    const int edge = qGray(image.pixel(60, 110));
    const int outside = qGray(image.pixel(2, 2));
    EXPECT_LT(centre, 200);
    EXPECT_GT(edge, centre);
    EXPECT_EQ(outside, 255);
    // Below the shape the shadow reaches further than above it, because it is offset downwards.
    EXPECT_LT(qGray(image.pixel(60, 80)), qGray(image.pixel(60, 20)));
}

// A large shape's shadow is its corners' blur with the edges stretched between them: along each edge it
// is even, with no seam where the pieces meet, at any scale; and it matches a small shape's at the corners.
TEST(ShadowToken, aLargeShapesShadowIsEvenAlongItsEdges) {
    for (const qreal dpr : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(dpr);
        QImage image(QSize(560, 420) * dpr, QImage::Format_ARGB32_Premultiplied);
        // Has to be set before painting: it lets the painter work in the same coordinates at every
        // scale.
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::white);
        const QRectF shape(80, 80, 400, 260);
        {
            QPainter p(&image);
            paintShadow(p, shape, 12, ShadowToken::lg, true);
        }
        // Reads at a point given in the shape's coordinates. pixel() counts real pixels, so at a
        // scale of 1.5 the point 80 is read at 120.
        const auto gray = [&](double x, double y) { return qGray(image.pixel(int(x * dpr), int(y * dpr))); };
        const double reach = ShadowToken::lg.reach();
        // How far from a corner the straight part begins: past the rounding of 12 and the reach of
        // the blur, with 2 to spare.
        const double inner = 12 + reach + 2;
        // Above the shape, to its left and right, below it: one value all along the straight part.
        const struct {
            // A starting point, the step from one sample to the next, and the number of samples.
            // The side edges start 12 lower and take 12 fewer samples, because the shadow is moved
            // down by that much.
            double x0, y0, dx, dy;
            int steps;
        } edges[] = {
            {shape.left() + inner, shape.top() + 4, 1, 0, int(shape.width() - 2 * inner)},
            {shape.left() - 8, shape.top() + inner + 12, 0, 1, int(shape.height() - 2 * inner - 12)},
            {shape.right() + 8, shape.top() + inner + 12, 0, 1, int(shape.height() - 2 * inner - 12)},
            {shape.left() + inner, shape.bottom() + 20, 1, 0, int(shape.width() - 2 * inner)},
        };
        for (const auto& edge : edges) {
            const int first = gray(edge.x0, edge.y0);
            // An edge with no shadow would be perfectly even too, so some darkening is required
            // first.
            EXPECT_LT(first, 255);
            // Each sample is compared with the first, not with its neighbour, so a slow drift
            // fails as well as a seam. One grey level is allowed for rounding.
            for (int i = 0; i < edge.steps; ++i)
                ASSERT_NEAR(gray(edge.x0 + i * edge.dx, edge.y0 + i * edge.dy), first, 1)
                    << "at " << edge.x0 + i * edge.dx << ", " << edge.y0 + i * edge.dy;
        }
        // This point is 76 away from the shape on both axes, beyond the blur.
        EXPECT_EQ(gray(4, 4), 255);
    }
}

} // namespace
