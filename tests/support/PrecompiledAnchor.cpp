// The test suite's precompiled header is built with this target; it has no tests of its own.
