// A file of the build taken into the program as it is, a run of bytes no
// compiler has to read as a C array:
//
//     MORVEK_EMBED(morvek_demo_showcase, "/path/to/showcase.json");
//     ... morvek_assets::embedded(morvek_demo_showcase_begin, morvek_demo_showcase_end)
//
// at namespace scope in one .cpp file, whose build names the path (a
// compile definition) and lists the file among the object's dependencies, so
// that a change to it rebuilds that object alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#define MORVEK_EMBED_SYMBOLS(symbol, path)   \
    ".balign 16\n"                           \
    ".globl " #symbol "_begin\n"             \
    ".hidden " #symbol "_begin\n"            \
    #symbol "_begin:\n"                      \
    ".incbin \"" path "\"\n"                 \
    ".globl " #symbol "_end\n"               \
    ".hidden " #symbol "_end\n"              \
    #symbol "_end:\n"

#define MORVEK_EMBED(symbol, path)                                                                     \
    asm(".section .rodata,\"a\",@progbits\n" MORVEK_EMBED_SYMBOLS(symbol, path) ".previous\n");        \
    extern "C" const uint8_t symbol##_begin[];                                                          \
    extern "C" const uint8_t symbol##_end[]

namespace morvek_assets {

inline std::span<const uint8_t> embedded(const uint8_t* begin, const uint8_t* end) {
    return {begin, size_t(end - begin)};
}

}  // namespace morvek_assets
