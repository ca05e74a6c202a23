#include "tests/support/randomizer_catalog.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/process.h"

namespace morvek_test {

namespace randomizer = morvek_pc::randomizer;
namespace library = morvek_pc::visuals::appearance::library;

randomizer::Catalog randomizer_catalog(const std::vector<CatalogRow>& rows, std::vector<randomizer::Stage> stages,
                                       randomizer::Source source) {
    randomizer::Catalog out;
    for (const CatalogRow& r : rows)
        out.entries.push_back({.key = r.key, .name = r.name, .player = r.player, .enemy = r.enemy, .group = r.group});
    out.stages = std::move(stages);
    out.source = source;
    return out;
}

library::Library randomizer_library(const std::vector<std::pair<std::string, std::optional<int16_t>>>& bodies) {
    library::Library out;
    for (const auto& [key, kind] : bodies) {
        library::Body body;
        body.key = key;
        body.label = "label of " + key;
        if (kind) {
            body.character.emplace();
            body.character->kind = *kind;
        }
        out.index.emplace(key, out.bodies.size());
        out.bodies.push_back(std::move(body));
    }
    return out;
}

std::vector<uint64_t> python_stream(const std::string& seed, uint32_t a, const std::string& label, uint32_t b,
                                    size_t count) {
    const char* script = R"(
import hashlib, struct, sys
seed, label = (bytes.fromhex(x) for x in sys.argv[1:3])
a, b, count = (int(x) for x in sys.argv[3:6])
message = b"Morvek randomizer v1" + b"\0" + struct.pack("<I", len(seed)) + seed + struct.pack("<I", a) + label + struct.pack("<I", b)
state = struct.unpack("<Q", hashlib.sha256(message).digest()[:8])[0]
mask = (1 << 64) - 1
for _ in range(count):
    state = (state + 0x9E3779B97F4A7C15) & mask
    z = state
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
    print(z ^ (z >> 31))
)";
    const auto hex = [](const std::string& s) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : s) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        return out;
    };
    const auto run = morvek_test::run({"python3", "-c", script, hex(seed), hex(label), std::to_string(a),
                                       std::to_string(b), std::to_string(count)});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<uint64_t> out;
    std::istringstream lines(run.out);
    for (uint64_t v; lines >> v;) out.push_back(v);
    return out;
}

}  // namespace morvek_test
