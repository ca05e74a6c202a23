// A library with thread-local data, loaded by dynamic_tls at run time: each
// thread that touches it gets its own block of the library's TLS, which
// glibc allocates on the first access.
#include <cstdlib>

namespace {
thread_local void* held[5];
}

// The block holds the only pointer to an allocation, which the leak check
// must still find reachable.
extern "C" void* dynamic_tls_touch() {
    if (!held[0]) held[0] = std::malloc(100);
    return held;
}
