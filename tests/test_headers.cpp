// The source the tests' precompiled header is made with (tests/CMakeLists.txt):
// it needs one to be built, and holds nothing of its own.
