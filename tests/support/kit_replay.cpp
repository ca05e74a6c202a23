#include "tests/support/kit_replay.h"

#include <algorithm>
#include <optional>

#include "assets/frontend/movie.h"
#include "assets/script/language.h"
#include "pc/frontend/movie.h"
#include "pc/web_export/assets.h"

#include "tests/support/files.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/mdec_encoder.h"
#include "tests/support/mission_kit.h"
#include "tests/support/script_builder.h"
#include "tests/support/sound_catalog.h"
#include "tests/support/xa_track.h"

namespace morvek_test {

const char* const kKitSampleInputs =
    "# The kit's full-cast mission: morvek-pc replay dravel.cue run.txt --mission 3\n"
    "30 0x1000\n"
    "20 0x3000\n"
    "5 0\n"
    "3 0x0040\n"
    "12 0x1000\n"
    "4 0x0080\n"
    "6 0x4000\n"
    "10 0000\n";

const char* const kKitTraceInputs =
    "# The kit's full-cast mission for 3,000 updates: morvek-pc replay dravel.cue trace.txt --mission 3\n"
    "90 0x1000\n"      // forward
    "40 0x3000\n"      // forward and right
    "10 0\n"
    "4 0x0040\n"       // jump
    "60 0x1000\n"
    "6 0x0080\n"       // attack
    "20 0\n"
    "6 0x0080\n"
    "30 0x9000\n"      // forward and left
    "8 0x0020\n"
    "50 0x4000\n"      // back
    "5 0x0010\n"
    "40 0x1000\n"
    "12 0x0004\n"      // shoulder buttons
    "12 0x0008\n"
    "6 0x0001\n"
    "6 0x0002\n"
    "80 0x2000\n"      // right
    "4 0x0040\n"
    "100 0x1000\n"
    "3 0x0080\n"
    "3 0\n"
    "3 0x0080\n"
    "3 0\n"
    "3 0x0080\n"
    "150 0\n"          // rest
    "200 0x1000\n"
    "60 0x8000\n"
    "200 0x1000\n"
    "4 0x1040\n"       // a running jump
    "120 0x3000\n"
    "10 0x0080\n"
    "300 0x1000\n"
    "60 0x6000\n"
    "250 0x1000\n"
    "30 0x0020\n"
    "400 0x9000\n"
    "8 0x0080\n"
    "604 0\n";

namespace {

// Pictures `first` to `last` of one flat grey each, the level from the
// picture number, in the version-3 code: an unchanged DC costs a few bits,
// so a whole 320 x 240 picture fits one sector and a movie of the disc's
// full length stays small.
std::vector<RawSector> compact_pictures(uint32_t first, uint32_t last) {
    constexpr uint16_t kWidth = 320, kHeight = 240;
    constexpr size_t kMacroblocks = size_t(kWidth / 16) * (kHeight / 16);
    const Subheader video{1, 1, uint8_t(kSubmodeData | kSubmodeRealTime), 0};
    std::vector<RawSector> out;
    for (uint32_t number = first; number <= last; ++number) {
        mdec::Picture picture{3, 1, {}};
        const int32_t level = (int32_t(number % 64) * 6 - 190) / 4 * 4;
        for (size_t m = 0; m < kMacroblocks; ++m) {
            mdec::Macroblock block;
            for (size_t b = 2; b < 6; ++b) block[b].dc = level;
            picture.macroblocks.push_back(block);
        }
        for (mdec::Bytes& sector : mdec::video_sectors(mdec::encode(picture), number, kWidth, kHeight))
            out.push_back(RawSector::form1(std::move(sector), video));
    }
    return out;
}

// The movie's sectors with each picture's video sectors replaced by its
// compact one; the sound sectors between them stay where they are.
std::vector<RawSector> compacted(std::vector<RawSector> sectors) {
    constexpr uint8_t kVideo[4] = {0x60, 0x01, 0x01, 0x80};
    std::vector<RawSector> out;
    std::optional<uint32_t> written;
    for (RawSector& sector : sectors) {
        const Bytes& p = sector.payload;
        if (sector.is_form2() || p.size() < 12 || !std::equal(std::begin(kVideo), std::end(kVideo), p.begin())) {
            out.push_back(std::move(sector));
            continue;
        }
        const uint32_t number = uint32_t(p[8]) | uint32_t(p[9]) << 8 | uint32_t(p[10]) << 16 | uint32_t(p[11]) << 24;
        if (written == number) continue;
        for (RawSector& picture : compact_pictures(number, number)) out.push_back(std::move(picture));
        written = number;
    }
    return out;
}

}  // namespace

KitReplayFiles write_kit_replay(const std::filesystem::path& folder, bool movies, bool silent_ending) {
    // The library variant: a body choice on the written disc loads the
    // appearance library.
    MissionKit kit(true);
    kit.library = true;
    DravelDisc disc = kit.dravel();
    if (movies) {
        // Each movie holds every picture the game shows of it, each
        // compact, and plays a tune of its own; the endings' tunes are
        // short, a note every four of their first twelve pictures.
        // The window's player and the browser export name the heroes'
        // endings differently, so each movie is on the disc under both
        // names.
        namespace web_assets = morvek_pc::web_assets;
        constexpr uint32_t kTunedEnding = 12;
        constexpr std::array<uint32_t, web_assets::kMovieCount> kPictures = {1878, 246, kTunedEnding, kTunedEnding,
                                                                             kTunedEnding};
        const std::array<std::vector<double>, web_assets::kMovieCount> kTunes = {{
            {392.0, 440.0, 523.3, 587.3, 659.3, 587.3, 523.3, 440.0},  // the opening
            {329.6, 392.0, 440.0, 392.0},                              // the training
            {523.3, 659.3, 784.0},
            {587.3, 698.5, 880.0},
            {440.0, 554.4, 659.3},
        }};
        for (size_t i = 0; i < web_assets::kMovieCount; ++i) {
            for (const std::string_view path : {morvek_pc::frontend::movie::kMovies[i].path, web_assets::kMoviePaths[i]}) {
                MovieFile m{std::string(path), kPictures[i]};
                m.tune = kTunes[i];
                if (kPictures[i] < 100) m.note_pictures = 4;
                if (silent_ending && i == size_t(morvek_assets::frontend::Movie::FirstHeroEnding)) m.audio_every = 0;
                std::vector<RawSector> sectors = compacted(movie_sectors(m));
                const uint32_t shown = morvek_pc::frontend::movie::pictures_shown(morvek_assets::frontend::Movie(i));
                for (RawSector& rest : compact_pictures(kPictures[i] + 1, shown)) sectors.push_back(std::move(rest));
                disc.extra_sectors[m.path] = std::move(sectors);
            }
        }
        disc.add_asset("ANIM/ENGLISH/STAGE14V.CAD", CadBuilder()
                                                       .wait(30)
                                                       .text("NINJA TRAINING")
                                                       .wait(90)
                                                       .text("WATCH AND LEARN")
                                                       .wait(150)
                                                       .blank()
                                                       .wait(0)
                                                       .bytes());
        // A catalogue whose every cue lies on the disc, as a browser export
        // encodes them all: 19 music tracks and one voice per table, 26
        // distinct tracks over the four languages, each 150 sectors.
        catalog::Tables tables = catalog::sample();
        for (uint8_t music = 0; music < 19; ++music) {
            tables.music[music].second = catalog::Cue{music, 0x00, 0x00, 0x00, 0x01};
            disc.extra_sectors["MORVEK/XA/" + tables.music[music].first.substr(0, 6)] =
                xa_sectors(150, music, 1, 100u + music);
        }
        const catalog::Cue first_second{0, 0x00, 0x00, 0x00, 0x01};
        tables.voice_files.push_back("\\MORVEK\\XA\\STAGE2.XA;1");
        tables.voice_files.push_back("\\MORVEK\\XA\\STAGE3.XA;1");
        tables.low = {{2, first_second}};
        tables.high = {{1, first_second}};
        tables.shared = {{12, first_second}};
        tables.stages[0] = {{30, catalog::Cue{0, 0x00, 0x01, 0x00, 0x02}}};
        for (int stage = 1; stage <= 3; ++stage) tables.stages[stage] = {{31, first_second}};
        for (const char* name : {"LOW", "HIGH", "STAGE1", "STAGE2", "STAGE3"})
            disc.extra_sectors["MORVEK/XA/" + std::string(name) + ".XA"] = xa_sectors(150, 0, 1, 200);
        disc.extra_sectors["MORVEK/XA/SHARED.XA"] = xa_sectors(300, 0, 1, 201);
        // The kit's own tables lie at this scratch address; these replace them.
        catalog::poke(disc.main, tables, 0x800C0000);
        // Every other movie's captions in every language: none shown.
        for (const auto language : morvek_assets::script::kLanguages)
            for (uint8_t m = 1; m < 5; ++m) {
                const auto name = *morvek_assets::frontend::subtitles(morvek_assets::frontend::Movie(m), language);
                if (name != "ANIM/ENGLISH/STAGE14V.CAD") disc.add_asset(name, CadBuilder().wait(0).bytes());
            }
    }
    const auto files = disc.files();
    KitReplayFiles out;
    out.cue = disc.write(folder, files, SectorFormat::Mode2, "dravel").cue;
    out.profile_json = DravelDisc::profile_json(files);
    out.profile = folder / "supported-build.json";
    write_text(out.profile, out.profile_json);
    out.inputs = folder / "run.txt";
    write_text(out.inputs, kKitSampleInputs);
    out.trace_inputs = folder / "trace.txt";
    write_text(out.trace_inputs, kKitTraceInputs);
    return out;
}

}  // namespace morvek_test
