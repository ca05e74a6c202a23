#include "tests/support/morvek2_kit.h"

#include <array>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "assets/morvek2/edition.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/math.h"
#include "assets/morvek2/level/background.h"
#include "assets/morvek2/level/grid.h"
#include "tests/support/files.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/sector_builder.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace {

constexpr int16_t kCellHalf = morvek_assets::morvek2::level::grid::kCellWidth / 2;

// The floor's texture: a checker of two greys at (64, 0), 16-bit.
Bytes floor_texture() {
    std::vector<uint16_t> words(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint16_t level = ((x / 8) + (y / 8)) % 2 == 0 ? 31 : 24;
            words[size_t(y) * 64 + size_t(x)] = uint16_t(level | (level << 5) | (level << 10));
        }
    return tim(2, {{.x = 64, .y = 0, .width = 64, .height = 64, .words = words}});
}

// One quad 8,000 wide from z = -2,000 to 6,000 at height 0, its near
// corners kKitNearGrey and its far ones kKitFarGrey, wound to face up (a
// face is drawn from the side its corners run clockwise on the screen).
Bytes floor_model() {
    Mdl m;
    m.joints = {{.parent = -1,
                 .vertices = {{{-4000, 0, -2000}, 0}, {{4000, 0, -2000}, 1}, {{-4000, 0, 6000}, 2}, {{4000, 0, 6000}, 3}}}};
    MdlFace face = MdlFace::quad(0, 2, 1, 3, 0x101);
    face.uv = {{{0, 0}, {0, 63}, {63, 0}, {63, 63}}};
    face.grey = {kKitNearGrey, kKitFarGrey, kKitNearGrey, kKitFarGrey};
    m.faces = {face};
    return mdl(m);
}

// The sky's picture: one blue, 16-bit, at (128, 0).
Bytes sky_textures() {
    const uint16_t blue = uint16_t(8 | (14 << 5) | (28 << 10));
    return arc({tim(2, {{.x = 128, .y = 0, .width = 64, .height = 64, .words = std::vector<uint16_t>(64 * 64, blue)}})});
}

// A wall of sky 12,000 ahead of the camera it follows, 32,000 wide,
// from 8,000 below the eye to 12,000 above it: the frame's top rows look at it past the
// floor's far edge.
Bytes sky_model() {
    Mdl m;
    m.joints = {{.parent = -1,
                 .vertices = {{{-16000, -12000, 12000}, 0},
                              {{16000, -12000, 12000}, 1},
                              {{-16000, 8000, 12000}, 2},
                              {{16000, 8000, 12000}, 3}}}};
    MdlFace face = MdlFace::quad(0, 1, 2, 3, 0x102);
    face.uv = {{{0, 0}, {63, 0}, {0, 63}, {63, 63}}};
    face.grey = {128, 128, 128, 128};
    m.faces = {face};
    return mdl(m);
}

// A body 1,500 high and 500 wide standing on its root: two crossed
// upright quads, each wound both ways so that it shows from every side,
// over a 16 × 16 picture of one colour at (0, 0); two bare joints above it
// hold the weapons.
std::pair<Bytes, Bytes> body_model(uint16_t colour) {
    Mdl m;
    m.joints = {{.parent = -1,
                 .vertices = {{{-250, -1500, 0}, 0},
                              {{250, -1500, 0}, 1},
                              {{-250, 0, 0}, 2},
                              {{250, 0, 0}, 3},
                              {{0, -1500, -250}, 4},
                              {{0, -1500, 250}, 5},
                              {{0, 0, -250}, 6},
                              {{0, 0, 250}, 7}}},
                {.parent = 0, .offset = {0, -900, 0}, .vertices = {}},
                {.parent = 1, .offset = {0, -300, 0}, .vertices = {}}};
    for (const auto& [a, b, c, d] : std::vector<std::array<uint16_t, 4>>{{0, 1, 2, 3}, {1, 0, 3, 2}, {4, 5, 6, 7}, {5, 4, 7, 6}}) {
        MdlFace face = MdlFace::quad(a, b, c, d, 0x100);
        face.uv = {{{0, 0}, {15, 0}, {0, 15}, {15, 15}}};
        face.grey = {128, 128, 128, 128};
        m.faces.push_back(face);
    }
    return {mdl(m), texture_archive({tim(2, {{.x = 0, .y = 0, .width = 16, .height = 16,
                                               .words = std::vector<uint16_t>(16 * 16, colour)}})})};
}

std::array<std::array<uint8_t, 3>, 256> shade_table() {
    std::array<std::array<uint8_t, 3>, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    // The ramp between the two greys, so that the interpolated corners stay
    // on it.
    for (size_t i = kKitNearGrey; i <= kKitFarGrey; ++i) {
        const size_t t = i - kKitNearGrey, span = kKitFarGrey - kKitNearGrey;
        for (size_t c = 0; c < 3; ++c)
            table[i][c] = uint8_t((kKitNearColour[c] * (span - t) + kKitFarColour[c] * t) / span);
    }
    return table;
}

// The fixture's sine, arctangent and root tables at the second game's own
// addresses (a zero sine turns every frame, the camera's among them, to
// nothing).
void plant_second_game_math(Morvek2Disc& disc) { plant_morvek2_math(disc); }

Morvek2Kit make_kit() {
    Morvek2Kit kit{.area = playable_area(), .game = Morvek2Disc(Edition::Japan), .files = {}};
    Morvek2Area& area = kit.area;
    area.map = kKitMap;
    // The walk the forward key plays carries the body along its facing.
    for (MotClip& clip : area.clips.clips)
        if (clip.id == kAreaWalkClip) clip.value_8 = int16_t(-kKitWalkSpeed);
    for (uint32_t hero = 0; hero < 3; ++hero) area.bundles.try_emplace({hero, uint32_t(kKitMap)}, mot(area.clips));
    area.campaign.sequences.resize(kKitBenchmarkSequences.back() + 1);
    for (size_t sequence : kKitBenchmarkSequences)
        area.campaign.sequences[sequence] = {.code = 0x36, .value = kKitMap, .next = uint16_t(kKitResults)};
    // Alone, the player would clear an eliminate-all area at once, which
    // closes the pad: those areas end at a spot off the floor instead.
    for (size_t sequence : kKitBenchmarkSequences)
        if (sequence != kKitPatrolSequence)
            area.campaign.sequences[sequence] = {
                .code = 0x31, .value = kKitMap, .next = uint16_t(kKitResults), .words = {0, 0, 30000, 100}};
    area.campaign.sequences[kKitResults] = {.code = 0x40};
    area.campaign.starts[0] = uint16_t(kKitSequence);
    area.campaign.starts[1] = uint16_t(kKitPatrolSequence);
    // The benchmark's last two scenes are the second and the third hero's
    // (the starts are hero-major, 11 missions each).
    area.campaign.starts[11] = uint16_t(kKitBenchmarkSequences[2]);
    area.campaign.starts[22] = uint16_t(kKitBenchmarkSequences[3]);

    // One cell whose centre is the world's origin: a cell's piece stands at
    // its centre, so the floor lies where the player and the collision are.
    area.stage.grid = {.origin = {-kCellHalf, kCellHalf, -kCellHalf}, .occupied = {0}};
    area.stage.scenery = {{0, floor_model()}};
    // The world fixture's framings, looking down at the floor ahead: the
    // eye behind and above the player, the player in the lower half.
    area.camera = camera_tables();
    for (auto& mode : area.camera.first_setups)
        for (auto& setup : mode) setup[0][1] = setup[1][1] = 1200;
    // Bodies the frame shows: the hero light grey, the guards red.
    area.models["vend"] = body_model(uint16_t(26 | (26 << 5) | (26 << 10)));
    area.models["guard"] = body_model(uint16_t(28 | (4 << 5) | (4 << 10)));
    area.stage.textures = {floor_texture()};
    area.stage.fog = fog_tim(shade_table());
    // Two sky layers over the one picture.
    area.stage.background_flags = morvek_assets::morvek2::level::background::kSkyLayers;
    area.stage.background = {{"mapBG.arc", sky_textures()}, {"mapBG2.mdl", sky_model()}, {"mapBG1.mdl", sky_model()}};
    area.stage.collision["map.mcd"] = session_floor();
    kit.game = area.disc();
    plant_second_game_math(kit.game);

    // The player alone, facing +z, for the pictures and the benchmark.
    const Bytes alone = layout_file({.start = {0, 0, 0}, .facing = 0});
    // Two guards on a short patrol each.
    const Bytes patrol = layout_file(
        {.start = {0, 0, 0},
         .facing = 0,
         .slots = {{.slot = 0, .kind = kAreaGuard, .route = 1, .program = 0x0003, .position = kKitGuardAt},
                   {.slot = 1, .kind = kAreaGuard, .route = 2, .program = 0x0003, .position = kKitSecondGuardAt}},
         .routes = {{.route = 1, .waypoints = {{.x = 1500, .z = 2500, .wait = 30}, {.x = 2500, .z = 2500, .wait = 30}}},
                    {.route = 2, .waypoints = {{.x = -1500, .z = 3000, .wait = 30}, {.x = -1500, .z = 4000, .wait = 30}}}}});
    for (size_t sequence : kKitBenchmarkSequences)
        kit.game.volume.add(std::string(morvek_assets::morvek2::layout::kFolder),
                            morvek_assets::morvek2::layout::file_name(sequence),
                            sequence == kKitPatrolSequence ? patrol : alone);
    // The stage banks of every hero.
    SoundFiles sound{.letters = "VQB"};
    uint8_t tag = 1;
    for (char letter : {'V', 'Q', 'B'}) sound.stage_banks[{letter, uint32_t(kKitMap)}] = program_bank(tag++, 4);
    kit.game.add_sound_banks(sound);
    kit.files = kit.game.files();
    return kit;
}

}  // namespace

const Morvek2Kit& Morvek2Kit::shared() {
    static const Morvek2Kit kit = make_kit();
    return kit;
}

Morvek2KitFiles write_morvek2_kit(const std::filesystem::path& folder) {
    const Morvek2Kit& kit = Morvek2Kit::shared();
    const WrittenDisc written = kit.game.write(folder, kit.files, SectorFormat::Mode2);
    Morvek2KitFiles out{.cue = written.cue,
                        .image = written.image,
                        .profile = folder / std::string(morvek_assets::morvek2::kProfileFileName),
                        .profile_json = kit.game.profile(kit.files).json_text()};
    write_text(out.profile, out.profile_json);
    return out;
}

std::string source_profile_json() {
    std::ifstream in(std::filesystem::path(MORVEK_SOURCE_DIR) / "data" / "supported-build.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace morvek_test
