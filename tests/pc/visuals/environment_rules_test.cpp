// The built-in water, vegetation and snow tables and the pack's entries
// put over them.
#include <gtest/gtest.h>

#include <map>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "pc/visuals/footprints.h"
#include "pc/visuals/vegetation.h"
#include "pc/visuals/water.h"
#include "tests/support/pack_builder.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace codec = morvek_assets::codec;
namespace water = morvek_pc::visuals::water;
namespace vegetation = morvek_pc::visuals::vegetation;
namespace footprints = morvek_pc::visuals::footprints;
using morvek_pc::visuals::pack::Pack;
using morvek_test::PackBuilder;

// The first two are keys the built-in water table must hold, as a Waterfall and a Surface. kOther
// is the key that the packs below add as a new entry.
constexpr char kFall[] = "5c0f6524170fbf682675e1f2e19ec80c";
constexpr char kPool[] = "1f68658396c3266d7ecc51b987a9f15a";
constexpr char kOther[] = "00000000000000000000000000000000";

// Whether python's json reads the stored text to the same value as the
// written table.
bool python_reads_equal(std::string_view stored, const codec::Json& written) {
    // Both texts go in as program arguments, so neither has to be escaped into the script. The
    // comparison is between parsed values: white space and the order of object keys do not count,
    // the order within a list does.
    const auto run = morvek_test::run({"python3", "-c",
                                       "import json, sys\n"
                                       "print(json.loads(sys.argv[1]) == json.loads(sys.argv[2]))",
                                       std::string(stored), codec::compact(written)});
    // Text that python cannot parse ends the script with a non-zero status. That is reported here
    // with its error output, and the function then returns false too, as nothing was printed.
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out == "True\n";
}

TEST(WaterRules, TheBuiltInTableAndThePacksEntries) {
    const auto table = water::rules(Pack{}, true);
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table.at(kFall), water::Kind::Waterfall);
    EXPECT_EQ(table.at(kPool), water::Kind::Surface);
    // kRules is the stored text, so 299 is its length in characters, not a number of entries. An
    // edit to the text that changes its length fails here even when it still reads as the same
    // table.
    EXPECT_EQ(water::kRules.size(), 299u);
    // One entry replaces a built-in key and the other adds a new one, the two ways a pack can
    // change the table.
    const Pack pack = PackBuilder().water(kPool, water::Kind::Off).water(kOther, water::Kind::Surface).build();
    const auto merged = water::rules(pack, true);
    // Off stays in the merged table as a value under its key; the key is not taken out, or at()
    // would throw.
    EXPECT_EQ(merged.at(kPool), water::Kind::Off);
    EXPECT_EQ(merged.at(kOther), water::Kind::Surface);
    // With false the pack's entries are left out and the result is the built-in table again.
    EXPECT_EQ(water::rules(pack, false), table);
    if (morvek_test::have_tool("python3")) {
        EXPECT_TRUE(python_reads_equal(water::kRules, codec::to_json(table)));
    }
}

TEST(EnvironmentKinds, BinaryFormRefusesUnknownKinds) {
    // A kind is stored as a single byte. For both enums the last value accepted and the first one
    // refused are tried: 2 and 3 for water, 7 and 8 for vegetation.
    EXPECT_EQ(codec::decode<water::Kind>(std::vector<uint8_t>{2}).value(), water::Kind::Waterfall);
    EXPECT_FALSE(codec::decode<water::Kind>(std::vector<uint8_t>{3}).ok());
    EXPECT_EQ(codec::decode<vegetation::Kind>(std::vector<uint8_t>{7}).value(), vegetation::Kind::Trunk);
    EXPECT_FALSE(codec::decode<vegetation::Kind>(std::vector<uint8_t>{8}).ok());
}

TEST(VegetationRules, TheBuiltInTableAndThePacksEntries) {
    const auto table = vegetation::rules(Pack{}, true);
    EXPECT_EQ(table.size(), 94u);
    EXPECT_EQ(vegetation::kRules.size(), 4474u);
    std::map<vegetation::Kind, size_t> counts;
    for (const auto& [identity, kind] : table) ++counts[kind];
    // The counts add up to the 94 entries. A kind enters the map only when it is met, so equality
    // also shows that no built-in entry is Off.
    const std::map<vegetation::Kind, size_t> expected{
        {vegetation::Kind::Leaves, 35}, {vegetation::Kind::Blossoms, 1}, {vegetation::Kind::Autumn, 4},
        {vegetation::Kind::Bamboo, 11}, {vegetation::Kind::Grass, 17},   {vegetation::Kind::Shrub, 9},
        {vegetation::Kind::Trunk, 17}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(table.at("c9d1cbb922bafa1d634b3aeb9dda2362"), vegetation::Kind::Blossoms);
    const Pack pack = PackBuilder().vegetation("c9d1cbb922bafa1d634b3aeb9dda2362", vegetation::Kind::Off).build();
    EXPECT_EQ(vegetation::rules(pack, true).at("c9d1cbb922bafa1d634b3aeb9dda2362"), vegetation::Kind::Off);
    EXPECT_EQ(vegetation::rules(pack, false), table);
    if (morvek_test::have_tool("python3")) {
        EXPECT_TRUE(python_reads_equal(vegetation::kRules, codec::to_json(table)));
    }
}

TEST(SnowMaterials, TheBuiltInListAndThePacksSurfaces) {
    const auto snow = footprints::snow_materials(Pack{}, true);
    // An assertion that stops the test, because begin() and rbegin() are read next and need a list
    // that is not empty.
    ASSERT_EQ(snow.size(), 44u);
    EXPECT_EQ(*snow.begin(), "05594557ceae111342eff071fac7376a");
    EXPECT_EQ(*snow.rbegin(), "fd3e1259ea96e41f147fef020af3868d");
    // The flag has three states: false takes a material out of the list, true puts it in, and an
    // unset one leaves the built-in answer alone.
    const auto snowy = [](std::optional<bool> snow) {
        morvek_pc::visuals::relief::Surface s;
        s.snow = snow;
        return s;
    };
    const Pack pack = PackBuilder()
                          .surface("05594557ceae111342eff071fac7376a", snowy(false))
                          .surface(kOther, snowy(true))
                          .surface("fd3e1259ea96e41f147fef020af3868d", snowy(std::nullopt))
                          .build();
    const auto merged = footprints::snow_materials(pack, true);
    // One is taken out and one added, 44 − 1 + 1, so the size alone would not show the change; the
    // lookups that follow do.
    EXPECT_EQ(merged.size(), 44u);
    EXPECT_FALSE(merged.contains("05594557ceae111342eff071fac7376a"));
    EXPECT_TRUE(merged.contains(kOther));
    EXPECT_TRUE(merged.contains("fd3e1259ea96e41f147fef020af3868d"));
    EXPECT_EQ(footprints::snow_materials(pack, false), snow);
    if (morvek_test::have_tool("python3")) {
        // The set is copied to a vector so that it is written as a list. Lists compare in order,
        // so the stored text must be sorted as the set is.
        EXPECT_TRUE(python_reads_equal(footprints::kSnowMaterials,
                                       codec::to_json(std::vector<std::string>(snow.begin(), snow.end()))));
    }
}

}  // namespace
