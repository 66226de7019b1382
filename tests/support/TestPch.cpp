// Compiles the shared test headers once; see tests/support/CMakeLists.txt.
