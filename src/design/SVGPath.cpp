/*
 * Turns SVG path data into a QPainterPath in one pass from left to right. Parser::run picks the
 * command letter, or repeats the last one, and execute reads that command's operands and appends
 * its segments. All readers share one cursor, while the current point, the subpath start and the
 * last control points carry over from command to command. Arcs are rewritten as cubic curves. The
 * first fault ends the loop, and the path built so far is returned.
 */
#include "design/SVGPath.h"

#include <QByteArray>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <numbers>
#include <optional>

namespace nolvar {

namespace {

// Numbers are read in the C locale whatever the process locale is.
locale_t cLocale() {
    // Made on the first call and kept for the life of the process, so later numbers cost no locale
    // setup.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// ASCII digits only: QChar::isDigit would also accept digits of other scripts, which strtod_l
// cannot convert.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Good for a single run, since the cursor and the path are not reset. It only views the text,
// which must outlive it.
class Parser {
public:
    explicit Parser(QStringView data) : m_data(data) {}

    QPainterPath run();

private:
    void skipSeparators();
    std::optional<double> number();
    std::optional<bool> flag();
    // Runs one command with fresh numbers; false when a number is missing.
    bool execute(QChar command);
    void arc(QPointF from, QPointF to, double rx, double ry, double rotation, bool large, bool sweep);

    QStringView m_data;
    qsizetype m_pos = 0;
    QPainterPath m_path;
    QPointF m_current;
    // Where the current subpath began; closing it brings the current point back here.
    QPointF m_start;
    // Absolute control points of the curve just drawn, for S and T to mirror. Each command that
    // completes resets the one it did not set, so a curve is only continued by a command of its
    // own family.
    std::optional<QPointF> m_lastCubic;
    std::optional<QPointF> m_lastQuad;
};

void Parser::skipSeparators() {
    while (m_pos < m_data.size()) {
        const QChar c = m_data[m_pos];
        if (c != QLatin1Char(' ') && c != QLatin1Char(',') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\t'))
            break;
        ++m_pos;
    }
}

// Scans the longest numeral first, then converts it. A second dot or a sign ends it, so "1.5.5"
// reads as 1.5 and .5, and "10-5" as 10 and -5. The cursor passes the numeral only on success.
std::optional<double> Parser::number() {
    skipSeparators();
    const qsizetype begin = m_pos;
    qsizetype p = m_pos;
    const qsizetype n = m_data.size();
    if (p < n && (m_data[p] == QLatin1Char('-') || m_data[p] == QLatin1Char('+')))
        ++p;
    bool digits = false;
    bool dot = false;
    while (p < n) {
        const QChar c = m_data[p];
        if (isDigit(c)) {
            digits = true;
        } else if (c == QLatin1Char('.') && !dot) {
            dot = true;
        } else {
            break;
        }
        ++p;
    }
    if (!digits)
        return std::nullopt;
    if (p < n && (m_data[p] == QLatin1Char('e') || m_data[p] == QLatin1Char('E'))) {
        ++p;
        if (p < n && (m_data[p] == QLatin1Char('-') || m_data[p] == QLatin1Char('+')))
            ++p;
        while (p < n && isDigit(m_data[p]))
            ++p;
    }
    // The scan let only ASCII through, so Latin-1 loses nothing, and the copy gives strtod_l the
    // terminating null that a view lacks.
    const QByteArray text = m_data.mid(begin, p - begin).toLatin1();
    char* end = nullptr;
    const double value = strtod_l(text.constData(), &end, cLocale());
    // Catches an exponent without digits: for "1e" the conversion stops after the 1, short of the
    // end.
    if (end != text.constData() + text.size())
        return std::nullopt;
    // A value too large for a double is taken as malformed rather than fed to the path as infinity.
    if (!std::isfinite(value))
        return std::nullopt;
    m_pos = p;
    return value;
}

// Takes exactly one character, unlike number. In "a5 5 0 0110 10" the flags are 0 and 1, and the
// endpoint is 10, 10.
std::optional<bool> Parser::flag() {
    skipSeparators();
    if (m_pos >= m_data.size())
        return std::nullopt;
    const QChar c = m_data[m_pos];
    if (c != QLatin1Char('0') && c != QLatin1Char('1'))
        return std::nullopt;
    ++m_pos;
    return c == QLatin1Char('1');
}

// Each turn consumes a letter or at least one operand, or else leaves the loop, so it ends on any
// input.
QPainterPath Parser::run() {
    QChar command;
    for (;;) {
        skipSeparators();
        if (m_pos >= m_data.size())
            break;
        const QChar c = m_data[m_pos];
        // An e belongs to a number's exponent and is never taken as a command.
        const bool letter = c.isLetter() && c != QLatin1Char('e') && c != QLatin1Char('E');
        if (letter) {
            command = c;
            ++m_pos;
            if (c == QLatin1Char('Z') || c == QLatin1Char('z')) {
                m_path.closeSubpath();
                // A relative command after the close is measured from the subpath's start.
                m_current = m_start;
                m_lastCubic.reset();
                m_lastQuad.reset();
                continue;
            }
        } else if (command.isNull() || command == QLatin1Char('Z') || command == QLatin1Char('z')) {
            // Operands with no command to repeat: at the very start, or after a close, which takes
            // none.
            break;
        }
        if (!execute(command))
            break;
        // Further pairs after a move are lines: "M0 0 10 0 10 10" is one move and two lines.
        if (command == QLatin1Char('M'))
            command = QLatin1Char('L');
        else if (command == QLatin1Char('m'))
            command = QLatin1Char('l');
    }
    return m_path;
}

// Reads all operands before touching the path or the current point, so a command cut short adds
// nothing.
bool Parser::execute(QChar command) {
    const bool relative = command.isLower();
    // Fixed for the whole command: every point of a relative curve is measured from where the
    // curve starts, not from the point before it.
    const QPointF origin = relative ? m_current : QPointF(0, 0);
    auto point = [&]() -> std::optional<QPointF> {
        const auto x = number();
        if (!x)
            return std::nullopt;
        const auto y = number();
        if (!y)
            return std::nullopt;
        return QPointF(*x, *y) + origin;
    };
    // Mirrors the control through the current point, so the curves join smoothly: from 10, 10 a
    // control at 8, 6 gives 12, 14. Without one, the current point itself serves.
    auto reflect = [&](const std::optional<QPointF>& control) {
        return control ? 2 * m_current - *control : m_current;
    };

    switch (command.toUpper().unicode()) {
    case 'M': {
        const auto p = point();
        if (!p)
            return false;
        m_path.moveTo(*p);
        m_current = m_start = *p;
        m_lastCubic.reset();
        m_lastQuad.reset();
        return true;
    }
    case 'L': {
        const auto p = point();
        if (!p)
            return false;
        m_path.lineTo(*p);
        m_current = *p;
        m_lastCubic.reset();
        m_lastQuad.reset();
        return true;
    }
    case 'H': {
        const auto x = number();
        if (!x)
            return false;
        const QPointF p(relative ? m_current.x() + *x : *x, m_current.y());
        m_path.lineTo(p);
        m_current = p;
        m_lastCubic.reset();
        m_lastQuad.reset();
        return true;
    }
    case 'V': {
        const auto y = number();
        if (!y)
            return false;
        const QPointF p(m_current.x(), relative ? m_current.y() + *y : *y);
        m_path.lineTo(p);
        m_current = p;
        m_lastCubic.reset();
        m_lastQuad.reset();
        return true;
    }
    case 'C': {
        const auto c1 = point();
        // Once a read fails the later ones are skipped, so testing the last operand covers them
        // all.
        const auto c2 = c1 ? point() : std::nullopt;
        const auto p = c2 ? point() : std::nullopt;
        if (!p)
            return false;
        m_path.cubicTo(*c1, *c2, *p);
        m_current = *p;
        m_lastCubic = *c2;
        m_lastQuad.reset();
        return true;
    }
    case 'S': {
        const auto c2 = point();
        const auto p = c2 ? point() : std::nullopt;
        if (!p)
            return false;
        m_path.cubicTo(reflect(m_lastCubic), *c2, *p);
        m_current = *p;
        m_lastCubic = *c2;
        m_lastQuad.reset();
        return true;
    }
    case 'Q': {
        const auto c = point();
        const auto p = c ? point() : std::nullopt;
        if (!p)
            return false;
        m_path.quadTo(*c, *p);
        m_current = *p;
        m_lastQuad = *c;
        m_lastCubic.reset();
        return true;
    }
    case 'T': {
        const auto p = point();
        if (!p)
            return false;
        const QPointF c = reflect(m_lastQuad);
        m_path.quadTo(c, *p);
        m_current = *p;
        // The derived control is kept so that a chain of T goes on mirroring. "M0 0 Q5 5 10 0 T20
        // 0 T30 0" uses controls 5, 5, then 15, -5, then 25, 5.
        m_lastQuad = c;
        m_lastCubic.reset();
        return true;
    }
    case 'A': {
        const auto rx = number();
        const auto ry = rx ? number() : std::nullopt;
        const auto rotation = ry ? number() : std::nullopt;
        const auto large = rotation ? flag() : std::nullopt;
        const auto sweep = large ? flag() : std::nullopt;
        const auto p = sweep ? point() : std::nullopt;
        if (!p)
            return false;
        arc(m_current, *p, *rx, *ry, *rotation, *large, *sweep);
        m_current = *p;
        m_lastCubic.reset();
        m_lastQuad.reset();
        return true;
    }
    default:
        return false; // a letter that is no command
    }
}

// Endpoint-to-centre conversion of the SVG implementation notes, then one cubic per piece of at most a
// quarter turn.
void Parser::arc(QPointF from, QPointF to, double rx, double ry, double rotation, bool large, bool sweep) {
    if (from.x() == to.x() && from.y() == to.y()) // exact, not QPointF's fuzzy equality
        return;
    // A flat ellipse is a straight line, and the divisions by the radii below need them nonzero.
    if (rx == 0 || ry == 0) {
        m_path.lineTo(to);
        return;
    }
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double phi = rotation * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (from.x() - to.x()) / 2;
    const double dy = (from.y() - to.y()) / 2;
    // Half the chord, turned into the ellipse's own axes. Seen from the chord's midpoint, the arc
    // starts here and ends at the negated point.
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;

    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // The radii are too small to reach both ends, so both grow until they just do: a chord of 10
    // with radii of 1 gives lambda 25 and radii of 5.
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double denominator = rx2 * y1p * y1p + ry2 * x1p * x1p;
    double radicand = denominator == 0 ? 0 : (rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) / denominator;
    // Rounding can leave this just below zero after the radii were grown. The negated test also
    // catches NaN, and zero puts the centre on the chord's midpoint.
    if (!(radicand > 0))
        radicand = 0;
    // Two ellipses pass through both ends, and the sign picks one. From 10, 0 to 0, 10 with radii
    // of 10, small and sweeping, the root is 1 and the centre 0, 0; without sweep it is 10, 10.
    const double coefficient = (large != sweep ? 1.0 : -1.0) * std::sqrt(radicand);
    const double cxp = coefficient * rx * y1p / ry;
    const double cyp = coefficient * -ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y() + to.y()) / 2;

    // Signed angle from u to v, by cross and dot product, so neither vector needs unit length.
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double ux = (x1p - cxp) / rx;
    const double uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx;
    const double vy = (-y1p - cyp) / ry;
    const double theta1 = angle(1, 0, ux, uy);
    double delta = angle(ux, uy, vx, vy);
    // atan2 gives the shorter way round; the sweep flag decides the direction. A sweep measured as
    // -90 degrees becomes 270.
    if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    else if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;

    // Must stay ahead of the piece count, as converting NaN to int is undefined.
    if (!std::isfinite(theta1) || !std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) {
        m_path.lineTo(to); // degenerate numbers: keep the outline connected
        return;
    }

    // The small allowance keeps rounding from splitting an exact quarter in two. A half turn gives
    // 2 pieces, a full one 4.
    const int pieces = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 0.001)));
    const double step = delta / pieces;
    // Handle length for a cubic that follows the arc, about 0.552 for a quarter turn. It takes the
    // sign of the step, so backward arcs need no special case.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto pointAt = [&](double t) {
        const double c = std::cos(t);
        const double s = std::sin(t);
        return QPointF(cx + rx * cosPhi * c - ry * sinPhi * s, cy + rx * sinPhi * c + ry * cosPhi * s);
    };
    // Derivative of pointAt by the angle, which makes the handles tangent to the ellipse.
    auto derivativeAt = [&](double t) {
        const double c = std::cos(t);
        const double s = std::sin(t);
        return QPointF(-rx * cosPhi * s - ry * sinPhi * c, -rx * sinPhi * s + ry * cosPhi * c);
    };
    double theta = theta1;
    for (int i = 0; i < pieces; ++i) {
        const double next = theta + step;
        const QPointF start = pointAt(theta);
        // The last piece ends on the given endpoint itself, so rounding leaves no gap before the
        // next command.
        const QPointF end = i == pieces - 1 ? to : pointAt(next);
        m_path.cubicTo(start + k * derivativeAt(theta), pointAt(next) - k * derivativeAt(next), end);
        theta = next;
    }
}

} // namespace

SVGPath SVGPath::parse(QStringView data) {
    return SVGPath(Parser(data).run());
}

} // namespace nolvar
