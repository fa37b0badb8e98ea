// Every test program keeps what the programs it runs store by default (settings, the measurement
// database and its journal) in a home of the build tree, never in the home of whoever runs the
// tests. A caller that chose its own places keeps them.
#include <stdlib.h>

namespace {

const bool kHomeSet = [] {
    ::setenv("XDG_DATA_HOME", TALVEX_TEST_HOME "/share", 0);
    ::setenv("XDG_CONFIG_HOME", TALVEX_TEST_HOME "/config", 0);
    return true;
}();

}  // namespace
