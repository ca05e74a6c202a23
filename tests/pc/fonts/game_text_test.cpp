// The running game's texts in the program font: the tile-mission counter,
// the bandage label, the HUD and timer digits and the captions, on a copy
// of the kit's game with the HUD, tile-mission and caption state set by hand.
#include "pc/fonts/game_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "core/actor/context.h"
#include "core/game/game.h"
#include "tests/support/mission_kit.h"

namespace {

namespace fonts = morvek_pc::fonts;
using morvek_assets::script::Language;
using morvek_assets::texture::Image;
using morvek_core::hud::Sprite;
using Objective = morvek_assets::trial::mission::Objective;
namespace phase = morvek_core::game::trial::phase;

constexpr std::array<uint8_t, 4> kWhite{255, 255, 255, 255};

// The kit's game with its own texts cleared: no HUD sprites, no caption.
morvek_core::game::Game quiet_game() {
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    game.hud.sprites.clear();
    game.cinematic = {};
    game.trial.reset();
    game.assets.trial_setup.reset();
    return game;
}

// A running tile mission placing `characters`, with `remaining` enemies and
// an 8 x 110 timer strip at (u 16, v 20).
void tile_mission(morvek_core::game::Game& game, size_t characters, Objective objective, int16_t remaining) {
    morvek_assets::trial::setup::Setup setup;
    setup.mission.objective = objective;
    setup.mission.placements.resize(characters);
    setup.timer = Image{0x1C5, 0x7A40, {16, 20}, 8, 110};
    game.assets.trial_setup = std::move(setup);
    morvek_core::game::trial::State state;
    state.remaining = remaining;
    game.trial = state;
}

Sprite timer_glyph(const morvek_core::game::Game& game, uint16_t index) {
    Image image = game.assets.trial_setup->timer;
    image.height = 10;
    image.uv[1] = uint8_t(image.uv[1] + 10 * index);
    Sprite sprite = Sprite::make(image, {40, -100});
    return sprite;
}

Sprite hud_digit(const morvek_core::game::Game& game, int d) {
    Image image = game.assets.images->at(morvek_core::hud::kDigitImage);
    image.width = 4;
    image.uv[0] = uint8_t(image.uv[0] + d);
    return Sprite::make(image, {-100, 80});
}

std::vector<std::string> texts(const std::vector<fonts::Text>& runs) {
    std::vector<std::string> out;
    for (const fonts::Text& run : runs) out.push_back(run.text);
    return out;
}

TEST(GameText, NothingWithEveryOptionOffAndTheGameLanguage) {
    morvek_core::game::Game game = quiet_game();
    tile_mission(game, 12, Objective::EliminateEnemies, 3);
    game.hud.sprites = {hud_digit(game, 8)};
    game.cinematic.active = true;
    game.cinematic.text = {'H', 'i'};
    game.cinematic.sprites = {Sprite{}};
    EXPECT_TRUE(fonts::game_text(game, false, false, false, std::nullopt).empty());
    // The game's own language is the same as following it.
    EXPECT_TRUE(fonts::game_text(game, false, true, false, game.assets.scripts->language).empty());
}

TEST(GameText, TheEnemiesCounterOnlyForMoreCharactersThanTheRetailDisplay) {
    struct Case {
        const char* name;
        size_t characters;
        Objective objective;
        morvek_core::game::trial::Phase phase;
        int16_t remaining;
        bool shown;
    };
    const Case cases[] = {
        {"ten characters", 10, Objective::EliminateEnemies, phase::Running{}, 4, false},
        {"eleven characters", 11, Objective::EliminateEnemies, phase::Running{}, 4, true},
        {"none left yet", 11, Objective::EliminateEnemies, phase::Running{}, 0, true},
        {"not yet counted", 11, Objective::EliminateEnemies, phase::Running{}, -1, false},
        {"another objective", 30, Objective::ReachLord, phase::Running{}, 4, false},
        {"cleared", 11, Objective::EliminateEnemies, phase::Cleared{}, 0, false},
        {"failed", 11, Objective::EliminateEnemies, phase::Failed{}, 4, false},
    };
    for (const Case& c : cases) {
        morvek_core::game::Game game = quiet_game();
        tile_mission(game, c.characters, c.objective, c.remaining);
        game.trial->phase = c.phase;
        EXPECT_EQ(fonts::trial::extended_counter(game), c.shown) << c.name;
        const auto runs = fonts::game_text(game, true, false, false, std::nullopt);
        if (!c.shown) {
            EXPECT_TRUE(runs.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_EQ(runs[0], (fonts::Text{"Enemies remaining: " + std::to_string(c.remaining), 0, 90, kWhite, 10, 180,
                                        true}))
            << c.name;
        EXPECT_TRUE(fonts::game_text(game, false, true, true, std::nullopt).empty()) << c.name << ": HUD off";
    }
    // Without a tile mission there is nothing to count.
    EXPECT_FALSE(fonts::trial::extended_counter(quiet_game()));
}

TEST(GameText, TheBandageLabelOverTheIconOnlyWhileTheBandageIsSelected) {
    morvek_core::game::Game game = quiet_game();
    morvek_core::actor::Actor& player = game.player_actor();
    player.inventory.fill(0);
    player.bleeding.emplace();
    player.bleeding->bandages = 2;
    game.hud.cursor = morvek_core::actor::kBandageEntry;
    // No item owned: the icon at x 140, the label held at 120.
    ASSERT_EQ(morvek_core::hud::Hud::bandage_position(player), (std::array<int16_t, 2>{140, 92}));
    EXPECT_THAT(fonts::game_text(game, true, false, true, std::nullopt),
                testing::ElementsAre(fonts::Text{"Bandage", 120, 68, kWhite, 9, 60, true}));
    // Two owned items move the icon inside the limit.
    player.inventory[0] = player.inventory[1] = 1;
    EXPECT_EQ(fonts::game_text(game, true, false, true, std::nullopt).at(0).x, 100.0f);
    // Without sharp text, another cursor, no bandages or no player: nothing.
    EXPECT_TRUE(fonts::game_text(game, true, true, false, std::nullopt).empty());
    game.hud.cursor = 3;
    EXPECT_TRUE(fonts::game_text(game, true, true, true, std::nullopt).empty());
    game.hud.cursor = morvek_core::actor::kBandageEntry;
    player.bleeding->bandages = 0;
    EXPECT_TRUE(fonts::game_text(game, true, true, true, std::nullopt).empty());
    player.bleeding->bandages = 2;
    game.player = game.roster.slots.size() + 5;
    EXPECT_TRUE(fonts::game_text(game, true, true, true, std::nullopt).empty());
}

TEST(GameText, TrialTextSitsOverItsGlyph) {
    Sprite sprite;
    sprite.image.width = 8;
    sprite.image.height = 10;
    sprite.pivot = {4, 5};
    sprite.position = {100, 50};
    const fonts::Text run = fonts::trial::text(sprite, '7');
    EXPECT_EQ(run.text, "7");
    EXPECT_FLOAT_EQ(run.x, 100.0f);
    EXPECT_FLOAT_EQ(run.y, 40.8f);
    EXPECT_FLOAT_EQ(run.size, 11.0f);
    EXPECT_FLOAT_EQ(run.max_width, 8.0f);
    EXPECT_EQ(run.color, kWhite);
    EXPECT_TRUE(run.centred);
    // Scaled and tinted: half size, colour bytes over 128 capped.
    sprite.scale = {2048, 8192};
    sprite.color = {64, 255, 0};
    const fonts::Text scaled = fonts::trial::text(sprite, ':');
    EXPECT_FLOAT_EQ(scaled.x, 100.0f);
    EXPECT_FLOAT_EQ(scaled.y, 50.0f - 9.2f * 2.0f);
    EXPECT_FLOAT_EQ(scaled.size, 22.0f);
    EXPECT_FLOAT_EQ(scaled.max_width, 4.0f);
    EXPECT_EQ(scaled.color, (std::array<uint8_t, 4>{128, 255, 0, 255}));
    // Off-centre pivot: the run marks the glyph's centre.
    sprite.scale = {4096, 4096};
    sprite.pivot = {0, 0};
    EXPECT_FLOAT_EQ(fonts::trial::text(sprite, '0').x, 104.0f);
}

TEST(GameText, SharpDigitsOfTheHudAndTheTimer) {
    morvek_core::game::Game game = quiet_game();
    tile_mission(game, 5, Objective::ReachLord, 0);
    Sprite colon = timer_glyph(game, 10);
    Sprite three = timer_glyph(game, 3);
    Sprite digit = hud_digit(game, 8);
    Sprite rotated = hud_digit(game, 4);
    rotated.rotation = 1024;
    Sprite between = hud_digit(game, 6);  // not on a glyph boundary
    Sprite past = hud_digit(game, 40);    // beyond the ten digits
    Sprite beyond = timer_glyph(game, 10);
    beyond.image.uv[1] = uint8_t(beyond.image.uv[1] + 10);  // an eleventh glyph
    Sprite other = Sprite::make(Image{0x1C5, 0x7A40, {16, 20}, 8, 9}, {0, 0});
    game.hud.sprites = {colon, digit, rotated, three, between, past, beyond, other};

    const auto both = fonts::game_text(game, true, true, true, std::nullopt);
    EXPECT_THAT(texts(both), testing::ElementsAre(":", "2", "3"));
    EXPECT_EQ(both[0], fonts::trial::text(colon, ':'));
    // The small digit's own placement.
    const Image& strip = game.assets.images.edit().at(morvek_core::hud::kDigitImage);
    const float height = strip.height;
    EXPECT_FLOAT_EQ(both[1].x, -100.0f - (float(digit.pivot[0]) - 2.0f));
    EXPECT_FLOAT_EQ(both[1].y, 80.0f - (0.4f * height + float(digit.pivot[1])));
    EXPECT_FLOAT_EQ(both[1].size, 1.35f * height);
    EXPECT_FLOAT_EQ(both[1].max_width, 4.5f);
    EXPECT_TRUE(both[1].centred);

    // The timer off: its glyphs give nothing, the HUD digits still show.
    EXPECT_THAT(texts(fonts::game_text(game, true, false, true, std::nullopt)), testing::ElementsAre("2"));
    // Sharp text or the HUD off: no digit at all.
    EXPECT_TRUE(fonts::game_text(game, true, true, false, std::nullopt).empty());
    EXPECT_TRUE(fonts::game_text(game, false, true, true, std::nullopt).empty());
    // Outside a tile mission the timer's pictures are no glyphs.
    game.trial.reset();
    EXPECT_THAT(texts(fonts::game_text(game, true, true, true, std::nullopt)), testing::ElementsAre("2"));
    // A HUD image table without the digit strip adds no run.
    game.assets.images.edit().resize(morvek_core::hud::kDigitImage);
    EXPECT_TRUE(fonts::game_text(game, true, true, true, std::nullopt).empty());
}

TEST(GameText, TheGamesOwnCaptionWhileItsGlyphsAreDrawn) {
    morvek_core::game::Game game = quiet_game();
    game.assets.scripts.edit().language = Language::English;
    game.assets.tanka_images.resize(2);
    game.cinematic.active = true;
    game.cinematic.text = {'F', 'i', 'r', 's', 't', '\r', '\n', '\n', 'T', 'h', 'i', 'r', 'd', 0xE9, '\n'};
    game.cinematic.sprites = {Sprite{}, Sprite{}};
    // Two marker flags set, one of them past the game's marker count: one
    // marker sprite, so one glyph is drawn.
    game.cinematic.tanka[0] = true;
    game.cinematic.tanka[4] = true;
    const auto runs = fonts::game_text(game, false, false, true, std::nullopt);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (fonts::Text{"First", 0, 90, kWhite, 14, 300, true}));
    EXPECT_EQ(runs[1], (fonts::Text{"", 0, 106, kWhite, 14, 300, true}));
    EXPECT_EQ(runs[2], (fonts::Text{"Third\u00e9", 0, 122, kWhite, 14, 300, true}));
    // The same with the game's language chosen; nothing without sharp text.
    EXPECT_EQ(fonts::game_text(game, false, false, true, Language::English), runs);
    EXPECT_TRUE(fonts::game_text(game, true, true, false, Language::English).empty());
    // Only marker sprites: no caption glyph is drawn.
    game.cinematic.tanka[1] = true;
    EXPECT_TRUE(fonts::game_text(game, false, false, true, std::nullopt).empty());
}

TEST(GameText, AJapaneseCaptionIsCutToThirtyTwoBytes) {
    morvek_core::game::Game game = quiet_game();
    game.assets.scripts.edit().language = Language::Japanese;
    game.cinematic.active = true;
    game.cinematic.sprites = {Sprite{}};
    // Twenty "あ" in Shift_JIS: 40 bytes, sixteen characters kept.
    for (int i = 0; i < 20; ++i) game.cinematic.text.insert(game.cinematic.text.end(), {0x82, 0xA0});
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "\u3042";
    EXPECT_THAT(texts(fonts::game_text(game, false, false, true, std::nullopt)), testing::ElementsAre(sixteen));
}

TEST(GameText, AChosenLanguagesCaptionFollowsTheCinematicsFrame) {
    morvek_core::game::Game game = quiet_game();
    game.assets.scripts.edit().language = Language::English;
    auto& french = game.assets.scripts.edit().subtitles[morvek_assets::script::language_index(Language::French)];
    french.sequences[7] = {{10, "Un\ndeux"}, {20, "Trois"}};
    french.sequences[8] = {{std::numeric_limits<int16_t>::min(), "Toujours"}, {100, "Plus tard"}};
    game.cinematic.active = true;
    game.cinematic.sequence = 7;
    struct Case {
        int16_t elapsed;
        std::vector<std::string> lines;
    };
    const Case cases[] = {{10, {}}, {11, {"Un", "deux"}}, {20, {"Un", "deux"}}, {21, {"Trois"}}, {500, {"Trois"}}};
    for (const Case& c : cases) {
        game.cinematic.elapsed = c.elapsed;
        // Whatever the HUD and sharp-text options are.
        const auto runs = fonts::game_text(game, false, false, false, Language::French);
        EXPECT_EQ(texts(runs), c.lines) << "frame " << c.elapsed;
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].y, 90.0f + 16.0f * float(i));
    }
    // The smallest frame stays the smallest rather than wrapping past 100.
    game.cinematic.sequence = 8;
    game.cinematic.elapsed = std::numeric_limits<int16_t>::min();
    EXPECT_THAT(texts(fonts::game_text(game, false, false, false, Language::French)),
                testing::ElementsAre("Toujours"));
    // No entry for the cinematic, or no cinematic playing: nothing.
    game.cinematic.sequence = 9;
    game.cinematic.elapsed = 100;
    EXPECT_TRUE(fonts::game_text(game, false, false, false, Language::French).empty());
    game.cinematic.sequence = 7;
    game.cinematic.active = false;
    EXPECT_TRUE(fonts::game_text(game, false, false, false, Language::French).empty());
}

}  // namespace
