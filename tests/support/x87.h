// The x87 unit's register stack, which MMX instructions take over until an
// EMMS: while they hold it, every x87 operation (long double maths) of the
// thread overflows the stack and yields NaN.
#pragma once

#include <cstdint>

namespace morvek_test {

// Whether this processor has an x87 unit these helpers can reach.
constexpr bool kHasX87 =
#if defined(__x86_64__) || defined(__i386__)
    true;
#else
    false;
#endif

// Whether every x87 register is empty, as the calling convention leaves
// them between functions.
inline bool x87_registers_empty() {
#if defined(__x86_64__) || defined(__i386__)
    uint8_t environment[28];
    asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment));
    const uint16_t tags = uint16_t(environment[8] | environment[9] << 8);
    return tags == 0xFFFF;
#else
    return true;
#endif
}

// Leaves the registers taken by MMX, as code that skips EMMS does.
inline void occupy_x87_registers() {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("pxor %%mm0, %%mm0" ::: "memory");
#endif
}

inline void free_x87_registers() {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("emms" ::: "memory");
#endif
}

}  // namespace morvek_test
