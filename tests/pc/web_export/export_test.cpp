// prepare-web through the built program on the kit disc with its five
// movies: the tree checked with python3, ffprobe and ffmpeg (each stream
// decodes, a movie's pictures are those ffmpeg's own tool makes with the
// same settings and its sound sounds like that tool's), a broken movie, a
// cancel mid-stream, the artwork copy and the --artwork refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "assets/cache.h"
#include "assets/disc.h"
#include "assets/game/build_profile.h"
#include "assets/game/game_assets.h"
#include "pc/source/disc_source.h"
#include "pc/web_export/artwork.h"
#include "pc/web_export/assets.h"
#include "pc/web_export/encode.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/pack_folder.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::web_export {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// python3 over a tree: every page file's records checked against the image
// ("pages ascending, at most 64, bytes equal, lengths 65,536 or the image's
// rest"), and the page numbers of each group.
constexpr const char* kCheckPages = R"(
import gzip, json, struct, sys
tree, image = sys.argv[1], open(sys.argv[2], 'rb').read()
manifest = json.load(open(tree + '/manifest.json'))
out = {'keys': list(manifest.keys()), 'short': None}
for group in ('boot', 'game'):
    pages = []
    for name in manifest[group]:
        data = gzip.decompress(open(tree + '/' + name, 'rb').read())
        assert data[:8] == b'MRVKPAGE', name
        at, held = 8, []
        while at < len(data):
            page, length = struct.unpack_from('<II', data, at)
            at += 8
            assert data[at:at + length] == image[page * 65536:page * 65536 + length], (name, page)
            assert length == min(65536, len(image) - page * 65536), (name, page, length)
            if length < 65536: out['short'] = page
            at += length
            held.append(page)
        assert held == sorted(held) and 0 < len(held) <= 64, name
        pages += held
    out[group] = pages
print(json.dumps(out))
)";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

json ffprobe(const fs::path& file) {
    const auto r = morvek_test::run({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json",
                                     file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out.empty() ? "{}" : r.out);
}

class WebExport : public ::testing::Test {
protected:
    void SetUp() override {
        files = morvek_test::write_kit_replay(dir.path(), true, true);
        program.emplace(files.profile_json);
    }

    // The built program with a clean home; `env` on top; started through
    // `launcher` when set.
    morvek_test::RunResult run(std::vector<std::string> args,
                               std::map<std::string, std::optional<std::string>> env = {},
                               std::vector<std::string> launcher = {}) const {
        args.insert(args.begin(), {program->path().string(), "prepare-web", files.cue.string()});
        args.insert(args.begin(), launcher.begin(), launcher.end());
        morvek_test::RunOptions o;
        o.env = {{"HOME", (dir.path() / "home").string()},
                 {"XDG_CONFIG_HOME", (dir.path() / "home" / "config").string()},
                 {"XDG_DATA_HOME", (dir.path() / "home" / "data").string()},
                 {"XDG_CACHE_HOME", (dir.path() / "home" / "cache").string()},
                 {"MORVEK_DISC_CACHE", (dir.path() / "home" / "cache").string()},
                 {"MORVEK_SETTINGS", std::nullopt},
                 {"MORVEK_ASSET_PACK", std::nullopt},
                 {"MORVEK_FFMPEG", std::nullopt}};
        for (const auto& [k, v] : env) o.env[k] = v;
        o.timeout_seconds = 600;
        return morvek_test::run(args, o);
    }
    fs::path image() const { return files.cue.parent_path() / "dravel.bin"; }
    json manifest(const fs::path& tree) const { return json::parse(morvek_test::read_text(tree / "manifest.json")); }
    json pages(const fs::path& tree) const {
        const auto r = morvek_test::run({"python3", "-c", kCheckPages, tree.string(), image().string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out.empty() ? "{}" : r.out);
    }

    morvek_test::TempDir dir;
    morvek_test::KitReplayFiles files;
    std::optional<morvek_test::ProfiledProgram> program;
};

// The refusals, each before anything is recorded or written.
TEST_F(WebExport, Refusals) {
    const fs::path held = dir.path() / "held", file = dir.path() / "file", empty = dir.path() / "empty";
    morvek_test::write_text(held / "note.txt", "x");
    morvek_test::write_text(file, "x");
    fs::create_directories(empty);
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {"a destination holding a file", {held.string()}, "Web asset destination must be empty\n"},
        {"a destination that is a file", {file.string()}, "Not a directory\n"},
        {"--artwork without a manifest", {empty.string(), "--artwork"}, "No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(morvek_test::folder_names(held), std::vector<std::string>{"note.txt"});
    EXPECT_TRUE(fs::is_empty(empty));
}

// A full export with the real ffmpeg into a folder that does not exist yet.
TEST_F(WebExport, TheTreeWithFfmpeg) {
    const fs::path tree = dir.path() / "tree";
    const auto r = run({tree.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const json m = manifest(tree);
    const json p = pages(tree);
    EXPECT_EQ(p["keys"], json::parse(R"(["version","length","format","start_sector","boot","game","audio","movies"])"));
    EXPECT_EQ(m["version"], 1);
    EXPECT_EQ(m["length"], fs::file_size(image()));
    EXPECT_EQ(m["format"], "Mode2");
    EXPECT_EQ(m["start_sector"], 0);
    EXPECT_FALSE(fs::exists(tree / "pack"));

    // Boot and game are disjoint and together hold every page of the five
    // game files.
    const std::vector<uint32_t> boot = p["boot"], game = p["game"];
    ASSERT_FALSE(boot.empty());
    ASSERT_FALSE(game.empty());
    std::set<uint32_t> all(boot.begin(), boot.end());
    for (const uint32_t page : game) EXPECT_TRUE(all.insert(page).second) << page;
    const auto disc = source::platform::open_disc(files.cue);
    ASSERT_TRUE(disc.ok()) << disc.error();
    for (const char* path :
         {"MORVEK/MAIN.EXE", "MORVEK/MENU.EXE", "MORVEK/ENDING.EXE", "MORVEK/TRIAL.EXE", "MORVEK/DATA.VOL"}) {
        const auto entry = disc->find(path);
        ASSERT_TRUE(entry.ok()) << path;
        const uint64_t sectors = (entry->size + 2047) / 2048;
        const uint64_t first = (disc->start() + entry->extent) * morvek_assets::disc::kRawSectorSize;
        const uint64_t last = first + sectors * morvek_assets::disc::kRawSectorSize - 1;
        for (uint64_t page = first / 65536; page <= last / 65536; ++page)
            EXPECT_TRUE(all.contains(uint32_t(page))) << path << " page " << page;
    }

    // Output lines in their order.
    const std::vector<std::string> out = lines(r.out);
    const size_t audio = m["audio"].size();
    ASSERT_GT(audio, 25u);
    std::vector<std::string> expected = {
        morvek_assets::format("boot: {} pages, {:.1} MiB uncompressed", boot.size(), boot.size() / 16.0),
        morvek_assets::format("game: {} pages, {:.1} MiB uncompressed", game.size(), game.size() / 16.0)};
    for (size_t i = 0; i < audio; i += 25) expected.push_back(morvek_assets::format("Audio {}/{}", i, audio));
    for (const auto movie : web_assets::kMoviePaths) expected.push_back("Movie " + std::string(movie));
    expected.push_back("Prepared browser assets in " + tree.string());
    EXPECT_EQ(out, expected);

    // Audio in ascending name order, each stereo Opus.
    std::vector<std::string> names = m["audio"];
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const json probe = ffprobe(tree / name);
        ASSERT_EQ(probe["streams"].size(), 1u);
        EXPECT_EQ(probe["streams"][0]["codec_name"], "opus");
        EXPECT_EQ(probe["streams"][0]["channels"], 2);
        EXPECT_EQ(probe["format"]["format_name"], "ogg");
    }
    // Five VP9 movies at 320 x 240; the silent ending has no sound.
    std::vector<std::string> movies = m["movies"];
    ASSERT_EQ(movies.size(), 5u);
    for (size_t i = 0; i < movies.size(); ++i) {
        SCOPED_TRACE(movies[i]);
        EXPECT_EQ(movies[i], web_assets::movie_file(i));
        const json probe = ffprobe(tree / movies[i]);
        ASSERT_GE(probe["streams"].size(), 1u);
        EXPECT_EQ(probe["streams"][0]["codec_name"], "vp9");
        EXPECT_EQ(probe["streams"][0]["width"], 320);
        EXPECT_EQ(probe["streams"][0]["height"], 240);
        EXPECT_EQ(probe["streams"].size(), i == 2 ? 1u : 2u);
        if (probe["streams"].size() == 2) { EXPECT_EQ(probe["streams"][1]["codec_name"], "opus"); }
    }

    // Every file decodes to its end.
    for (const auto& group : {"audio", "movies"})
        for (const std::string name : m[group]) {
            const auto decoded =
                morvek_test::run({"ffmpeg", "-nostdin", "-v", "error", "-i", (tree / name).string(), "-map", "0",
                                  "-f", "null", "-"});
            EXPECT_EQ(decoded.status, 0) << name << ": " << decoded.err;
            EXPECT_EQ(decoded.err, "") << name;
        }

    // A movie of two picture segments and three of sound holds the pictures
    // ffmpeg's own tool makes from the same sectors with the export's
    // settings, byte for byte, and sound at its sound's times that decodes to
    // its length and sounds like it.
    const auto entry = disc->find("MORVEK/MOVIE/TRAINING.STR");
    ASSERT_TRUE(entry.ok());
    morvek_assets::Bytes raw;
    for (uint64_t s = 0; s < (entry->size + 2047) / 2048; ++s) {
        const auto sector = disc->xa_sector(uint32_t(entry->extent + s));
        ASSERT_TRUE(sector.ok());
        const std::vector<uint8_t> head = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 2};
        raw.insert(raw.end(), head.begin(), head.end());
        raw.insert(raw.end(), sector->begin(), sector->end());
    }
    const fs::path training = dir.path() / "training.str";
    ASSERT_TRUE(morvek_test::write_bytes(training, raw));
    const fs::path reference = dir.path() / "training.webm";
    const auto made = morvek_test::run(
        {"ffmpeg", "-nostdin", "-v", "quiet", "-f", "psxstr", "-i", training.string(), "-map", "0:v:0", "-map",
         "0:a:0?", "-vf", "scale=320:240", "-c:v", "libvpx-vp9", "-crf", "15", "-b:v", "0", "-deadline", "good",
         "-cpu-used", "4", "-c:a", "libopus", "-b:a", "128k", "-y", reference.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    // Each picture packet's times, size and digest; each sound packet's
    // times. The two files interleave their streams differently.
    const auto packets = [](const fs::path& file) {
        const auto r = morvek_test::run(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0", "-c", "copy", "-f", "framemd5", "-"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::multiset<std::string> pictures, sounds;
        for (std::string line : lines(r.out)) {
            if (line.empty() || line[0] == '#') continue;
            if (line.starts_with("0,")) {
                pictures.insert(line);
            } else {
                // stream, dts, pts, duration (then size and digest).
                size_t at = 0;
                for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find(',', at + 1);
                sounds.insert(line.substr(0, at));
            }
        }
        return std::pair{pictures, sounds};
    };
    const auto [expected_pictures, expected_sounds] = packets(reference);
    EXPECT_GT(expected_pictures.size(), 128u);
    EXPECT_GT(expected_sounds.size(), 2 * encode::kSoundSegmentFrames);
    const auto [pictures, sounds] = packets(tree / "movies/TRAINING.webm");
    EXPECT_EQ(pictures, expected_pictures);
    EXPECT_EQ(sounds, expected_sounds);
    const std::vector<size_t> seams = {encode::kSoundSegmentFrames * 960, 2 * encode::kSoundSegmentFrames * 960};
    morvek_test::expect_joined_sound(morvek_test::ffmpeg_decoded({"-f", "psxstr", "-i", training.string()}),
                                     morvek_test::ffmpeg_decoded({"-i", reference.string()}),
                                     morvek_test::ffmpeg_decoded({"-i", (tree / "movies/TRAINING.webm").string()}),
                                     seams, 3);

    EXPECT_FALSE(fs::exists(tree / ".encoding"));

    // A second full export into the tree is refused.
    EXPECT_EQ(run({tree.string()}).err, "Web asset destination must be empty\n");
}

// Pinned to one core, the encoders run one after another on one worker and
// make the same files.
TEST_F(WebExport, OneCoreMakesTheSameFiles) {
    const fs::path wide = dir.path() / "wide", narrow = dir.path() / "narrow";
    const auto all = run({wide.string()});
    ASSERT_EQ(all.status, 0) << all.err;
    const auto one = run({narrow.string()}, {}, {"taskset", "-c", "0"});
    ASSERT_EQ(one.status, 0) << one.err;
    const json m = manifest(wide);
    EXPECT_EQ(manifest(narrow), m);
    for (const auto& group : {"audio", "movies"})
        for (const std::string name : m[group])
            EXPECT_EQ(morvek_test::read_bytes(narrow / name), morvek_test::read_bytes(wide / name)) << name;
}

// A movie the reader finds no pictures in stops the export with a message
// naming it; what was written before stays, no manifest is written.
TEST_F(WebExport, ABrokenMovieIsNamed) {
    {
        const auto disc = source::platform::open_disc(files.cue);
        ASSERT_TRUE(disc.ok()) << disc.error();
        const auto entry = disc->find("MORVEK/MOVIE/TRAINING.STR");
        ASSERT_TRUE(entry.ok());
        auto image_bytes = morvek_test::read_bytes(image());
        const uint64_t sectors = (entry->size + 2047) / 2048;
        for (uint64_t s = 0; s < sectors; ++s) {
            const uint64_t at = (disc->start() + entry->extent + s) * morvek_assets::disc::kRawSectorSize;
            std::fill(image_bytes.begin() + at + morvek_assets::disc::kSectorHeaderSize,
                      image_bytes.begin() + at + morvek_assets::disc::kRawSectorSize, uint8_t(0));
        }
        ASSERT_TRUE(morvek_test::write_bytes(image(), image_bytes));
    }
    const fs::path failed = dir.path() / "failed";
    const auto f = run({failed.string()});
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, "Encode movies/TRAINING.webm: Movie has no pictures (MORVEK/MOVIE/TRAINING.STR)\n");
    EXPECT_TRUE(fs::exists(failed / "pages/boot-000.gz"));
    EXPECT_FALSE(fs::exists(failed / "movies/TRAINING.webm"));
    EXPECT_FALSE(fs::exists(failed / "manifest.json"));
}

// A termination request while the encoders run (here once the first file
// is written) ends the export at their next frame: "Export cancelled", no
// manifest, the long movie not written.
TEST_F(WebExport, ATerminationRequestCancelsMidStream) {
    constexpr const char* kStopOnFirstFile = R"(
import os, signal, subprocess, sys, time
tree, command = sys.argv[1], sys.argv[2:]
child = subprocess.Popen(command)
def written():
    return any(os.path.exists(os.path.join(tree, d)) and os.listdir(os.path.join(tree, d))
               for d in ('audio', 'movies'))
while child.poll() is None and not written():
    time.sleep(0.01)
child.send_signal(signal.SIGTERM)
sys.exit(child.wait())
)";
    const fs::path tree = dir.path() / "tree";
    const auto r = run({tree.string()}, {}, {"python3", "-c", kStopOnFirstFile, tree.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("Export cancelled\n")) << r.err;
    EXPECT_EQ(r.out.find("Prepared browser assets"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(tree / "manifest.json"));
    EXPECT_FALSE(fs::exists(tree / web_assets::movie_file(0)));
}

// The sibling pack copied into the tree, and the --artwork refresh.
TEST_F(WebExport, ArtworkAndRefresh) {
    // The identity of one briefing picture, as the export finds it.
    auto profile = morvek_assets::game::BuildProfile::parse(files.profile_json, "kit");
    ASSERT_TRUE(profile.ok()) << profile.error();
    auto disc = source::platform::open_disc(files.cue);
    ASSERT_TRUE(disc.ok());
    const auto assets = morvek_assets::game::GameAssets::open(std::move(*disc), std::move(*profile));
    ASSERT_TRUE(assets.ok()) << assets.error();
    artwork::Identities identities;
    ASSERT_TRUE(artwork::include_briefings(*assets, 0, identities).ok());
    ASSERT_FALSE(identities.empty());
    const std::string menu = *identities.begin();
    const std::string other(32, '0');

    const fs::path site = dir.path() / "site", tree = site / "tree";
    morvek_test::PackFolder pack(site / "assets" / "hd");
    pack.png("tex/menu.png", morvek_test::solid(4, 4, {255, 0, 0, 255}));
    pack.png("tex/other.png", morvek_test::solid(4, 4, {0, 255, 0, 255}));
    pack.png("tex/layer.png", morvek_test::solid(4, 4, {0, 0, 255, 255}));
    pack.text("models/a.obj", "v 0 0 0\n");
    pack.manifest["textures"] = {{menu, "tex/menu.png"}, {other, "tex/other.png"}};
    pack.manifest["recipes"] = {{menu, {{"base", {{"file", "tex/layer.png"}}}, {"steps", {{{"op", "opaque"}}}}}}};
    pack.manifest["models"] = {{"0094", "models/a.obj"}};
    pack.manifest["player_models"] = {
        {"body",
         {{"name", "Body"},
          {"parts", {{{"file", "models/a.obj"}, {"skin", "tex/menu.png"}, {"position", {0, 0, 0}}}}}}}};
    pack.write();

    const auto r = run({tree.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("Artwork: 3 menu files, 2 background files, 0.0 MiB compressed\nboot: ")) << r.out;
    const json m = manifest(tree);
    EXPECT_EQ(m["artwork"], json::parse(R"({"boot": ["pack.json", "tex/layer.png", "tex/menu.png"],
                                            "game": ["models/a.obj", "tex/other.png"]})"));
    for (const std::string path : {"pack.json", "tex/menu.png", "models/a.obj"})
        EXPECT_EQ(morvek_test::read_bytes(tree / "pack" / path), morvek_test::read_bytes(pack.root() / path));

    // The refresh adds TRIAL.EXE's pages, which the export put in the game
    // set, as menu files numbered after the boot files.
    const json before = pages(tree);
    const size_t boot_files = m["boot"].size(), boot_pages = before["boot"].size();
    const auto first = run({tree.string(), "--artwork"});
    ASSERT_EQ(first.status, 0) << first.err;
    const json refreshed = manifest(tree);
    ASSERT_GT(refreshed["boot"].size(), boot_files);
    EXPECT_EQ(refreshed["boot"][boot_files], web_assets::page_file("menu", boot_files));
    EXPECT_EQ(refreshed["game"], m["game"]);
    const json after = pages(tree);
    const std::set<uint32_t> game(before["game"].begin(), before["game"].end());
    const size_t fresh = after["boot"].size() - boot_pages;
    EXPECT_GT(fresh, 0u);
    for (size_t i = boot_pages; i < after["boot"].size(); ++i)
        EXPECT_TRUE(game.contains(uint32_t(after["boot"][i]))) << after["boot"][i];
    EXPECT_EQ(first.out, morvek_assets::format("Added {} pages to the browser boot set\n"
                                               "Artwork: 3 menu files, 2 background files, 0.0 MiB compressed\n",
                                               fresh));

    // A second refresh finds nothing new but still rewrites the manifest.
    json marked = refreshed;
    marked["mark"] = true;
    morvek_test::write_text(tree / "manifest.json", marked.dump());
    const auto second = run({tree.string(), "--artwork"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "Artwork: 3 menu files, 2 background files, 0.0 MiB compressed\n");
    EXPECT_EQ(manifest(tree), refreshed);

    // A set MORVEK_ASSET_PACK passes the sibling pack by: here none at all.
    const auto unset = run({tree.string(), "--artwork"}, {{"MORVEK_ASSET_PACK", ""}});
    ASSERT_EQ(unset.status, 0) << unset.err;
    EXPECT_EQ(unset.out, "");
    EXPECT_FALSE(manifest(tree).contains("artwork"));

    // Refusals leave the manifest as it was.
    const std::string kept = morvek_test::read_text(tree / "manifest.json");
    const auto edited = [&](const std::function<void(json&)>& edit) {
        json copy = manifest(tree);
        edit(copy);
        return copy.dump();
    };
    const struct {
        const char* name;
        std::string document;
        std::string error;
    } cases[] = {
        {"version 2", edited([](json& j) { j["version"] = 2; }), "Unsupported browser asset manifest\n"},
        {"another disc", edited([](json& j) { j["length"] = 2352 * 10; }),
         "Browser asset export belongs to a different disc\n"},
        {"a name outside the tree", edited([](json& j) { j["boot"].push_back("../outside.gz"); }),
         "Browser asset manifest names a file outside its folder: ../outside.gz\n"},
        {"an absolute name", edited([](json& j) { j["boot"].push_back("/etc/passwd"); }),
         "Browser asset manifest names a file outside its folder: /etc/passwd\n"},
        {"a missing boot", edited([](json& j) { j.erase("boot"); }), "missing field `boot`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        morvek_test::write_text(tree / "manifest.json", c.document);
        const auto refused = run({tree.string(), "--artwork"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.err.starts_with(c.error)) << refused.err;
        EXPECT_EQ(morvek_test::read_text(tree / "manifest.json"), c.document);
    }
    // A page file that inflates past a bundle's most.
    morvek_test::write_text(tree / "manifest.json", kept);
    const auto big = web_assets::gzip(morvek_assets::Bytes(web_assets::kMaxBundleSize + 1, 0));
    morvek_test::write_bytes(tree / "pages/boot-000.gz", *big);
    const auto bomb = run({tree.string(), "--artwork"});
    EXPECT_EQ(bomb.err, "Invalid disc page bundle\n");

    // A failing recipe stops before any pack file is copied.
    fs::remove_all(tree / "pack");
    pack.manifest["recipes"] = {{other, {{"steps", json::array()}}}};
    pack.write();
    const fs::path again = site / "again";
    const auto bad = run({again.string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "A texture recipe needs 1–16 operations\n");
    EXPECT_FALSE(fs::exists(again / "pack"));
}

// The refresh on its own: only touched pages no boot file holds are added,
// in runs of 64 named after the boot count, the image's last page as a short
// record.
TEST(WebRefresh, NewPagesInRunsOf64) {
    const morvek_test::TempDir dir;
    morvek_assets::Bytes image(100 * 65536 + 100);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + i / 65536);
    const morvek_assets::MemoryReadAt source(image);
    web_assets::Manifest manifest;
    manifest.length = image.size();
    const std::vector<uint32_t> held = {0, 1, 2};
    const auto bundle = morvek_assets::cache::Cache::bundle(source, held);
    ASSERT_TRUE(morvek_test::write_bytes(dir.path() / "pages/boot-000.gz", *web_assets::gzip(*bundle)));
    manifest.boot = {"pages/boot-000.gz"};
    std::set<uint32_t> touched;
    for (uint32_t page = 0; page <= 100; ++page) touched.insert(page);
    ASSERT_TRUE(artwork::refresh_boot(dir.path(), manifest, source, touched).ok());
    EXPECT_EQ(manifest.boot,
              (std::vector<std::string>{"pages/boot-000.gz", "pages/menu-001.gz", "pages/menu-002.gz"}));
    morvek_test::write_text(dir.path() / "manifest.json", manifest.write());
    morvek_test::write_bytes(dir.path() / "image.bin", image);
    const auto r =
        morvek_test::run({"python3", "-c", kCheckPages, dir.path().string(), (dir.path() / "image.bin").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const json p = json::parse(r.out);
    std::vector<uint32_t> expected;
    for (uint32_t page = 0; page <= 100; ++page) expected.push_back(page);
    EXPECT_EQ(p["boot"].get<std::vector<uint32_t>>(), expected);
    EXPECT_EQ(p["short"], 100);

    // Nothing new: nothing written. Another length: refused.
    ASSERT_TRUE(artwork::refresh_boot(dir.path(), manifest, source, touched).ok());
    EXPECT_EQ(manifest.boot.size(), 3u);
    manifest.length += 1;
    EXPECT_EQ(artwork::refresh_boot(dir.path(), manifest, source, touched).error(),
              "Browser asset export belongs to a different disc");
}

}  // namespace
}  // namespace morvek_pc::web_export
