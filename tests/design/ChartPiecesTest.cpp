// The chart pieces of the design system: the perceptual colour mix the map of uses shades its tiles with, the
// ring arc's sweep from 12 o'clock, and the floating card's size.

#include "design/ChartCard.h"
#include "design/RingArc.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace nolvar;

TEST(ChartPieces, PerceptualMixKeepsItsEnds) {
    const QColor fill(0xEE, 0xF5, 0xFF);
    const QColor accent(0x00, 0x67, 0xFF);
    EXPECT_EQ(mixPerceptual(fill, accent, 0).rgb(), fill.rgb());
    EXPECT_EQ(mixPerceptual(fill, accent, 1).rgb(), accent.rgb());
    EXPECT_EQ(mixPerceptual(fill, accent, 7).rgb(), accent.rgb());
    EXPECT_EQ(mixPerceptual(fill, accent, std::numeric_limits<double>::quiet_NaN()).rgb(), fill.rgb());
    // Halfway between black and white in OKLab is a lighter grey than the sRGB halfway.
    const QColor grey = mixPerceptual(Qt::black, Qt::white, 0.5);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_NEAR(grey.red(), 99, 2);
}

TEST(ChartPieces, ArcsRunClockwiseFromTwelve) {
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A quarter turn: from 12 o'clock to 3 o'clock.
    RingArc{QPointF(50, 50), 40, 8, 0, 0.25, Qt::red, Qt::FlatCap}.paint(painter);
    painter.end();
    EXPECT_EQ(image.pixelColor(70, 16).red(), 255); // upper right
    EXPECT_EQ(image.pixelColor(30, 16).alpha(), 0); // upper left stays empty
    EXPECT_EQ(image.pixelColor(70, 84).alpha(), 0); // lower right stays empty
}

TEST(ChartPieces, CardsKeepTheirMinimumWidth) {
    ChartCard card;
    card.lines.append({"7 Mar", 11, QFont::Normal, Palette::textMuted, false, 0, {}, {}});
    EXPECT_EQ(card.size().width(), 160);
    card.minWidth = 176;
    EXPECT_EQ(card.size().width(), 176);
    EXPECT_GT(card.size().height(), 2 * ChartCard::padding);
}
