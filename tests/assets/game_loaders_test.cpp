// Scripts and the font loaded from a whole synthetic disc through the opened
// game, as the mission loader and the movie player do.
#include <gtest/gtest.h>

#include "assets/executable.h"
#include "assets/font/font.h"
#include "assets/game/game_assets.h"
#include "assets/script/scripts.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/script_builder.h"
#include "tests/support/texture_files.h"

namespace morvek_assets {
namespace {

using morvek_test::DravelDisc;

// One set of built files feeds both the image and the profile, so the two agree; a disc that is
// not recognised returns its error before the game is opened.
Result<game::GameAssets> open(const DravelDisc& game) {
    const auto files = game.files();
    auto disc = MORVEK_TRY(disc::Disc::detect(std::make_unique<MemoryReadAt>(game.iso(files).image)));
    return game::GameAssets::open(std::move(disc), DravelDisc::profile(files));
}

TEST(GameLoaders, ScriptsOfAStageFromTheDataVolume) {
    DravelDisc game;
    for (script::Language l : script::kLanguages) {
        morvek_test::CadBuilder cad;
        // Each script says the name of its own language, so a file loaded into the wrong slot
        // shows up in the text.
        cad.sequence(1).wait(3).text(std::string(script::enum_names(l)[script::language_index(l)]));
        game.add_asset(script::cutscene_script_name(l, 2, 0), cad.bytes());
    }
    game.add_asset("ANIM/STAGE3.ESD", morvek_test::event_file({{7, 0, 0, 0, 255, 2, 0, {}}}));
    const auto assets = open(game);
    ASSERT_TRUE(assets.ok()) << assets.error();

    auto scripts = script::Scripts::load(*assets, 2, 0, script::Language::French);
    ASSERT_TRUE(scripts.ok()) << scripts.error();
    // Asking for French still fills the Japanese slot, so load reads more than the requested
    // language.
    EXPECT_EQ(scripts->subtitles[3].text(1, 3), "Japanese");
    EXPECT_EQ(scripts->subtitles[1].text(1, 3), "French");
    EXPECT_EQ(scripts->events.at(0).id, 7);
    // Stage indexes count from 0 and file names from 1, so index 3 looks for STAGE4V.CAD, which
    // this disc does not hold.
    EXPECT_EQ(script::Scripts::load(*assets, 3, 0, script::Language::French).error(),
              "Missing AFS asset K:/WORK/CDIMAGE/ANIM/FRENCH/STAGE4V.CAD");
}

TEST(GameLoaders, FontFromTheMainExecutableAndTheDataVolume) {
    DravelDisc game;
    for (uint32_t i = 0; i < font::kWidthCount; ++i) game.main.poke_u8(font::kWidthsAddress + i, uint8_t(i));
    game.main.poke_u8(font::kSpecialGlyphAddress, 0x80);
    game.add_asset("IMAGE/FONT.TIM", morvek_test::tim(2, {morvek_test::TimBlock{.x = 960, .y = 0, .width = 4,
                                                                                .height = 2, .words = {}}}));
    const auto assets = open(game);
    ASSERT_TRUE(assets.ok()) << assets.error();
    texture::Vram vram;
    const auto main = executable::Executable::create(assets->main_executable()).value();
    auto font = font::Font::load(*assets, main, vram);
    ASSERT_TRUE(font.ok()) << font.error();
    // The low four bits are 960 / 64 = 15, and colour mode 2 shifted left by 7 adds 0x100.
    EXPECT_EQ(font->image.page, 0x10F);  // 15-bit, page x 960
    EXPECT_EQ(font->widths[223], 223);
    // The byte poked at the lower address becomes the high half, so 0x80 followed by zero reads as
    // 0x8000.
    EXPECT_EQ(font->glyph[0], 0x8000);
    EXPECT_EQ(vram.images.size(), 1u);
}

}  // namespace
}  // namespace morvek_assets
