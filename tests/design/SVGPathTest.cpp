#include "design/SVGPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace nolvar;

namespace {

struct El {
    QPainterPath::ElementType type;
    double x;
    double y;
};

constexpr auto M = QPainterPath::MoveToElement;
constexpr auto L = QPainterPath::LineToElement;
constexpr auto C = QPainterPath::CurveToElement;
constexpr auto D = QPainterPath::CurveToDataElement;

std::vector<El> elements(const QPainterPath& path) {
    std::vector<El> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}

QString dump(const std::vector<El>& els) {
    QString s;
    for (const auto& e : els)
        s += QStringLiteral("%1(%2,%3) ").arg(int(e.type)).arg(e.x).arg(e.y);
    return s;
}

struct Case {
    const char* data;
    std::vector<El> expected;
};

class ParseTable : public ::testing::TestWithParam<Case> {};

TEST_P(ParseTable, yieldsTheExpectedElements) {
    const Case& c = GetParam();
    const auto actual = elements(SVGPath::parse(QString::fromLatin1(c.data)).path());
    ASSERT_EQ(actual.size(), c.expected.size()) << c.data << " -> " << dump(actual).toStdString();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].type, c.expected[i].type) << c.data << " element " << i;
        EXPECT_NEAR(actual[i].x, c.expected[i].x, 1e-9) << c.data << " element " << i;
        EXPECT_NEAR(actual[i].y, c.expected[i].y, 1e-9) << c.data << " element " << i;
    }
}

// A quadratic curve as the cubic that QPainterPath stores for it.
std::vector<El> quad(QPointF from, QPointF control, QPointF to) {
    const QPointF c1 = from + 2.0 / 3.0 * (control - from);
    const QPointF c2 = to + 2.0 / 3.0 * (control - to);
    return {{C, c1.x(), c1.y()}, {D, c2.x(), c2.y()}, {D, to.x(), to.y()}};
}

std::vector<El> join(std::vector<std::vector<El>> parts) {
    std::vector<El> out;
    for (auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseTable,
    ::testing::Values(
        // A relative move counts from the origin; further pairs after a move are line-tos.
        Case{"M0 0m4 10 3-3 3 3", {{M, 4, 10}, {L, 7, 7}, {L, 10, 10}}},
        Case{"M1 2L3 4 5 6", {{M, 1, 2}, {L, 3, 4}, {L, 5, 6}}}, Case{"M1 2 3 4", {{M, 1, 2}, {L, 3, 4}}},
        Case{"M1,2,l3,4", {{M, 1, 2}, {L, 4, 6}}},
        Case{"M10\t10\nh5v5H0V0", {{M, 10, 10}, {L, 15, 10}, {L, 15, 15}, {L, 0, 15}, {L, 0, 0}}},
        Case{"M1 1l2 2H10", {{M, 1, 1}, {L, 3, 3}, {L, 10, 3}}},
        Case{"M1 1h2 3v-4", {{M, 1, 1}, {L, 3, 1}, {L, 6, 1}, {L, 6, -3}}}, Case{"M10-5", {{M, 10, -5}}},
        // Number forms: exponent, leading point, trailing point, a second point starting a new number.
        Case{"M1e2-.5L5. .5.5.5", {{M, 100, -0.5}, {L, 5, 0.5}, {L, 0.5, 0.5}}},
        Case{"M+1E+1 2e-1", {{M, 10, 0.2}}}, Case{"M0 0L1e", {{M, 0, 0}}},
        Case{"M0 0L1 1B2 2L3 3", {{M, 0, 0}, {L, 1, 1}}}, Case{"M0 0L-", {{M, 0, 0}}},
        Case{"M0 0L.", {{M, 0, 0}}}, Case{"10 10L5 5", {}}, Case{"", {}},
        // A carriage return is no separator.
        Case{"M0 0\rL1 1", {{M, 0, 0}}},
        // Close returns to the start; a number after Z ends the parse.
        Case{"M1 1L5 1L5 5Z2 2", {{M, 1, 1}, {L, 5, 1}, {L, 5, 5}, {L, 1, 1}}},
        Case{"M1 1L5 1zl2 0", {{M, 1, 1}, {L, 5, 1}, {L, 1, 1}, {M, 1, 1}, {L, 3, 1}}},
        // Smooth cubic: after a line the first control point is the current point; after a curve, the
        // reflection of its second control point.
        Case{"M0 0L10 0S20 10 30 0", {{M, 0, 0}, {L, 10, 0}, {C, 10, 0}, {D, 20, 10}, {D, 30, 0}}},
        Case{"M0 0C0 10 10 10 10 0s10-10 10 0",
             {{M, 0, 0}, {C, 0, 10}, {D, 10, 10}, {D, 10, 0}, {C, 10, -10}, {D, 20, -10}, {D, 20, 0}}},
        Case{"M0 0c1 1 2 2 3 3 1 1 2 2 3 3",
             {{M, 0, 0}, {C, 1, 1}, {D, 2, 2}, {D, 3, 3}, {C, 4, 4}, {D, 5, 5}, {D, 6, 6}}},
        // Smooth quadratic: the reflected control point carries on.
        Case{"M0 0Q5 10 10 0T20 0",
             join({{{M, 0, 0}}, quad({0, 0}, {5, 10}, {10, 0}), quad({10, 0}, {15, -10}, {20, 0})})},
        Case{"M0 0T10 0", join({{{M, 0, 0}}, quad({0, 0}, {0, 0}, {10, 0})})},
        Case{"M0 0q5 10 10 0", join({{{M, 0, 0}}, quad({0, 0}, {5, 10}, {10, 0})})},
        // Arcs: zero radius draws a line; an arc ending where it starts draws nothing.
        Case{"M0 0A0 5 0 0 1 10 0", {{M, 0, 0}, {L, 10, 0}}},
        Case{"M3 3A5 5 0 0 1 3 3L4 4", {{M, 3, 3}, {L, 4, 4}}},
        // Flags need no separators; a malformed flag ends the parse.
        Case{"M0 0a5 5 0 2 1 10 0", {{M, 0, 0}}}));

TEST(SVGPathArc, halfCircleBecomesTwoCurvesEndingExactlyAtTheEndPoint) {
    // Flags written without separators: large-arc false, sweep true, end point (10, 0) relative.
    const auto els = elements(SVGPath::parse(u"M0 0a5 5 0 0110 0").path());
    ASSERT_EQ(els.size(), 7u);
    EXPECT_EQ(els[1].type, C);
    EXPECT_EQ(els[4].type, C);
    EXPECT_EQ(els[6].x, 10.0);
    EXPECT_EQ(els[6].y, 0.0);
    // The middle of the half circle lies 5 from the centre (5, 0), on the side the sweep gives.
    EXPECT_NEAR(els[3].x, 5, 1e-9);
    EXPECT_NEAR(std::abs(els[3].y), 5, 1e-9);
}

TEST(SVGPathArc, flagsRunTogetherWithTheEndPoint) {
    // a1 1 0 015 5: large-arc false, sweep true, end point (5, 5).
    const QPainterPath p = SVGPath::parse(u"M0 0a1 1 0 015 5").path();
    ASSERT_GT(p.elementCount(), 1);
    EXPECT_EQ(p.currentPosition(), QPointF(5, 5));
}

TEST(SVGPathArc, radiiTooSmallAreScaledUpToFit) {
    // Radius 1 cannot span 10: scaled to 5, it becomes a half circle of two curves.
    const auto els = elements(SVGPath::parse(u"M0 0A1 1 0 0 1 10 0").path());
    EXPECT_EQ(els.size(), 7u);
    EXPECT_NEAR(std::abs(els[3].y), 5, 1e-9);
}

TEST(SVGPathArc, quarterTurnStaysOnePieceAndFullerArcsAreSplit) {
    // A quarter circle of radius 10 about (0, 0).
    const auto quarter = elements(SVGPath::parse(u"M10 0A10 10 0 0 1 0 10").path());
    EXPECT_EQ(quarter.size(), 4u);
    // The large arc between the same points: three quarters, three pieces.
    const auto large = elements(SVGPath::parse(u"M10 0A10 10 0 1 0 0 10").path());
    EXPECT_EQ(large.size(), 10u);
    EXPECT_EQ(large.back().x, 0.0);
    EXPECT_EQ(large.back().y, 10.0);
    // Points along a circular arc stay on the circle (the centre is (0, 0) for the small arc).
    const QPointF mid = SVGPath::parse(u"M10 0A10 10 0 0 1 0 10").path().pointAtPercent(0.5);
    EXPECT_NEAR(std::hypot(mid.x(), mid.y()), 10, 0.01);
}

TEST(SVGPathArc, rotatedEllipseEndsAtItsEndPoint) {
    const QPainterPath p = SVGPath::parse(u"M2 3A8 4 30 1 1 12 9").path();
    EXPECT_EQ(p.currentPosition(), QPointF(12, 9));
    EXPECT_GE(p.elementCount(), 4);
}

TEST(SVGPath, numbersIgnoreTheProcessLocale) {
    // Numbers are read as in the C locale even when the process formats with a decimal comma.
    const char* before = setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    const QPainterPath p = SVGPath::parse(u"M1.5 2.5").path();
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(p.currentPosition(), QPointF(1.5, 2.5));
}

} // namespace
