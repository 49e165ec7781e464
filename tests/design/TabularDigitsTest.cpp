#include "design/TabularDigits.h"
#include "design/BrandText.h"
#include "design/Fonts.h"
#include "design/Palette.h"
#include "design/TextStep.h"
#include "design/TokenLabel.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <optional>

using namespace nolvar;

namespace {

// A font whose digits differ in width ('1' narrower than '0'), which is what the cells are for.
std::optional<QFont> proportionalDigits() {
    QList<QFont> candidates{serifFont(TextStep::xl), systemFont(15, semibold), systemFont(13)};
    for (const QString& family : QFontDatabase::families()) {
        QFont font(family);
        font.setPixelSize(15);
        candidates << font;
    }
    for (const QFont& font : candidates) {
        const QFontMetricsF m(font);
        if (m.horizontalAdvance(QChar(u'1')) + 0.5 < m.horizontalAdvance(QChar(u'0')))
            return font;
    }
    return std::nullopt;
}

#define REQUIRE_PROPORTIONAL_DIGITS(font)                                                                    \
    const std::optional<QFont> found = proportionalDigits();                                                 \
    if (!found)                                                                                              \
        GTEST_SKIP() << "no installed font has digits of different widths";                                  \
    const QFont font = *found

// The text drawn in black on white, 240 × 40.
QImage drawn(const QFont& font, auto draw) {
    QImage image(240, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    draw(painter);
    return image;
}

// The columns and rows that hold ink.
QRect ink(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(TabularDigits, clockTextsKeepTheirWidthWhateverTheirDigits) {
    registerFonts();
    REQUIRE_PROPORTIONAL_DIGITS(font);
    const QFontMetricsF m(font);
    ASSERT_LT(m.horizontalAdvance(QStringLiteral("11:11")), m.horizontalAdvance(QStringLiteral("00:00")));

    const std::pair<QString, QString> sameWidth[] = {
        {"11:11", "00:00"},
        {"0:01", "0:08"},
        {"1:11:11", "9:48:50"},
        {"Listening, 1:11", "Listening, 0:00"},
    };
    for (const auto& [a, b] : sameWidth)
        EXPECT_DOUBLE_EQ(tabularAdvance(m, a), tabularAdvance(m, b)) << a.toStdString();
    // Every digit takes the widest digit's room; the rest keeps its own.
    EXPECT_NEAR(tabularAdvance(m, u"11:11") - tabularAdvance(m, u"11"),
                m.horizontalAdvance(QStringLiteral(":")) + 2 * widestDigit(m), 0.01);
    EXPECT_GE(widestDigit(m), m.horizontalAdvance(QChar(u'0')));

    // Texts without digits to put in cells, and right-to-left text, measure as they are.
    const QString asTheyAre[] = {
        "",
        "Getting ready",
        QStringLiteral("1\uFE0F\u20E3"),
        QStringLiteral("\u05E9\u05E2\u05D4 11:10"),
    };
    for (const QString& text : asTheyAre)
        EXPECT_DOUBLE_EQ(tabularAdvance(m, text), m.horizontalAdvance(text)) << text.toStdString();
}

// Text drawn in cells sits where QPainter::drawText puts the same text, for every alignment; in a font
// whose characters all share one width the two draw the same.
TEST(TabularDigits, drawsWhereDrawTextDraws) {
    registerFonts();
    const QFont mono = monoFont(TextStep::base);
    ASSERT_TRUE(QFontInfo(mono).fixedPitch());
    const QRectF box(10, 4, 220, 32);
    const Qt::Alignment alignments[] = {
        Qt::AlignLeft | Qt::AlignVCenter,    Qt::AlignRight | Qt::AlignVCenter,
        Qt::AlignHCenter | Qt::AlignTop,     Qt::AlignLeft | Qt::AlignBottom,
        Qt::AlignHCenter | Qt::AlignVCenter,
    };
    for (const QString& text : {QStringLiteral("12:34"), QStringLiteral("Listening 0:07")}) {
        for (Qt::Alignment alignment : alignments) {
            const QRect cells = ink(drawn(mono, [&](QPainter& p) { drawTabular(p, box, alignment, text); }));
            const QRect plain = ink(drawn(mono, [&](QPainter& p) { p.drawText(box, int(alignment), text); }));
            ASSERT_FALSE(plain.isEmpty());
            EXPECT_LE(std::abs(cells.left() - plain.left()), 1)
                << text.toStdString() << " " << int(alignment);
            EXPECT_LE(std::abs(cells.right() - plain.right()), 1)
                << text.toStdString() << " " << int(alignment);
            EXPECT_EQ(cells.top(), plain.top()) << text.toStdString() << " " << int(alignment);
            EXPECT_EQ(cells.bottom(), plain.bottom()) << text.toStdString() << " " << int(alignment);
        }
    }
}

// What follows a digit stays put whichever digit it is.
TEST(TabularDigits, whatFollowsADigitStaysPut) {
    registerFonts();
    REQUIRE_PROPORTIONAL_DIGITS(font);
    auto colonEdge = [&](const QString& text, bool cells) {
        return ink(drawn(font,
                         [&](QPainter& p) {
                             if (cells)
                                 drawTabular(p, QPointF(10, 30), text);
                             else
                                 p.drawText(QPointF(10, 30), text);
                         }))
            .right();
    };
    ASSERT_NE(colonEdge("1:", false), colonEdge("0:", false));
    EXPECT_EQ(colonEdge("1:", true), colonEdge("0:", true));
    EXPECT_EQ(colonEdge("11:", true), colonEdge("48:", true));
}

TEST(TokenLabel, withTabularDigitsAClockKeepsItsWidth) {
    registerFonts();
    REQUIRE_PROPORTIONAL_DIGITS(font);
    TokenLabel label(QStringLiteral("0:01"), font, Palette::text);
    auto widths = [&] {
        QSet<int> seen;
        for (const char* clock : {"0:01", "0:08", "1:11", "4:27", "9:00"}) {
            label.setText(QString::fromLatin1(clock));
            seen << label.sizeHint().width();
        }
        return seen;
    };
    EXPECT_GT(widths().size(), 1);
    label.setTabularDigits(true);
    EXPECT_EQ(widths().size(), 1);
    // A wrapping label lays its text out as it is.
    label.setWordWrap(true);
    EXPECT_GT(widths().size(), 1);
}

// A section's count in the heading serif keeps its width from number to number.
TEST(BrandLabel, withTabularDigitsACountKeepsItsWidth) {
    registerFonts();
    const BrandText style{TextStep::xl, true, QFont::Normal};
    const QFontMetricsF metrics(style.font());
    if (metrics.horizontalAdvance(QChar(u'1')) + 0.5 >= metrics.horizontalAdvance(QChar(u'0')))
        GTEST_SKIP() << "the heading font has digits of one width";
    BrandLabel label(QStringLiteral("10"), style);
    label.setWordWrap(false);
    auto widths = [&] {
        QSet<int> seen;
        for (const char* count : {"10", "11", "18", "40", "99"}) {
            label.setText(QString::fromLatin1(count));
            seen << label.sizeHint().width();
        }
        return seen;
    };
    EXPECT_GT(widths().size(), 1);
    label.setTabularDigits(true);
    EXPECT_EQ(widths().size(), 1);
    QImage image(label.sizeHint(), QImage::Format_RGB32);
    image.fill(Qt::white);
    label.resize(label.sizeHint());
    label.render(&image);
    EXPECT_FALSE(ink(image).isEmpty());
}

// Narrower than its text, the label cuts it with an ellipsis that shows whole (the cells do not push it
// out of sight) and uses the room it has.
TEST(TokenLabel, tabularTextIsCutWithAWholeEllipsis) {
    registerFonts();
    REQUIRE_PROPORTIONAL_DIGITS(font);
    TokenLabel label(QStringLiteral("Clock 11:11:11, 11:11:11, 11:11:11"), font, Palette::text);
    label.setTabularDigits(true);
    label.resize(label.sizeHint().width() / 2, label.sizeHint().height());
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    label.render(&image);
    const QRect shown = ink(image);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LT(shown.right(), image.width() - 1);
    // It uses the room it has: less than about a character is left over.
    EXPECT_GT(shown.right(), image.width() - 2 * widestDigit(QFontMetricsF(font)));
    // The last ink is the ellipsis' dots, low on the line, not a digit cut at the edge.
    const QRect last = ink(image.copy(shown.right() - 1, 0, 2, image.height()));
    EXPECT_GT(last.top(), shown.center().y()) << last.top() << " " << shown.top() << "-" << shown.bottom();
}

} // namespace
