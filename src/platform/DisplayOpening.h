#pragma once

namespace nolvar {

// Spans the making of the application object, which connects to the display. Qt ends a program whose
// platform plugin fails with an abort, after a paragraph on reinstalling the application; within this span
// that is one line on the error output and the exit code 1: naming the display asked for when there was none
// to connect to, else Qt's own line on why its plugin failed (one that could not be loaded). What Qt says
// meanwhile, from any thread, is held back, and said after all once the display is open.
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
