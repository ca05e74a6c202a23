// SDL's off-screen video driver and the GL driver under it keep a few
// allocations they never free; the leak check ignores what they allocate
// while an object of this class lives (or until `end`).
#pragma once

// GCC names the address sanitizer with a macro; clang before 16 only
// through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define MORVEK_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEK_LEAK_CHECK 1
#endif
#endif
#if defined(MORVEK_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace morvek_test {

class DriverAllocations {
public:
    DriverAllocations() {
#if defined(MORVEK_LEAK_CHECK)
        __lsan_disable();
#endif
    }
    ~DriverAllocations() { end(); }
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
    void end() {
#if defined(MORVEK_LEAK_CHECK)
        if (active_) __lsan_enable();
#endif
        active_ = false;
    }

private:
    bool active_ = true;
};

}  // namespace morvek_test
