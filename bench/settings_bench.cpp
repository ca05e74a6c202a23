// Settings work outside the per-update path: reading an artwork pack's
// secondary-motion section (a map from model part to its rules) once per
// pack load.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "assets/format.h"
#include "assets/json_read.h"
#include "pc/visuals/motion.h"

namespace {

using morvek_pc::visuals::motion::Rule;

// 100 model parts of three rules each, written as a pack writes them.
std::string motion_section() {
    std::string text = "{\n";
    for (int part = 0; part < 100; ++part) {
        text += morvek_assets::format("  \"actors/{:04}/{}\": [\n", part / 4, part % 4);
        for (int rule = 0; rule < 3; ++rule) {
            text += morvek_assets::format(
                "    {{\"kind\": \"hair\", \"axis\": [0.0, -1.0, 0.0], \"start\": {}.5, \"end\": 161.25, "
                "\"anchor\": [0.0, -155.0, 12.5], \"limit\": 8.0, \"absolute\": false, "
                "\"materials\": [\"6302e7faed3a7db7e92b405083abe4f0\", \"bafc4375cd591e054b205aa694a2439d\"]}}{}\n",
                100 + rule, rule == 2 ? "" : ",");
        }
        text += part == 99 ? "  ]\n" : "  ],\n";
    }
    return text + "}\n";
}

void BM_MotionRulesRead(benchmark::State& state) {
    const std::string text = motion_section();
    for (auto _ : state) {
        auto rules = morvek_assets::codec::read_json<std::map<std::string, std::vector<Rule>>>(text);
        if (!rules.ok()) state.SkipWithError(rules.error().c_str());
        benchmark::DoNotOptimize(rules);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["rules"] = 300;
}
BENCHMARK(BM_MotionRulesRead);

}  // namespace
