#pragma once

namespace nolvar {

// Spans the making of the application object, which connects to the display. Qt ends a program it finds no
// display for with an abort, after a paragraph on reinstalling the application; within this span that is one
// line on the error output, naming the display asked for, and the exit code 1. What Qt says meanwhile is
// held back, and said after all once the display is open.
class DisplayOpening {
public:
    // `program` names the program in the line (its path's last part).
    explicit DisplayOpening(const char* program);
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;

    // The display is open: what Qt said meanwhile is said now, and its messages go where they went before.
    void opened();
};

} // namespace nolvar
