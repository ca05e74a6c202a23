// What the front end reads from the disc, made in code: the two heroes of
// the character page (15-part humanoid bodies with a box on every part,
// Vendaryo on a 4-bit page, Quira on a 15-bit page), their weapons, the
// menu clips and the menu executable's tables (motion registries, mission
// markers and pointer starts, the title's nine palette indices, the music
// tracks, the controller table); the menu archives and pictures under DEMO/
// in the four languages, every picture distinct (`kit_picture`; MENU_J's,
// the results sheets, the number strip, the shop and its descriptions, the
// training marks and the briefings at sizes like the disc's, in bordered
// cells or, for a briefing's narration, columns of brush-like marks); the
// mission-menu screens of each language with their path tables in MAIN.EXE;
// "STAGE9V.VAB" in each language's sound folder, and the voice banks of
// movies 1 to 4 (the menu bank at volume 100 + the movie).
//
//     FrontendKit kit;
//     kit.clips.pop_back();                 // edit before it is written
//     FakeAssets game;
//     kit.add(game);
//     auto characters = Characters::load(game, kit.tables());
//
// The mission kit writes the same layer into its own disc, without the
// heroes' files: there the menu heroes are the mission's hero bodies.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/executable_tables.h"
#include "assets/frontend/tables.h"
#include "assets/model/model.h"
#include "assets/motion/clip.h"
#include "tests/support/sound_bank.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fake_assets.h"
#include "tests/support/sector_builder.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

// The heroes' texture pages and palette words.
inline constexpr uint16_t kVendaryoPage = 5;              // 4-bit at x 320
inline constexpr uint16_t kVendaryoPalette = 480 << 6;    // at (0, 480)
inline constexpr uint16_t kQuiraPage = 6 | 2 << 7;        // 15-bit at x 384
// The menu clips' ids: standing 0x0501, highlighted 0x0F04, chosen 0x080E.
inline constexpr int16_t kStandingClip = 0x40;
inline constexpr int16_t kHighlightedClip = 0x41;
inline constexpr int16_t kChosenClip = 0x42;
inline constexpr int16_t kIdleFrames = 40;
inline constexpr int16_t kChosenFrames = 30;

struct FrontendKit {
    std::array<std::vector<morvek_assets::model::Part>, 2> heroes;  // HUMAN/VENDARYO.MAD, HUMAN/QUIRA.MAD
    std::array<TimBlock, 2> palette_and_picture;                    // Vendaryo's 4-bit TIM
    TimBlock quira_picture;                                         // Quira's 15-bit TIM
    std::array<std::vector<morvek_assets::model::Geometry>, 2> weapons;  // NINJA.TMD, KODATI.TMD
    std::vector<morvek_assets::motion::Clip> clips;                      // HUMAN/MOTION/STAGE9.AMD
    std::vector<morvek_assets::executable::MotionRegistration> first_motions;
    std::vector<morvek_assets::executable::MotionRegistration> second_motions;

    // The menu executable's other tables. A pointer start lies right of
    // and above its marker.
    std::array<morvek_assets::frontend::Point, 10> markers{};
    std::array<morvek_assets::frontend::Point, 10> starts{};
    std::array<int16_t, 9> reveal_indices{};  // palette entries of the title logo
    std::array<uint32_t, 19> music_tracks{};
    std::array<morvek_assets::frontend::Point, 8> label_points{};
    std::array<std::array<int16_t, 8>, 4> controller_grid{};
    // Pictures per archive: DEMO/OPEN/TITLE.ARC, PLAY_x, SELSTG_x, MENU_J,
    // RANKS_x; the mission screens' item descriptions and training marks.
    size_t title_pictures = 16;
    size_t player_pictures = 3;
    size_t stage_pictures = 30;
    size_t menu_pictures = 30;
    size_t rank_pictures = 5;
    size_t description_pictures = 21;
    size_t mark_pictures = 7;
    // Every language's STAGE9V.VAB: program 2 with mode-4 tones at 0 and 3
    // (menu effects 32 and 35) and program 5 with one at 1 (81), over the
    // quiet bank's one silent sample; and the heard bank's programs 0 and 1
    // (the menus' sounds 0 to 31) and tone 5.2 (the drawn sword, 82), every
    // tone a short sound.
    vab::Bank menu_bank;
    static vab::Bank heard_menu_bank();
    // The same programs 2 and 5 over the silent sample alone: the movies'
    // voice banks.
    static vab::Bank quiet_menu_bank();

    FrontendKit();

    // The data-volume files by short path; without the heroes' models and
    // textures when the mission kit writes those.
    std::map<std::string, Bytes> files(bool heroes = true) const;
    void add(FakeAssets& game) const;
    // The menu tables as the menu executable's reader gives them.
    morvek_assets::frontend::Tables tables() const;
    // The menu executable's tables: the two registries (rows of eight bytes,
    // each list ended by action -1) and the others.
    void poke(ExeBuilder& menu) const;
    // The mission screens' path tables and names into MAIN.EXE.
    void poke_main(ExeBuilder& main) const;
    // The mission screens' names for a language (0 English .. 3 Japanese),
    // in the path tables' order; the front end never reads entry 3, the
    // interface export does.
    static std::array<std::string, 6> screen_names(uint8_t language);
    // A language's briefing pictures (page 0 or 1), shown on every stage.
    static std::string briefing_name(uint8_t language, size_t page);
    static constexpr uint16_t kBriefingNarration = 5;  // music cue
    static constexpr int16_t kBriefingHold = 30;       // ticks
    static constexpr int16_t kBriefingScroll = 256;    // 1/256 pixel a tick
};

// A 16 × 8 15-bit TIM whose words are made from `id`, different for each id.
Bytes kit_picture(uint32_t id);

// A box from `low` to `high` of six gouraud quads, on one texture (uv
// spanning 0-15) or untextured, corner colours about mid grey.
morvek_assets::model::Geometry textured_box(morvek_assets::model::Short3 low, morvek_assets::model::Short3 high,
                                            std::optional<morvek_assets::model::Texture> texture);

// The front end's movies: STR files of flat pictures among XA audio sectors,
// on a raw image the movie player reads through its own disc handles.
//
//     MovieFile training{"MORVEK/MOVIE/TRAINING.STR", 246};
//     WrittenDisc disc = write_movie_disc(temp.path(), {training});
//     FakeAssets game;
//     add_caption_font(game);
struct MovieFile {
    std::string path;
    uint32_t pictures = 0;  // numbered first, first + 1, ...
    uint32_t first = 1;
    uint16_t width = 320;
    uint16_t height = 240;
    // `audio_sectors` stereo 37,800 Hz XA sectors of file 1 on channel 1
    // after every `audio_every` pictures; 0 for none.
    uint32_t audio_every = 1;
    uint32_t audio_sectors = 1;
    uint32_t seed = 1;  // of the audio sectors' random groups
    // The audio a quiet sine at this pitch (xa_tone_groups) instead; 0 for
    // random groups.
    double tone_hz = 0;
    // The audio a tune instead: notes (pitches) of `note_pictures` pictures
    // each, played over and over, four times as loud as the quiet sine.
    std::vector<double> tune;
    uint32_t note_pictures = 8;
    // Pictures with detail in every block (random AC codes) instead of flat
    // ones, about as costly to decode as the disc's.
    bool detailed = false;
};

// A picture of one flat grey per macroblock plane, its level from the
// picture number, as a version-2 bitstream.
Bytes flat_picture(uint32_t number, uint16_t width, uint16_t height);
// The file's raw sectors: each picture's video sectors, then its audio.
std::vector<RawSector> movie_sectors(const MovieFile& movie);
WrittenDisc write_movie_disc(const std::filesystem::path& folder, const std::vector<MovieFile>& movies,
                             SectorFormat format = SectorFormat::Mode2);

// The caption font: FONT.TIM, a 4-bit sheet at (640, 0) whose every cell is
// solid white (palette entry 1 at (0, 480)), and in MAIN.EXE the width
// table (index i advances kCaptionAdvance + i % 3) and the special glyph.
inline constexpr uint8_t kCaptionAdvance = 8;
void add_caption_font(FakeAssets& game);

}  // namespace morvek_test
