/*
 * Builds small randomizer catalogs and body libraries for tests, and recomputes the randomizer's
 * random stream and whole plans in python3. The C++ builders fill plain structures from rows,
 * while the kit's library is loaded from game assets once and shared. The two python functions
 * pass their inputs as command-line arguments and read the answer from standard output. Each
 * script carries its own copy of the hashing and mixing steps, so a change to the stream's message
 * or labels has to be made in both.
 */
#include "tests/support/randomizer_catalog.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/mission_kit.h"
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

// Rows that leave out the two flags are open to player and enemy alike. Stage 4 is absent, so
// numbers and positions part there: stage 5 sits at index 4.
randomizer::Catalog sample_main_catalog() {
    using randomizer::Group;
    return randomizer_catalog(
        {{"disc:0", "Hero", Group::Players}, {"disc:1", "Heroine", Group::Players}, {"disc:7", "Guard", Group::Guards},
         {"disc:8", "Archer", Group::Guards}, {"disc:9", "Monk", Group::Civilians, true, false},
         {"resource:dog", "Dog", Group::Animals}},
        {{0, "Training"}, {1, "Dojo"}, {2, "Castle"}, {3, "Harbour"}, {5, "Temple"}});
}

library::Library randomizer_library(const std::vector<std::pair<std::string, std::optional<int16_t>>>& bodies) {
    library::Library out;
    for (const auto& [key, kind] : bodies) {
        library::Body body;
        body.key = key;
        body.label = "label of " + key;
        // Without a kind, `character` stays unset, which is different from a character of kind 0.
        if (kind) {
            body.character.emplace();
            body.character->kind = *kind;
        }
        // The index is taken before the push, when the size is still the new body's position: the
        // first body gets 0.
        out.index.emplace(key, out.bodies.size());
        out.bodies.push_back(std::move(body));
    }
    return out;
}

const library::Library& kit_body_library() {
    // The lambda runs on the first call only. If loading fails, the test running at that moment
    // gets the failure, and later callers receive the same empty library with no new report.
    static const library::Library loaded = [] {
        MissionKit kit;
        kit.library = true;
        auto assets = kit.game_assets();
        if (!assets.ok()) {
            ADD_FAILURE() << assets.error();
            return library::Library{};
        }
        auto made = library::Library::load(*assets);
        if (!made.ok()) {
            ADD_FAILURE() << made.error();
            return library::Library{};
        }
        return std::move(*made);
    }();
    return loaded;
}

std::vector<uint64_t> python_stream(const std::string& seed, uint32_t a, const std::string& label, uint32_t b,
                                    size_t count) {
    // The state starts as the digest's first eight bytes, read little-endian, and grows by the
    // increment before each mix, so the first value printed already includes one addition. Python
    // integers don't overflow, hence the mask after each sum and product.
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
    // Command-line arguments can't carry a NUL byte, so seed and label travel as hex: "ab" becomes
    // 6162, and an empty string stays an empty argument that decodes to no bytes.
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

// Each draw opens a stream of its own, named by its label, so adding or dropping one leaves the
// others' values alone. `below` redraws the lowest 2^64 mod n values to stay even: for n = 3 that
// is only z = 0. A range of 2 to 5 draws below(4) and adds 2. With five stages, round 7 of a tour
// uses the order shuffled for a = 1 and takes its index 2.
std::string python_plan(const std::string& document_json, uint32_t round, const std::string& catalog_json) {
    // An empty stage or model list makes the script divide by zero and exit with an error. A kept
    // item 0 is left out of the item draw, so it uses up none of the drawn types, and it is set
    // last, so it wins over blocked_items.
    const char* script = R"(
import hashlib, json, struct, sys
doc, rnd, cat = json.loads(sys.argv[1]), int(sys.argv[2]), json.loads(sys.argv[3])
rules, second = doc["rules"], doc["format"] == "morvek2-jp-randomizer"
MASK = (1 << 64) - 1
class Stream:
    def __init__(self, a, label, b):
        seed = doc["seed"].encode()
        label = (("m2-" if second else "") + label).encode()
        message = b"Morvek randomizer v1\0" + struct.pack("<I", len(seed)) + seed + struct.pack("<I", a) + label + struct.pack("<I", b)
        self.state = struct.unpack("<Q", hashlib.sha256(message).digest()[:8])[0]
    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)
    def below(self, n):
        while True:
            z = self.next()
            if z >= (1 << 64) % n:
                return z % n
    def range(self, r):
        return (r["min"] + self.below(((r["max"] - r["min"]) & 0xFFFF) + 1)) & 0xFFFF
    def shuffle(self, items):
        for m in range(len(items), 1, -1):
            j = self.below(m)
            items[m - 1], items[j] = items[j], items[m - 1]
def draw(label, b=0, a=None):
    return Stream(rnd if a is None else a, label, b)
items = [i for i in range(21) if i != 3] if second else list(range(20))
def hero_model(h):
    return "morvek2-jp:" + ["vendaryo", "quira", "brenomar"][h] if second else "disc:%d" % h
stages = [n for n, _ in cat["stages"] if n not in rules["blocked_stages"]]
if rules["stages"] == "chosen":
    mission = rules["mission"]
elif rules["stages"] == "random":
    mission = stages[draw("stage").below(len(stages))]
else:
    n = len(stages)
    order = list(stages)
    draw("tour", a=rnd // n).shuffle(order)
    mission = order[rnd % n]
pool = rules["player_pool"]
heroes = [h for h in range(3 if second else 2) if hero_model(h) not in pool["blocked"]]
character = rules["character"]
if rules["player"] != "chosen" and heroes:
    character = heroes[draw("protagonist").below(len(heroes))]
model = None
if rules["player"] == "models":
    keys = [e["key"] for e in cat["entries"] if e["group"] in pool["groups"] and e["key"] not in pool["blocked"] and e["player"]]
    model = keys[draw("player-model").below(len(keys))]
elif second:
    model = hero_model(character)
inventory = [0] * (21 if second else 20)
if rules["equipment"]:
    allowed = [i for i in items if i not in rules["blocked_items"] and not (i == 0 and rules["keep_grapple"])]
    draw("item-choice").shuffle(allowed)
    k = min(draw("item-types").range(rules["item_types"]), len(allowed))
    for item in allowed[:k]:
        if item == 0: inventory[item] = 255
        elif item == 19: inventory[item] = 1
        elif rules["infinite_items"]: inventory[item] = 255
        else: inventory[item] = draw("item-count", item).range(rules["item_count"]) & 0xFF
else:
    for main, other, count in ((1, 4, 10), (2, 5, 5), (3, 1, 2)):
        inventory[other if second else main] = count
    for item in rules["blocked_items"]:
        if item < len(inventory): inventory[item] = 0
if rules["keep_grapple"]: inventory[0] = 255
if second and mission < 100: layout = 0
elif rules["layout"] != 0: layout = rules["layout"]
else: layout = draw("layout").below(3) + 1
difficulty = rules["difficulty"] if rules["difficulty"] is not None else draw("difficulty").below(3)
health = draw("player-health").range(rules["health"]) if rules["health"] is not None else None
sight = draw("sight").range(rules["sight"])
seed = draw("game").next() & 0xFFFFFFFF
print(json.dumps({"mission": mission, "character": character, "layout": layout, "difficulty": difficulty,
                  "player_model": model, "health": health, "inventory": inventory, "sight": sight, "seed": seed}))
)";
    const auto run = morvek_test::run({"python3", "-c", script, document_json, std::to_string(round), catalog_json});
    EXPECT_EQ(run.status, 0) << run.err;
    // The text still ends with the newline that print adds.
    return run.out;
}

}  // namespace morvek_test
