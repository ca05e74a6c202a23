// The interface-artwork export over a disc made in code, its catalog read
// back by python3 and its pictures measured by ffprobe.
#include "pc/asset_export/interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assets/afs.h"
#include "assets/font/font.h"
#include "assets/frontend/mission.h"
#include "assets/format.h"
#include "pc/capture/review.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/fake_assets.h"
#include "tests/support/files.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/kit_replay.h"
#include "tests/support/model_files.h"
#include "tests/support/png_python.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/sound_catalog.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace morvek_pc::visuals::exports::interface {
namespace {

namespace fs = std::filesystem;
using morvek_assets::Bytes;
using morvek_assets::format;
using morvek_test::FakeAssets;
using morvek_test::FrontendKit;
using morvek_test::TempDir;

constexpr uint32_t kScreenTable = 0x8008EF28;  // entry 0, English first
// Start of the strings written by the constructor below; they are laid upwards from here, one
// behind the other.
constexpr uint32_t kTexts = 0x800F0000;

// A main game with every interface file: the front-end kit's menus, mission
// screens and briefings, the mission map pictures, IMAGE/IMAGES.ARC holding
// picture A twice and DEMO/NUMBER.TIM picture A again, a 4-bit font, and a
// stage table where stage 3 is numbered 0 and stage 5 -4, each with its own
// English briefing pictures, as stage 2 (numbered 2) has.
struct InterfaceDisc {
    // Serves the files by name and records what is read in `reads`, which the tests use to check
    // how often and when the disc is touched.
    FakeAssets game;

    InterfaceDisc() {
        morvek_test::DravelDisc disc;
        disc.stages[3].mission = 0;
        disc.stages[5].mission = -4;
        const FrontendKit kit;
        // The kit's values go into the executable first, because the pokes below replace some of
        // them, such as entry 0 of the screen table.
        kit.poke_main(disc.main);
        auto sound = morvek_test::catalog::sample();
        sound.voice_files.push_back("\\MORVEK\\XA\\STAGE2.XA;1");
        sound.voice_files.push_back("\\MORVEK\\XA\\STAGE3.XA;1");
        sound.stages[2] = {};
        sound.stages[3] = {};
        morvek_test::catalog::poke(disc.main, sound);
        uint32_t text = kTexts;
        // Stores the address of the next string at `pointer`, writes the string there and moves
        // `text` past it. The + 1 leaves a byte for the terminator, so the next name does not
        // overwrite it.
        const auto poke_text = [&](uint32_t pointer, const std::string& name) {
            disc.main.poke_u32(pointer, text);
            disc.main.poke_text(text, name);
            text += uint32_t(name.size() + 1);
        };
        // A stage's record is 12 bytes long and starts with one 4-byte pointer per page. Stage 3,
        // page 1 is therefore at kBriefingRecords + 36 + 4 and names STAGE31.TIM.
        for (const uint32_t stage : {2u, 3u, 5u})
            for (uint32_t page = 0; page < 2; ++page)
                poke_text(morvek_assets::frontend::mission::kBriefingRecords + 12 * stage + 4 * page,
                          format("STAGE{}{}.TIM", stage, page));
        // English's shop screen is the number sheet, as a file name of the
        // executable may be written.
        poke_text(kScreenTable, "demo\\number.tim");
        // Each width equals its index, so the table holds a different value for each glyph cell.
        for (uint32_t i = 0; i < morvek_assets::font::kWidthCount; ++i)
            disc.main.poke_u8(morvek_assets::font::kWidthsAddress + i, uint8_t(i));
        // Taken after the last poke, so that the executable handed to the exporter holds the
        // values set above.
        game.main = disc.files().main;

        // Names are normalised before they become keys, so that files are stored under the
        // spelling used for lookups.
        for (auto& [name, bytes] : kit.files(false)) game.files[morvek_assets::afs::normalise(name)] = bytes;
        // The picture numbers come out distinct: 3004 and 3005 for stage 2, 3006 and 3007 for
        // stage 3, 3010 and 3011 for stage 5. No briefing page is merged with another by accident.
        for (const uint32_t stage : {2u, 3u, 5u})
            for (uint32_t page = 0; page < 2; ++page)
                game.files[format("DEMO/STAGE{}{}.TIM", stage, page)] = morvek_test::kit_picture(3000 + 2 * stage + page);
        // Picture A stands at index 0 and 2 with a different picture between them, so one archive
        // already holds a duplicate.
        game.files["IMAGE/IMAGES.ARC"] =
            morvek_test::arc({picture_a(), morvek_test::kit_picture(1001), picture_a()});
        game.files["DEMO/NUMBER.TIM"] = picture_a();
        std::vector<uint16_t> palette(16, 0);
        palette[1] = 0x7FFF;
        // The font's pixel block is 48 words wide, which is 192 pixels at 4 bits: sixteen cells of
        // 12 pixels. Its 160 lines make ten rows of 16, so there are 160 cells. 0x1111 sets every
        // pixel to palette entry 1, the one entry that is not zero.
        game.files["IMAGE/FONT.TIM"] = morvek_test::tim(
            8, {morvek_test::TimBlock{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                morvek_test::TimBlock{.x = 640, .y = 0, .width = 48, .height = 160,
                                      .words = std::vector<uint16_t>(48 * 160, 0x1111)}});
    }

    static Bytes picture_a() { return morvek_test::kit_picture(1000); }
};

nlohmann::ordered_json read_catalog(const fs::path& folder) {
    return nlohmann::ordered_json::parse(morvek_test::read_text(folder / "catalog.json"));
}

// Runs the export with its output captured. The summary is checked only on success, so tests of
// failures can use the same helper and look at the status alone.
morvek_assets::Status export_quietly(const FakeAssets& game, const fs::path& folder) {
    testing::internal::CaptureStdout();
    auto status = write(game, folder);
    const std::string out = testing::internal::GetCapturedStdout();
    if (status.ok()) {
        EXPECT_EQ(out.rfind("Saved ", 0), 0u) << out;
    }
    return status;
}

// Looks at the list of paths alone, before any picture is decoded. The screen table spells the
// number sheet in lower case with a backslash, and that must fall together with DEMO/NUMBER.TIM.
TEST(InterfaceExport, SourcesMergeSpellingsAndSkipStagesWithoutAPositiveNumber) {
    const InterfaceDisc disc;
    const auto paths = sources(disc.game);
    ASSERT_TRUE(paths.ok()) << paths.error();
    EXPECT_TRUE(std::is_sorted(paths->begin(), paths->end()));
    // The list is sorted, so the absence of equal neighbours means that no path occurs twice.
    EXPECT_EQ(std::adjacent_find(paths->begin(), paths->end()), paths->end());
    const auto has = [&](const std::string& p) { return std::find(paths->begin(), paths->end(), p) != paths->end(); };
    EXPECT_TRUE(has("DEMO/NUMBER.TIM"));
    EXPECT_FALSE(has("demo\\number.tim"));
    EXPECT_TRUE(has("DEMO/PLAYER/PLAY_E.ARC"));
    EXPECT_TRUE(has("DEMO/RS_E_JAP.TIM"));
    EXPECT_TRUE(has("DEMO/MISSION/MAP_I.TIM"));
    EXPECT_TRUE(has("DEMO/STAGE20.TIM"));
    EXPECT_TRUE(has("DEMO/STAGE21.TIM"));
    // The first digit is the stage and the second the page. These files exist on the disc, so
    // their absence from the list comes from the mission numbers 0 and -4, not from missing data.
    for (const char* skipped : {"DEMO/STAGE30.TIM", "DEMO/STAGE31.TIM", "DEMO/STAGE50.TIM", "DEMO/STAGE51.TIM"})
        EXPECT_FALSE(has(skipped)) << skipped;
    // 5 fixed, 12 per letter, 4 sheets, per language 6 screens (English's
    // shop is the number sheet) and 2 briefing pages shared by its stages,
    // and stage 2's English pair.
    EXPECT_EQ(paths->size(), 5u + 12 + 4 + 4 * 6 - 1 + 4 * 2 + 2);
}

TEST(InterfaceExport, EachPictureIsWrittenOnceAndReferencedWhereverItWasFound) {
    const InterfaceDisc disc;
    const TempDir dir;
    const fs::path out = dir / "nested/interface";
    ASSERT_TRUE(export_quietly(disc.game, out).ok());
    // The number sheet is named twice, by the sheet list and by the screen table, yet must be read
    // from the disc once.
    EXPECT_EQ(std::count(disc.game.reads.begin(), disc.game.reads.end(), "DEMO/NUMBER.TIM"), 1);

    const auto catalog = read_catalog(out);
    const auto& entries = catalog["entries"];
    const auto names = morvek_test::folder_names(out / "textures");
    // Checked before the loop below, which uses one index for both the file names and the ids.
    ASSERT_EQ(names.size(), entries.size());
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(e["id"]);
    // The same sorted ids must appear in the entries, in the textures list and as file names in
    // the folder.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(catalog["textures"].get<std::vector<std::string>>(), ids);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(names[i], ids[i] + ".png");
    EXPECT_EQ(catalog["version"], 1);

    // Picture A: at 0 and 2 in the archive and alone in the number sheet.
    const auto& references = catalog["references"];
    std::vector<std::pair<std::string, uint64_t>> places;
    std::string a;
    // The number sheet holds picture A alone, so its reference gives the identity without a hash
    // being written into the test.
    for (const auto& r : references)
        if (r["source"] == "DEMO/NUMBER.TIM") a = r["id"];
    for (const auto& r : references)
        if (r["id"] == a) places.emplace_back(r["source"], r["index"]);
    // References are ordered by path and then by index, and each place where the picture was found
    // keeps its own record.
    EXPECT_EQ(places, (std::vector<std::pair<std::string, uint64_t>>{
                          {"DEMO/NUMBER.TIM", 0}, {"IMAGE/IMAGES.ARC", 0}, {"IMAGE/IMAGES.ARC", 2}}));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), a), 1);
    // Every other kit picture differs; the references are in path order.
    EXPECT_EQ(entries.size() + 2, references.size());
    EXPECT_EQ(references.front()["source"], "DEMO/BRIEF0A.TIM");
    for (const auto& e : entries)
        if (e["id"] == a) {
            EXPECT_EQ(e["size"], nlohmann::ordered_json::array({16, 8}));
        }
    // One glyph for each character code from 32 to 255, which makes 224.
    EXPECT_EQ(catalog["glyphs"].size(), 224u);
}

// Each case damages one item of an otherwise complete disc and expects the error to name it.
TEST(InterfaceExport, Failures) {
    struct Case {
        const char* name;
        // A plain function pointer, so the edits have to be lambdas without captures.
        void (*edit)(FakeAssets&);
        // Compared as a prefix. The two parse errors end in ": " because the reason that follows
        // is left open.
        std::string error;
    };
    const std::vector<Case> cases = {
        {"unparsable picture", [](FakeAssets& g) { g.files["DEMO/RS_E_FRE.TIM"] = Bytes{1, 2, 3}; },
         "DEMO/RS_E_FRE.TIM: "},
        {"unparsable archive", [](FakeAssets& g) { g.files["IMAGE/IMAGES.ARC"] = Bytes{9}; }, "IMAGE/IMAGES.ARC: "},
        {"missing file", [](FakeAssets& g) { g.files.erase("DEMO/RANKS_J.ARC"); },
         "Missing AFS asset K:/WORK/CDIMAGE/DEMO/RANKS_J.ARC"},
        {"broken executable", [](FakeAssets& g) { g.main = Bytes(8, 0); }, "Invalid PS-X EXE header"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, since an edit would otherwise carry over into the next one.
        InterfaceDisc disc;
        c.edit(disc.game);
        const TempDir dir;
        const auto status = export_quietly(disc.game, dir / "out");
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error().rfind(c.error, 0), 0u) << c.name << ": " << status.error();
    }

    // A folder with anything in it is refused before the disc is read.
    InterfaceDisc disc;
    const TempDir dir;
    ASSERT_TRUE(morvek_test::write_text(dir / "used/.keep", ""));
    EXPECT_EQ(export_quietly(disc.game, dir / "used").error(), "Preview output must be an empty directory");
    // No file was read, which shows that the folder check comes before the disc is opened.
    EXPECT_TRUE(disc.game.reads.empty());
    EXPECT_EQ(morvek_test::folder_names(dir / "used"), (std::vector<std::string>{".keep"}));
}

TEST(PrepareDirectory, NewEmptyUsedAndUnusablePlaces) {
    const TempDir dir;
    EXPECT_TRUE(capture::review::prepare_directory(dir / "a/b/c").ok());
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(capture::review::prepare_directory(dir / "a/b/c").ok()) << "an empty folder is taken";
    // The folder "a" holds nothing but the subfolder "b"; that already counts as not empty.
    EXPECT_EQ(capture::review::prepare_directory(dir / "a").error(), "Preview output must be an empty directory");
    ASSERT_TRUE(morvek_test::write_text(dir / "file", "x"));
    EXPECT_EQ(capture::review::prepare_directory(dir / "file").error(), "Not a directory");
    // Here a parent of the wanted folder is a file, so creating it fails with the same system text
    // as naming the file itself.
    EXPECT_EQ(capture::review::prepare_directory(dir / "file/below").error(), "Not a directory");
}

// ---------------------------------------------------------------------------
// Glyphs

morvek_assets::font::Font font_on(uint16_t page, std::array<uint8_t, 2> uv) {
    morvek_assets::font::Font font;
    font.image.page = page;
    font.image.uv = uv;
    for (size_t i = 0; i < font.widths.size(); ++i) font.widths[i] = uint8_t(200 - i);
    return font;
}

TEST(InterfaceGlyphs, CellsAdvancesAndNudges) {
    // A 4-bit font at x 640 of the lower half, 8 texels and 16 lines into it.
    const auto glyphs4 = glyphs(font_on(10 | 1 << 4, {8, 16}));
    ASSERT_TRUE(glyphs4.ok()) << glyphs4.error();
    const auto& g = *glyphs4;
    ASSERT_EQ(g.size(), 224u);
    // The table starts at code 32, so a code is turned into an index by subtracting it. The glyph
    // is returned by value, which lets a caller change its copy.
    const auto at = [&](uint32_t code) { return g.at(code - 32); };
    EXPECT_EQ(g.front().code, 32u);
    EXPECT_EQ(g.front().advance, 200u);
    EXPECT_EQ(g.back().code, 255u);
    // Code 255 would be cell 223, but codes from 192 up reuse the cells 64 places earlier, so the
    // last one is cell 159 with an advance of 41.
    EXPECT_EQ(g.back().advance, 200u - 159);
    // 'A': cell 33; X = 640 + 1 × 3 + 8 / 4, Y = 32 + 16 + 256.
    EXPECT_EQ(at(65), (Glyph{.advance = 200 - 33, .code = 65, .nudge = 0, .page = 16 + 10 + 32, .size = {12, 16},
                             .uv = {(645 * 4) & 255, 304 & 255}}));

    Glyph apostrophe = at(146);
    EXPECT_EQ(apostrophe.code, 146u);
    // Code 146 draws the same cell as 39. With the code made equal, one comparison covers all the
    // other fields.
    apostrophe.code = 39;
    EXPECT_EQ(apostrophe, at(39));

    const Glyph upper = at(192), lower = at(128);
    EXPECT_EQ(upper.uv, lower.uv);
    EXPECT_EQ(upper.page, lower.page);
    EXPECT_EQ(upper.advance, lower.advance);
    EXPECT_EQ(upper.advance, 200u - 96);

    // Up to 191 there is no nudge, from 192 it is -4 and from 224 it is -2. The ends of each run
    // are sampled, as are 199 and 231, which break the rule of their runs.
    const std::vector<std::pair<uint32_t, int32_t>> nudges = {{32, 0},   {128, 0},  {191, 0}, {192, -4}, {199, 0},
                                                              {223, -4}, {224, -2}, {231, 3}, {255, -2}};
    for (auto [code, nudge] : nudges) EXPECT_EQ(at(code).nudge, nudge) << code;
    for (const auto& glyph : g) EXPECT_EQ(glyph.size, (std::array<uint32_t, 2>{12, 16}));
}

// A cell stays 3 words wide at each depth, so it is 12, 6 or 3 pixels across. A page is 64 words
// wide, so the mask for u becomes 255, 127 or 63.
TEST(InterfaceGlyphs, DepthsSetTheCellWidthAndTheMask) {
    // 8-bit at x 640: 'A' at X = 640 + 3 + 8 / 2, Y = 32 + 16.
    const auto glyphs8 = glyphs(font_on(10 | 1 << 7, {8, 16}));
    ASSERT_TRUE(glyphs8.ok());
    EXPECT_EQ(glyphs8->at(65 - 32).size, (std::array<uint32_t, 2>{6, 16}));
    // 647 * 2 = 1294, and 1294 & 127 leaves 14.
    EXPECT_EQ(glyphs8->at(65 - 32).uv, (std::array<uint32_t, 2>{(647 * 2) & 127, 48}));
    EXPECT_EQ(glyphs8->at(65 - 32).page, 128u + 10 + 32);
    const auto glyphs16 = glyphs(font_on(10 | 2 << 7, {0, 0}));
    ASSERT_TRUE(glyphs16.ok());
    EXPECT_EQ(glyphs16->at(0).size, (std::array<uint32_t, 2>{3, 16}));
    EXPECT_EQ(glyphs16->at(65 - 32).uv, (std::array<uint32_t, 2>{643 & 63, 32}));
    // Depth value 3 has no pixel size, so the call returns an error instead of glyphs.
    EXPECT_EQ(glyphs(font_on(10 | 3 << 7, {0, 0})).error(), "Unsupported font texture depth");
}

// ---------------------------------------------------------------------------
// The written files, read by python3 and ffprobe

constexpr const char* kCheckCatalog = R"(
import hashlib, json, os, struct, sys
folder = sys.argv[1]
text = open(os.path.join(folder, 'catalog.json'), encoding='utf-8').read()
assert not text.endswith('\n'), 'final line feed'
def ordered(pairs):
    keys = [k for k, _ in pairs]
    assert keys == sorted(keys), keys
    return dict(pairs)
catalog = json.loads(text, object_pairs_hook=ordered)
assert json.dumps(catalog, indent=2, ensure_ascii=False) == text, 'not two-space pretty JSON'
sizes = {}
for entry in catalog['entries']:
    width, height, rgba = pixels(os.path.join(folder, 'textures', entry['id'] + '.png'))
    assert [width, height] == entry['size']
    digest = hashlib.sha256(struct.pack('<HH', width, height) + rgba).hexdigest()[:32]
    assert digest == entry['id'], (digest, entry['id'])
assert sorted(os.listdir(os.path.join(folder, 'textures'))) == [i + '.png' for i in catalog['textures']]
print(len(catalog['entries']))
)";

TEST(InterfaceExport, Python3AndFfprobeReadTheFolder) {
    const InterfaceDisc disc;
    const TempDir dir;
    const fs::path out = dir / "interface";
    ASSERT_TRUE(export_quietly(disc.game, out).ok());
    // kPythonPngPixels comes first because the script calls pixels() without defining it. The
    // script also demands ascending keys in every object and recomputes each identity from the
    // decoded pixels.
    const auto checked =
        morvek_test::run({"python3", "-c", std::string(morvek_test::kPythonPngPixels) + kCheckCatalog, out.string()});
    ASSERT_EQ(checked.status, 0) << checked.err;
    const auto catalog = read_catalog(out);
    EXPECT_EQ(checked.out, format("{}\n", catalog["entries"].size()));
    // One picture of each size: ffprobe starts slowly.
    std::set<std::pair<int, int>> sizes;
    for (const auto& entry : catalog["entries"]) {
        // emplace reports false for a size already probed, so the remaining pictures of that size
        // are left to the python check above.
        if (!sizes.emplace(entry["size"][0].get<int>(), entry["size"][1].get<int>()).second) continue;
        const std::string id = entry["id"];
        // csv=p=0 drops the section name, so the output is just "width,height" and a line feed.
        const auto probe = morvek_test::run({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of",
                                             "csv=p=0", (out / "textures" / (id + ".png")).string()});
        ASSERT_EQ(probe.status, 0) << probe.err;
        EXPECT_EQ(probe.out, format("{},{}\n", entry["size"][0].get<int>(), entry["size"][1].get<int>()));
    }
}

// ---------------------------------------------------------------------------
// The command over the mission kit's disc

TEST(InterfaceCommand, ExportsTheKitDisc) {
    const TempDir dir;
    const auto files = morvek_test::write_kit_replay(dir.path());
    const morvek_test::ProfiledProgram program(files.profile_json);
    const TempDir home;
    morvek_test::RunOptions options;
    // The home and cache folders are temporary, so an earlier run on the machine cannot influence
    // the result.
    options.env = {{"HOME", home.path().string()}, {"MORVEK_DISC_CACHE", (home / "cache").string()}};
    options.timeout_seconds = 240;
    const fs::path out = dir / "interface";
    const auto run = morvek_test::run({program.path().string(), "export-interface", files.cue.string(), out.string()},
                                      options);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto catalog = read_catalog(out);
    EXPECT_EQ(run.out, format("Saved {} interface identities to {}\n", catalog["entries"].size(), out.string()));
    // A lower bound instead of an exact count; it catches an export that succeeds with almost
    // nothing in it.
    EXPECT_GT(catalog["entries"].size(), 100u);
    EXPECT_EQ(morvek_test::folder_names(out / "textures").size(), catalog["entries"].size());

    const auto again = morvek_test::run({program.path().string(), "export-interface", files.cue.string(), out.string()},
                                        options);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("Preview output must be an empty directory"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace morvek_pc::visuals::exports::interface
