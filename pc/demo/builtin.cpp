/*
 * Embeds three JSON catalogs in the binary and gives them out as raw bytes or as parsed clips.
 * Each embed supplies the begin and end symbols that builtin_text turns into a span, and builtin
 * hands that span to parse, so a built-in catalog has to pass the same checks as any other text.
 */
#include "pc/demo/catalog.h"

#include "assets/embed.h"

#ifndef MORVEK_DEMO_CATALOGS
#error "MORVEK_DEMO_CATALOGS names the folder of the built-in catalogs"
#endif

// The texts go in as they are, so that what is read is what the source tree
// shows.
MORVEK_EMBED(morvek_demo_showcase, MORVEK_DEMO_CATALOGS "/showcase.json");
MORVEK_EMBED(morvek_demo_studio, MORVEK_DEMO_CATALOGS "/studio.json");
MORVEK_EMBED(morvek_demo_benchmark, MORVEK_DEMO_CATALOGS "/benchmark.json");

namespace morvek_pc::demo::catalog {

std::span<const uint8_t> builtin_text(Builtin which) {
    switch (which) {
        case Builtin::Studio:
            return morvek_assets::embedded(morvek_demo_studio_begin, morvek_demo_studio_end);
        case Builtin::Benchmark:
            return morvek_assets::embedded(morvek_demo_benchmark_begin, morvek_demo_benchmark_end);
        // Leaves the switch for the return below it, which also catches a value outside the
        // enumerators.
        case Builtin::Showcase: break;
    }
    return morvek_assets::embedded(morvek_demo_showcase_begin, morvek_demo_showcase_end);
}

morvek_assets::Result<std::vector<Clip>> builtin(Builtin which) { return parse(builtin_text(which)); }

morvek_assets::Result<std::vector<Clip>> builtin() { return builtin(Builtin::Showcase); }

}  // namespace morvek_pc::demo::catalog
