#pragma once

#include <QPainterPath>
#include <QStringView>

namespace nolvar {

// A path made once from SVG path data and never changed.
class SVGPath {
public:
    SVGPath() = default;

    // Reads SVG path data: absolute and relative M L H V C S Q T A Z, implicit repeats, arc flags without
    // separators. Never fails: malformed data yields the path built up to the first fault.
    static SVGPath parse(QStringView data);

    const QPainterPath& path() const { return m_path; }

    friend bool operator==(const SVGPath& a, const SVGPath& b) { return a.m_path == b.m_path; }

private:
    explicit SVGPath(QPainterPath path) : m_path(std::move(path)) {}
    QPainterPath m_path;
};

} // namespace nolvar
