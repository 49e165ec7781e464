#pragma once

class QTextLayout;

namespace nolvar {

// What laying a text out in lines gave.
struct TextLines {
    int count = 0;
    // Every line's height plus the spacing after it.
    double height = 0;
    // Where a next line would start: the top plus the height.
    double bottom = 0;
    // The natural width of the widest line.
    double widest = 0;
};

// Lays `layout` out (its text option already set) in lines `width` wide, one under the other from `top`,
// each followed by `spacing`. A layout that makes no line counts as one empty line of its font.
TextLines layOutLines(QTextLayout& layout, double width, double spacing = 0, double top = 0);

} // namespace nolvar
