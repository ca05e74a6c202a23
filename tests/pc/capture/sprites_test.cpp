// `preview-sprites`: the index rule, and the images and index document of
// the kit mission's sprite table on Mesa.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "core/game/game.h"
#include "pc/capture/sprites.h"
#include "pc/visuals/catalog.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_program.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::capture::sprites {
namespace {

using nlohmann::json;

// An item is a decimal number with at most one leading plus, below the length 10 passed in. Order
// and repeats vanish in the set. A refusal quotes the item as given, spaces included, and a number
// too large to hold gets the same text as one past the end.
TEST(SpriteIndices, ParsedAsASet) {
    const struct {
        std::vector<std::string> items;
        std::set<size_t> expected;
        std::string error;
    } cases[] = {
        {{"3", "1", "3"}, {1, 3}, ""},
        {{"+2"}, {2}, ""},
        {{"9"}, {9}, ""},  // the last entry
        {{"10"}, {}, "Invalid sprite index 10"},  // the table's length
        {{"1", "-2"}, {}, "Invalid sprite index -2"},
        {{" 2"}, {}, "Invalid sprite index  2"},
        {{"2 "}, {}, "Invalid sprite index 2 "},
        {{"1", ""}, {}, "Invalid sprite index "},
        {{"+"}, {}, "Invalid sprite index +"},
        {{"++1"}, {}, "Invalid sprite index ++1"},
        {{"0x1"}, {}, "Invalid sprite index 0x1"},
        {{"99999999999999999999999"}, {}, "Invalid sprite index 99999999999999999999999"},
    };
    for (const auto& c : cases) {
        // In the refused cases the faulty item stands last, so the trace names it.
        SCOPED_TRACE(c.items.back());
        const auto r = indices(c.items, 10);
        if (c.error.empty()) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, c.expected);
        } else {
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

class GlSprites : public morvek_test::GlTest {};

std::array<uint8_t, 4> pixel(const morvek_test::Picture& p, uint32_t x, uint32_t y) {
    const size_t at = (size_t(y) * p.width + x) * 4;
    return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
}

TEST_F(GlSprites, SixImagesASpriteAndTheirIndex) {
    const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", std::nullopt}, {"MORVEK_ASSET_PACK", std::nullopt}});
    const morvek_test::TempDir dir;
    // A copy, not a reference: the sprite table is edited below and the shared kit must stay as it
    // is for other tests.
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    ASSERT_GE(game.assets.images.size(), 4u);
    // Sprite 2 a second copy of sprite 1; sprite 3 one texel; sprite 0
    // without width.
    game.assets.images.edit()[2] = game.assets.images[1];
    game.assets.images.edit()[3].width = 1;
    game.assets.images.edit()[3].height = 1;
    game.assets.images.edit()[0].width = 0;
    // Out of order and with 3 twice; the entries must still come out once a sprite and in
    // ascending order. Sprite 0 gets its entries although it has no width.
    const std::vector<std::string> items = {"3", "1", "2", "0", "3"};
    testing::internal::CaptureStderr();
    const auto drawn = render(game, dir / "out", items);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(drawn) << drawn.error();

    const json views = json::parse(morvek_test::read_text(dir / "out" / "views.json"));
    ASSERT_EQ(views.size(), 12u);  // four sprites, three backgrounds
    std::set<std::string> expected_files = {"views.json"};
    const char* backgrounds[] = {"black", "grey", "white"};
    // Entries run sprite by sprite with the three backgrounds inside: k = 7 is sprite 2 on grey.
    for (size_t k = 0; k < views.size(); ++k) {
        const json& entry = views[k];
        EXPECT_EQ(entry["sprite"], k / 3);
        EXPECT_EQ(entry["view"], backgrounds[k % 3]);
        EXPECT_EQ(entry["blends_left_to_right"], (json{"opaque", "average", "add", "subtract", "quarter_add"}));
        const auto& image = game.assets.images[k / 3];
        // The expected id is worked out here from the region's size and its original pixels, so
        // sprites with the same picture share one id.
        const auto region = visuals::catalog::Region::sprite(game.assets.vram, image);
        EXPECT_EQ(entry["texture"], visuals::catalog::image_id({region.width, region.height},
                                                              region.original_pixels(game.assets.vram)));
        for (const char* source : {"original", "pack"})
            expected_files.insert(entry["texture"].get<std::string>() + "-" + backgrounds[k % 3] + "-" + source + ".png");
    }
    EXPECT_EQ(views[3]["texture"], views[6]["texture"]);  // one picture, one set of files
    std::set<std::string> files;
    // Comparing the whole listing catches a stray file as well as one that is absent.
    for (const auto& e : std::filesystem::directory_iterator(dir / "out")) files.insert(e.path().filename().string());
    EXPECT_EQ(files, expected_files);
    // Four sprites but three different pictures, each on three backgrounds from two sources: 18
    // images and the index document.
    EXPECT_EQ(files.size(), 1u + 3 * 6);

    // The one-texel sprite: five 70 × 70 squares (210 × 210 pixels at 3 a
    // unit) 82 units apart; the leftmost opaque, the texel's own colour.
    const std::string one = views[9]["texture"];
    const auto grey = morvek_test::read_png(dir / "out" / (one + "-grey-original.png"));
    ASSERT_TRUE(grey);
    std::filesystem::copy_file(dir / "out" / (one + "-grey-original.png"),
                               morvek_test::output_dir() / "tools-sprites-one-texel-grey.png",
                               std::filesystem::copy_options::overwrite_existing);
    // A corner pixel serves as the reference: the leftmost square starts at 640 - 492 - 105 = 43,
    // well clear of x 5.
    const auto background = pixel(*grey, 5, 5);
    EXPECT_NEAR(background[0], 102, 1);
    for (int m = 0; m < 5; ++m) {
        // The middle square is centred at 640 and the others lie 246 pixels apart, from 148 to
        // 1132. The sum is done in int because m - 2 is negative for the first two.
        const uint32_t cx = uint32_t(640 + (m - 2) * 82 * 3);
        EXPECT_NE(pixel(*grey, cx, 360), background) << m;
        // Inside the square's edge, and just outside it.
        EXPECT_NE(pixel(*grey, cx - 100, 360 - 100), background) << m;
        // Half a square is 105 pixels, so 100 is inside and 110 outside. The gap between squares
        // is 246 - 210 = 36 pixels, so 110 does not reach the neighbour.
        EXPECT_EQ(pixel(*grey, cx - 110, 360), background) << m;
        EXPECT_EQ(pixel(*grey, cx, 360 - 110), background) << m;
    }
    const auto white = morvek_test::read_png(dir / "out" / (one + "-white-original.png"));
    ASSERT_TRUE(white);
    // The opaque copy does not depend on the background.
    EXPECT_EQ(pixel(*grey, 640 - 164 * 3, 360), pixel(*white, 640 - 164 * 3, 360));
    std::filesystem::copy_file(dir / "out" / (views[3]["texture"].get<std::string>() + "-grey-original.png"),
                               morvek_test::output_dir() / "tools-sprites-grey.png",
                               std::filesystem::copy_options::overwrite_existing);

    // A second run into the same folder is refused before anything is drawn.
    EXPECT_EQ(render(game, dir / "out", items).error(), "Preview output must be an empty directory");
    // render() takes items that are already split, so a comma inside one makes it invalid.
    EXPECT_EQ(render(game, dir / "other", std::vector<std::string>{"1,2"}).error(), "Invalid sprite index 1,2");
    // The indices are checked before the output folder is made, so a refusal leaves nothing
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "other"));
}

// The sub-command of the built program on the kit disc: each refusal with
// its text, and a run that writes the images and their index.
TEST_F(GlSprites, TheBuiltProgram) {
    const morvek_test::TempDir dir;
    const morvek_test::KitProgram kit(dir.path());
    const auto run = [&](const std::vector<std::string>& args) { return kit.run(args); };
    const std::string cue = kit.cue();
    const std::string out = (dir / "out").string();
    // Here the program splits the list at its commas: "1," yields an empty second item, which the
    // message quotes as nothing. The byte FF never occurs in UTF-8.
    const morvek_test::Refusal refusals[] = {
        {"too few words", {"preview-sprites", cue, out}, "Usage: morvek-pc"},
        {"not UTF-8", {"preview-sprites", cue, out, "1,\xFF"}, "Sprite indices must be UTF-8\n"},
        {"a trailing comma", {"preview-sprites", cue, out, "1,"}, "Invalid sprite index \n"},
        {"a launch option", {"preview-sprites", cue, out, "1", "--mission", "99"}, ""},
    };
    morvek_test::expect_refusals(kit, refusals, out);
    // Uses the same folder as the refusals, which works only if none of them left files in it.
    // Mission 3 is accepted where 99 was refused.
    const auto r = run({"preview-sprites", cue, out, "+1", "--mission", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json views = json::parse(morvek_test::read_text(dir / "out" / "views.json"));
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0]["sprite"], 1);
    // One sprite on three backgrounds from two sources.
    EXPECT_EQ(morvek_test::pictures_in(dir / "out"), 6u);
    // Searched for, not compared whole, so other lines on standard error do not matter.
    EXPECT_NE(r.err.find("Saved " + out + "/" + views[0]["texture"].get<std::string>() + "-black-original.png\n"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace morvek_pc::capture::sprites
