// Scenery entries: disc parts or custom models, through the one reader.
#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "pc/level_editor/scenery.h"
#include "tests/support/json_checks.h"

namespace morvek_pc::level_editor::project {
namespace {

namespace codec = morvek_assets::codec;

// Checks equality on both sides of the JSON codec: one disc entry is written and compared as exact
// text, several spellings are read back into equal values, and malformed input must give the exact
// message with its column.
TEST(SceneryEntries, JsonForms) {
    const Scenery disc{std::nullopt, "Lantern", Game::Morvek2, 23, 12, {-320000, 5, 320000}, 4095};
    Scenery custom_entry = disc;
    // The string of 64 letters has to match the asset in the third input below, and the empty
    // optional under "bark" is what a JSON null there reads as.
    custom_entry.custom = custom::Model{std::string(64, 'a'), 1000, true, {{"bark", std::nullopt}}};
    // Written back with "custom": null.
    EXPECT_EQ(codec::compact(codec::to_json(disc)),
              R"({"custom":null,"name":"Lantern","game":"Morvek2","stage":23,"part":12,"position":[-320000,5,320000],"yaw":4095})");
    // An absent "custom" and an explicit null both read as no model. The array form takes the
    // fields by position, custom first and yaw last, and the unknown key "tint" is skipped.
    morvek_test::expect_json_reads<Scenery>({
        {R"({"name": "Lantern", "game": "Morvek2", "stage": 23, "part": 12, "position": [-320000, 5, 320000], "yaw": 4095})",
         disc},
        {R"([null, "Lantern", "Morvek2", 23, 12, [-320000, 5, 320000], 4095])", disc},
        {R"({"custom": {"asset": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "scale": 1000,)"
         R"( "y_up": true, "materials": {"bark": null}}, "name": "Lantern", "game": "Morvek2", "stage": 23,)"
         R"( "part": 12, "position": [-320000, 5, 320000], "yaw": 4095, "tint": 3})",
         custom_entry},
    });
    // Columns count from 1 and mark where reading stopped: the closing brace at 77 for the missing
    // yaw, but the closing quote of the bad value at 31, before the absent fields are looked at.
    morvek_test::expect_json_refused<Scenery>({
        {R"({"name": "x", "game": "Morvek", "stage": 0, "part": 0, "position": [0, 0, 0]})",
         "missing field `yaw` at line 1 column 77"},
        {R"([null, "x", "Morvek"])", "invalid length 3, expected struct Scenery with 7 elements at line 1 column 21"},
        {R"({"name": "x", "game": "Morvek3"})", "unknown variant `Morvek3`, expected `Morvek` or `Morvek2` at line 1 column 31"},
        {R"({"name": "x", "name": "y"})", "duplicate field `name` at line 1 column 20"},
    });
    // Changing the copy must leave the first entry alone. If both shared one materials map they
    // would still compare equal and the check would fail.
    Scenery copy = custom_entry;
    copy.custom->materials["bark"] = "t";
    EXPECT_NE(copy, custom_entry);
    EXPECT_LT(Game::Morvek, Game::Morvek2);
}

}  // namespace
}  // namespace morvek_pc::level_editor::project
