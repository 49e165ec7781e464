#include "design/Icon.h"
#include "design/BrandMark.h"
#include "design/Lucide.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

TEST(Lucide, theSetHoldsTheHundredAndTwoIcons) {
    const QStringList names = Lucide::names();
    EXPECT_EQ(names.size(), 102);
    for (const QString& name :
         {QStringLiteral("app-window"), QStringLiteral("linkedin"), QStringLiteral("calendar-days"),
          QStringLiteral("notebook-pen"), QStringLiteral("x")})
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    for (const QString& name : names) {
        const Lucide& icon = Lucide::named(name);
        EXPECT_EQ(icon.name, name);
        EXPECT_FALSE(icon.stroke.path().isEmpty()) << name.toStdString();
        // Everything lies on the 24-unit grid (round caps may reach a little beyond in drawing).
        const QRectF bounds = icon.stroke.path().boundingRect();
        EXPECT_TRUE(QRectF(-0.5, -0.5, 25, 25).contains(bounds)) << name.toStdString();
        EXPECT_EQ(icon.fill.has_value(), name == QStringLiteral("key-round")) << name.toStdString();
    }
    EXPECT_EQ(Lucide::find(u"notebook"), nullptr);
    EXPECT_EQ(&Lucide::named(u"archive"), &Lucide::named(u"archive")); // parsed once, shared
}

TEST(Lucide, chipKeywordsMapToIcons) {
    const std::pair<const char*, const char*> cases[] = {
        {"history", "history"},
        {"list-checks", "list-checks"},
        {"gavel", "gavel"},
        {"folder", "folder"},
        {"calendar", "calendar-days"},
        {"lightbulb", "lightbulb"},
        {"Calendar", "brain"},
        {"", "brain"},
        {"calendar-days", "brain"},
    };
    for (const auto& [keyword, icon] : cases)
        EXPECT_EQ(chipIcon(QString::fromLatin1(keyword)).name, QString::fromLatin1(icon)) << keyword;
}

TEST(Icon, lineWidthScalesWithSize) {
    EXPECT_NEAR(iconLineWidth(16, 1.75), 1.1667, 1e-4);
    EXPECT_EQ(iconLineWidth(24, 2), 2.0);
    const QPainterPath fitted = fitIconPath(Lucide::named(u"square").stroke.path(), QRectF(10, 0, 48, 24));
    // Scaled by min(48, 24) / 24 = 1 and centred horizontally: the 24-grid starts at x = 22.
    EXPECT_NEAR(fitted.boundingRect().left(), 22 + 3, 1e-6);
}

TEST(Icon, zeroLengthSegmentsDrawRoundDots) {
    // "info" has the dot M12 8h.01: with round caps it shows as a dot as wide as the stroke.
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paintIcon(p, Lucide::named(u"info"), QRectF(0, 0, 48, 48), 2, Qt::black);
    }
    EXPECT_GT(qAlpha(image.pixel(24, 16)), 200); // the dot at (12, 8) of the grid
    EXPECT_EQ(qAlpha(image.pixel(24, 20)), 0);   // between the dot and the stem
}

TEST(Icon, keyRoundFillsItsDot) {
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paintIcon(p, Lucide::named(u"key-round"), QRectF(0, 0, 96, 96), 0.1, Qt::black);
    }
    // The dot's centre (16.5, 7.5) is solid even with a hairline stroke.
    EXPECT_GT(qAlpha(image.pixel(66, 30)), 200);
}

TEST(BrandMark, outlineHasAHoleUnderTheEvenOddRule) {
    const QPainterPath& mark = brandMarkPath();
    EXPECT_EQ(mark.fillRule(), Qt::OddEvenFill);
    EXPECT_FALSE(mark.contains(QPointF(50, 50))); // the inner square is a hole
    EXPECT_TRUE(mark.contains(QPointF(50, 30)));  // the body
    EXPECT_FALSE(mark.contains(QPointF(8, 8)));   // outside the cross
    EXPECT_EQ(mark.boundingRect(), QRectF(4, 4, 92, 92));
    // Symmetric about the centre.
    for (const QPointF p : {QPointF(30, 10), QPointF(12, 45), QPointF(75, 22), QPointF(41, 41)})
        EXPECT_EQ(mark.contains(p), mark.contains(QPointF(100 - p.x(), 100 - p.y())));
    Mark small(16, true);
    EXPECT_TRUE(small.isSmall());
    EXPECT_EQ(small.accessibleName(), QStringLiteral("Nolvar"));
}

} // namespace
