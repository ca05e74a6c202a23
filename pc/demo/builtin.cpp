#include "pc/demo/catalog.h"

#ifndef MORVEK_DEMO_CATALOGS
#error "MORVEK_DEMO_CATALOGS names the folder of the built-in catalogs"
#endif

// The texts go in as they are, so that what is read is what the source tree
// shows.
#define MORVEK_DEMO_EMBED(name, file)                    \
    ".balign 16\n"                                       \
    ".globl morvek_demo_" name "_begin\n"                \
    ".hidden morvek_demo_" name "_begin\n"               \
    "morvek_demo_" name "_begin:\n"                      \
    ".incbin \"" MORVEK_DEMO_CATALOGS "/" file "\"\n"    \
    ".globl morvek_demo_" name "_end\n"                  \
    ".hidden morvek_demo_" name "_end\n"                 \
    "morvek_demo_" name "_end:\n"

asm(".section .rodata,\"a\",@progbits\n" MORVEK_DEMO_EMBED("showcase", "showcase.json")
        MORVEK_DEMO_EMBED("studio", "studio.json") MORVEK_DEMO_EMBED("benchmark", "benchmark.json") ".previous\n");

extern "C" const uint8_t morvek_demo_showcase_begin[];
extern "C" const uint8_t morvek_demo_showcase_end[];
extern "C" const uint8_t morvek_demo_studio_begin[];
extern "C" const uint8_t morvek_demo_studio_end[];
extern "C" const uint8_t morvek_demo_benchmark_begin[];
extern "C" const uint8_t morvek_demo_benchmark_end[];

namespace morvek_pc::demo::catalog {

std::span<const uint8_t> builtin_text(Builtin which) {
    switch (which) {
        case Builtin::Studio:
            return {morvek_demo_studio_begin, size_t(morvek_demo_studio_end - morvek_demo_studio_begin)};
        case Builtin::Benchmark:
            return {morvek_demo_benchmark_begin, size_t(morvek_demo_benchmark_end - morvek_demo_benchmark_begin)};
        case Builtin::Showcase: break;
    }
    return {morvek_demo_showcase_begin, size_t(morvek_demo_showcase_end - morvek_demo_showcase_begin)};
}

morvek_assets::Result<std::vector<Clip>> builtin(Builtin which) { return parse(builtin_text(which)); }

morvek_assets::Result<std::vector<Clip>> builtin() { return builtin(Builtin::Showcase); }

}  // namespace morvek_pc::demo::catalog
