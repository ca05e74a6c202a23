// Artwork packs on disk and their loading. A 256 MiB pack of 1,024 files of random-looking
// bytes (so that compression hides no work) as one .tar.zst, opened cold
// against the system's tar unpacking the same file ("vs_tar": our time over
// tar's, so below 1 we are faster), warm (the memo), as a new run sees it
// (one SHA-256 pass, no unpack), and one 32 MiB pack file read. Then
// Pack::load_selected of 64 PNG textures of 1,024 × 1,024 against a plain libpng
// decode of the same files to RGBA ("vs_libpng": our throughput over
// libpng's), and the 4× pixel-art upscale against ImageMagick's
// "-magnify -magnify" where a real ImageMagick is installed (it is no
// part of the build's tools, so the benchmark is usually skipped).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <png.h>

#include "assets/codec.h"
#include "bench/median.h"
#include "pc/visuals/pack/artwork.h"
#include "pc/visuals/pack/archive.h"
#include "pc/visuals/pack/location.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/pack/read.h"
#include "pc/visuals/pixels.h"
#include "assets/stage/mission_assets.h"
#include "pc/visuals/catalog.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"
#include "tests/support/png_writer.h"
#include "tests/support/texture_files.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
namespace pack = morvek_pc::visuals::pack;

// Measures how artwork packs are unpacked, read, decoded, recorded, compared and extended, in part
// against tar, libpng and ImageMagick on the same input. Benchmarks that need files share one
// temporary folder, built by the first inputs() call and removed at exit. The archive benchmarks
// keep their cache inside it: the cold one empties it before each timed open, while the other two
// fill it before their loops. The comparisons take their own times and publish them as counters,
// so those are the result to read.
constexpr size_t kFiles = 1024;
// 262,144 bytes; 1,024 such files make the 256 MiB of the archive.
constexpr size_t kFileSize = size_t{256} << 10;

// Fills a file from a 32-bit xorshift generator, so the same seed gives the same bytes in every
// run. The seed must not be 0: shifts and exclusive-ors of 0 stay 0, and the file would be all
// zeros.
void write_noise(const fs::path& path, size_t size, uint32_t seed) {
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; i += 4) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // The last step copies only what is left when size is not a multiple of 4: a size of 10 is
        // written as 4, 4 and 2 bytes.
        std::memcpy(&bytes[i], &seed, std::min<size_t>(4, size - i));
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(size));
}

class Inputs {
public:
    Inputs() {
        // The process number in the name keeps two runs at the same time out of each other's
        // files.
        root_ = fs::temp_directory_path() / ("morvek-pack-bench-" + std::to_string(getpid()));
        const fs::path src = root_ / "src";
        fs::create_directories(src / "textures");
        std::ofstream(src / "pack.json") << R"({"version": 1})";
        // Each file gets its own seed, so no two start from the same generator state. The sum
        // stays below 2^32 and never reaches 0.
        for (size_t i = 0; i < kFiles; ++i)
            write_noise(src / "textures" / (std::to_string(i) + ".png"), kFileSize, uint32_t(2463534242u + i));
        // Exactly as large as the limit that BM_PackRead32MiB passes to read, so it is the largest
        // file still allowed there. The tar command below does not name it, so it adds nothing to
        // the archive.
        write_noise(src / "big.png", pack::kImageLimit, 99);
        morvek_test::RunOptions options;
        options.timeout_seconds = 600;
        // With -C the entries are stored relative to src, which puts pack.json at the root of the
        // archive and not under a folder.
        const std::vector<std::string> command = {"tar",          "-C",        src.string(), "--zstd",
                                                  "-cf",          archive().string(), "pack.json", "textures"};
        // A tar that fails, as it does without zstd support, leaves ok_ false. The benchmarks test
        // that and skip.
        ok_ = morvek_test::run(command, options).status == 0;
    }
    ~Inputs() {
        // The error_code form does not throw on a file system error, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    bool ok() const { return ok_; }
    const fs::path& root() const { return root_; }
    fs::path archive() const { return root_ / "pack.tar.zst"; }
    fs::path cache() const { return root_ / "cache"; }

private:
    fs::path root_;
    bool ok_ = false;
};

Inputs& inputs() {
    // The first caller pays for writing and compressing everything, so benchmarks call inputs()
    // before their loops. Being static, the object is destroyed at normal program exit, and the
    // folder goes with it.
    static Inputs made;
    return made;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}


// A cold open: the cache emptied first, so that the memo's folder is gone.
double ours_cold() {
    fs::remove_all(inputs().cache());
    const auto start = std::chrono::steady_clock::now();
    const auto folder = pack::archive::directory(inputs().archive());
    const double seconds = seconds_since(start);
    // A negative value marks failure, since no measured time can be negative; the other timing
    // functions do the same.
    return folder.ok() ? seconds : -1;
}

double tar_cold() {
    const fs::path out = inputs().root() / "out";
    // Clearing the folder stays outside the clock on both sides of the run, so only the unpacking
    // and the start of the tar process are timed.
    fs::remove_all(out);
    fs::create_directories(out);
    morvek_test::RunOptions in_out;
    // The command has no -C, so tar unpacks into its working directory.
    in_out.cwd = out.string();
    in_out.timeout_seconds = 600;
    const auto start = std::chrono::steady_clock::now();
    const auto r = morvek_test::run({"tar", "--zstd", "-xf", inputs().archive().string()}, in_out);
    const double seconds = seconds_since(start);
    fs::remove_all(out);
    return r.status == 0 ? seconds : -1;
}

// Five alternating pairs, tar then us, on the same archive.
void BM_PackArchiveCold(benchmark::State& state) {
    if (!inputs().ok()) return state.SkipWithError("could not build the archive (tar, zstd)");
    ::setenv("MORVEK_ASSET_CACHE", inputs().cache().c_str(), 1);
    for (auto _ : state) {
        // The first function is the peer and the second is ours. Swapping them would put each time
        // under the other's counter and invert the ratio.
        const auto pairs = morvek_bench::alternate(5, tar_cold, ours_cold);
        if (!pairs) return state.SkipWithError("an unpack failed");
        state.counters["tar_ms"] = pairs->peer * 1000;
        state.counters["ours_ms"] = pairs->ours * 1000;
        state.counters["vs_tar"] = pairs->ours_over_peer;
    }
}

// The same archive again in the same run: a metadata read and the memo.
void BM_PackArchiveWarm(benchmark::State& state) {
    if (!inputs().ok()) return state.SkipWithError("could not build the archive (tar, zstd)");
    ::setenv("MORVEK_ASSET_CACHE", inputs().cache().c_str(), 1);
    // Fills the cache before timing, so the result is the same whether this benchmark runs alone
    // under a filter or after the cold one.
    if (!pack::archive::directory(inputs().archive()).ok()) return state.SkipWithError("unpack failed");
    for (auto _ : state) {
        const auto folder = pack::archive::directory(inputs().archive());
        if (!folder.ok()) return state.SkipWithError(folder.error().c_str());
        benchmark::DoNotOptimize(folder->c_str());
    }
}

// What a new run pays: the stamp is new (the archive touched), so the file
// is hashed and its finished folder found.
void BM_PackArchiveNewRun(benchmark::State& state) {
    if (!inputs().ok()) return state.SkipWithError("could not build the archive (tar, zstd)");
    ::setenv("MORVEK_ASSET_CACHE", inputs().cache().c_str(), 1);
    // Leaves a finished folder for the archive's content, so the loop never has to unpack.
    if (!pack::archive::directory(inputs().archive()).ok()) return state.SkipWithError("unpack failed");
    auto time = fs::last_write_time(inputs().archive());
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration moves the time stamp one more second ahead of the last, so no stamp comes
        // twice. The content is untouched, so its hash still leads to the same folder. Touching
        // the file is done while the timer is paused.
        time += std::chrono::seconds(1);
        fs::last_write_time(inputs().archive(), time);
        state.ResumeTiming();
        const auto folder = pack::archive::directory(inputs().archive());
        if (!folder.ok()) return state.SkipWithError(folder.error().c_str());
        benchmark::DoNotOptimize(folder->c_str());
    }
    // The compressed size, because the archive file is what gets hashed.
    state.SetBytesProcessed(int64_t(fs::file_size(inputs().archive())) * state.iterations());
}

void BM_PackRead32MiB(benchmark::State& state) {
    if (!inputs().ok()) return state.SkipWithError("could not build the archive (tar, zstd)");
    // Resolves symbolic links in the temporary path once, outside the loop. canonical throws if
    // the folder is missing, and the inputs() call above has created it.
    const fs::path root = fs::canonical(inputs().root() / "src");
    for (auto _ : state) {
        const auto bytes = pack::read(root, "big.png", pack::kImageLimit);
        if (!bytes.ok()) return state.SkipWithError(bytes.error().c_str());
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(int64_t(pack::kImageLimit) * state.iterations());
}

constexpr int kTextures = 64;
// Decoded to RGBA, one texture takes 4 MiB and all 64 take 256 MiB.
constexpr uint32_t kSide = 1024;

// Textures that compress about as PNG photographs do: a smooth pattern with
// a little noise.
fs::path texture_pack() {
    // The pictures are written on the first call and later calls return the path only. That
    // matters because plain_libpng_seconds calls this while its clock runs.
    static const fs::path folder = [] {
        const fs::path root = inputs().root() / "textures";
        fs::create_directories(root);
        std::string manifest = R"({"version": 1, "textures": {)";
        uint32_t seed = 12345;
        for (int t = 0; t < kTextures; ++t) {
            std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
            for (uint32_t y = 0; y < kSide; ++y)
                for (uint32_t x = 0; x < kSide; ++x) {
                    seed ^= seed << 13;
                    seed ^= seed >> 17;
                    seed ^= seed << 5;
                    uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
                    // The cast wraps at 256, so the gradient repeats across the picture: with t =
                    // 0, x = 300 and noise 5 the sum 305 is stored as 49. The term with t makes
                    // the textures differ.
                    p[0] = uint8_t(x + t * 3 + (seed & 7));
                    // The shift binds before the &, so this takes bits 3 to 5 of the seed, while
                    // red uses bits 0 to 2.
                    p[1] = uint8_t(y + (seed >> 3 & 7));
                    p[2] = uint8_t((x ^ y) + t);
                    p[3] = 255;
                }
            const std::string name = "t" + std::to_string(t) + ".png";
            morvek_test::write_png(root / name, kSide, kSide, rgba);
            // Every entry but the first is preceded by a comma, giving "0": "t0.png", "1":
            // "t1.png". The key is the plain number that pack_load_seconds puts into its
            // selection.
            manifest += (t ? ", \"" : "\"") + std::to_string(t) + "\": \"" + name + "\"";
        }
        std::ofstream(root / "pack.json") << manifest << "}}";
        return root;
    }();
    return folder;
}

double plain_libpng_seconds() {
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < kTextures; ++t) {
        std::ifstream in(texture_pack() / ("t" + std::to_string(t) + ".png"), std::ios::binary);
        // Reading the file is inside the clock too, since the pack's loader also starts from files
        // on disk.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return -1;
        // Has to be set between the two calls: PNG_IMAGE_SIZE computes the buffer from it, and
        // finish_read converts to it.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means rows without padding, which is the layout that PNG_IMAGE_SIZE
        // assumes.
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return -1;
        benchmark::DoNotOptimize(rgba.data());
    }
    return seconds_since(start);
}

// The 64 textures hold four times the default budget, so the selection
// names them all with a budget that fits.
double pack_load_seconds() {
    pack::Selection selection;
    // 64 × 1,024 × 1,024 = 67,108,864, one unit per pixel and not per byte. The cast makes the
    // whole product 64-bit.
    selection.budget = uint64_t(kTextures) * kSide * kSide;
    for (int t = 0; t < kTextures; ++t) selection.textures.insert(std::to_string(t));
    const auto start = std::chrono::steady_clock::now();
    const auto pack = pack::Pack::load_selected(texture_pack(), selection);
    const double seconds = seconds_since(start);
    // The count is checked as well, so a load that left textures out cannot pass for a fast one.
    return pack.ok() && pack->images.size() == kTextures ? seconds : -1;
}

// Five alternating pairs, libpng then us.
void BM_PackLoadTextures(benchmark::State& state) {
    if (!inputs().ok()) return state.SkipWithError("could not build the archive (tar, zstd)");
    // Called for its effect: the files are written now and not inside the first timed decode.
    texture_pack();
    for (auto _ : state) {
        const auto pairs = morvek_bench::alternate(5, plain_libpng_seconds, pack_load_seconds);
        if (!pairs) return state.SkipWithError("a decode failed");
        state.counters["libpng_ms"] = pairs->peer * 1000;
        state.counters["ours_ms"] = pairs->ours * 1000;
        // Both sides decode the same files, so the inverse ratio of times is the ratio of
        // throughputs. Above 1 we are faster, the opposite direction to vs_tar.
        state.counters["vs_libpng"] = pairs->peer_over_ours;
    }
}

// A pack of 2,000 small textures, of which a selection names 200.
void BM_PackLoadSelected200Of2000(benchmark::State& state) {
    if (!inputs().ok()) return state.SkipWithError("could not build the archive (tar, zstd)");
    const fs::path root = inputs().root() / "many";
    fs::create_directories(root);
    std::string manifest = R"({"version": 1, "textures": {)";
    pack::Selection selection;
    for (int t = 0; t < 2000; ++t) {
        std::vector<uint8_t> rgba(size_t(32) * 32 * 4, uint8_t(t));
        // The fill byte repeats every 256 textures, so the first byte carries the higher part of
        // the number. Textures 44 and 300 are both filled with 44, but start with 0 and 1, and no
        // two of the 2,000 are equal.
        rgba[0] = uint8_t(t >> 8);
        const std::string name = "m" + std::to_string(t) + ".png";
        morvek_test::write_png(root / name, 32, 32, rgba);
        manifest += (t ? ", \"" : "\"") + std::to_string(t) + "\": \"" + name + "\"";
        // Picks 0, 10, 20 and so on to 1990, the 200 images that the loop checks for.
        if (t % 10 == 0) selection.textures.insert(std::to_string(t));
    }
    std::ofstream(root / "pack.json") << manifest << "}}";
    for (auto _ : state) {
        const auto pack = pack::Pack::load_selected(root, selection);
        if (!pack.ok() || pack->images.size() != 200) return state.SkipWithError("load failed");
        benchmark::DoNotOptimize(pack->images.size());
    }
}

// Both run at every artwork reload: here with a recorded download.
void BM_ArtworkInstalled(benchmark::State& state) {
    const fs::path downloads = inputs().root() / "downloads";
    fs::create_directories(downloads / "morvek");
    std::ofstream(downloads / "morvek" / "k.tar.zst") << "x";
    // The quotes inside the raw string are part of the file: a JSON string that names the archive
    // beside it.
    std::ofstream(downloads / "morvek" / "current.json") << R"("k.tar.zst")";
    ::setenv("MORVEK_ARTWORK_DOWNLOADS", downloads.c_str(), 1);
    namespace artwork = morvek_pc::online::artwork;
    for (auto _ : state) benchmark::DoNotOptimize(artwork::installed(artwork::Artwork::Dravel));
    ::unsetenv("MORVEK_ARTWORK_DOWNLOADS");
}

// Nothing found anywhere: every base and candidate is asked.
void BM_LocationConfiguredNone(benchmark::State& state) {
    ::setenv("MORVEK_ARTWORK_DOWNLOADS", (inputs().root() / "no-downloads").c_str(), 1);
    ::unsetenv("MORVEK_ASSET_PACK");
    // The downloads variable names a folder that this program never creates, and the pack variable
    // has been unset, so neither supplies a pack that would end the search early.
    for (auto _ : state) benchmark::DoNotOptimize(pack::location::configured(false));
    ::unsetenv("MORVEK_ARTWORK_DOWNLOADS");
}

// A stored pack as a rewind capture holds it: 64 images of 256 × 256 (16 MiB
// of pixels) and 10,000 triangles.
const pack::Pack& stored_pack() {
    static const pack::Pack made = [] {
        pack::Pack p;
        uint32_t seed = 777;
        for (int t = 0; t < 64; ++t) {
            morvek_pc::visuals::pixels::Image image{256, 256, std::vector<uint8_t>(size_t(256) * 256 * 4)};
            for (uint8_t& b : image.pixels) {
                seed = seed * 1664525u + 1013904223u;
                // Takes the top byte because the low bits of such a generator are poor: with an
                // odd factor and an odd addend the lowest bit merely alternates.
                b = uint8_t(seed >> 24);
            }
            // Held through shared pointers to const images, so a copy of the pack shares the
            // pixels.
            p.images[std::to_string(t)] = std::make_shared<const morvek_pc::visuals::pixels::Image>(std::move(image));
        }
        auto& triangles = p.models["actors/0001/0"];
        triangles.resize(10'000);
        for (size_t i = 0; i < triangles.size(); ++i)
            for (size_t c = 0; c < 3; ++c) {
                auto& corner = triangles[i].corners[c];
                // Triangle 7 uses vertices 7, 8 and 9, so neighbours share indices as in a real
                // mesh.
                corner.vertex = i + c;
                corner.position = {float(i), float(c), 0.5f};
                corner.uv = {float(c) / 3, 0.25f};
            }
        return p;
    }();
    return made;
}

void BM_PackRecordWrite(benchmark::State& state) {
    const pack::Pack& p = stored_pack();
    size_t size = 0;
    for (auto _ : state) {
        // A new writer each time, so growing the output buffer is part of the cost.
        morvek_assets::codec::Writer w;
        if (!p.codec_write(w).ok()) return state.SkipWithError("write failed");
        // The throughput below counts encoded bytes and not pixels; the size is the same in each
        // iteration, so the last one serves.
        size = w.bytes.size();
        benchmark::DoNotOptimize(w.bytes.data());
    }
    state.SetBytesProcessed(int64_t(size) * state.iterations());
}

void BM_PackRecordRead(benchmark::State& state) {
    morvek_assets::codec::Writer w;
    if (!stored_pack().codec_write(w).ok()) return state.SkipWithError("write failed");
    for (auto _ : state) {
        // The bytes were written by the pack itself but are read as a shared pointer to one, so
        // the two encodings have to agree.
        auto read = morvek_assets::codec::decode<std::shared_ptr<const pack::Pack>>(w.bytes);
        if (!read.ok()) return state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read->get());
    }
    state.SetBytesProcessed(int64_t(w.bytes.size()) * state.iterations());
}

// The override comparison: two equal packs written and compared.
void BM_PackRecordCompare(benchmark::State& state) {
    const pack::Pack other = stored_pack();
    for (auto _ : state) {
        const auto same = pack::same_bytes(stored_pack(), other);
        // An unequal result is refused too, since a comparison that ends at a first difference
        // could cost less than a full one.
        if (!same.ok() || !*same) return state.SkipWithError("compare failed");
    }
}

// Runs at every mission load: one SHA-256 per distinct region.
void BM_SelectionMission(benchmark::State& state) {
    const auto& assets = morvek_test::MissionKit::shared().assets;
    // Taking the size of the result gives the compiler a value that it must keep, so the call is
    // not dropped.
    for (auto _ : state) benchmark::DoNotOptimize(pack::Selection::mission(assets).originals.size());
}

// The level studio's terrain refresh when the edit brings nothing new.
void BM_ExtendMissionNothingNew(benchmark::State& state) {
    ::setenv("MORVEK_ASSET_PACK", "", 1);
    const auto& assets = morvek_test::MissionKit::shared().assets;
    pack::Pack cache;
    // Fills the cache outside the loop, so later calls with the same assets find everything
    // already there.
    if (!pack::Pack::extend_mission(cache, assets).ok()) return state.SkipWithError("first extension failed");
    for (auto _ : state) {
        const auto changed = pack::Pack::extend_mission(cache, assets);
        // A true result would mean that the call added something, which is not the case being
        // timed.
        if (!changed.ok() || *changed) return state.SkipWithError("the cache changed");
    }
    ::unsetenv("MORVEK_ASSET_PACK");
}

// 50 new 16 × 16 textures, each a region of its own on page 1, from a pack
// that holds them all.
void BM_ExtendModels50New(benchmark::State& state) {
    // 2 << 7 is 256; combined with page 1 below it gives 257.
    constexpr uint16_t kDirect = 2 << 7;
    std::vector<morvek_test::TimBlock> blocks;
    std::vector<morvek_assets::model::Geometry> geometry;
    for (uint16_t b = 0; b < 50; ++b) {
        // Places the blocks four to a row, 16 apart: block 5 goes to x = 64 + 16 = 80 and y = 16.
        // The fill value differs for each b from 0 to 49, so no two blocks have the same content.
        blocks.push_back({.x = uint16_t(64 + (b % 4) * 16), .y = uint16_t((b / 4) * 16), .width = 16, .height = 16,
                          .fill = uint16_t(0x0421 * (b % 31) + b)});
        morvek_assets::model::Geometry g;
        g.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
        auto face = morvek_test::polygon_face(1, {0, 1, 2});
        face.texture = morvek_assets::model::Texture{1 | kDirect, 0};
        // Uses the same grid as the block, without the 64 because these coordinates count from the
        // page's edge: block 5 gives u = 18 and v = 18. The margin of 2 and the triangle's side of
        // 4 keep it inside its own block. The largest v is 12 × 16 + 2 + 4 = 198, which fits a
        // byte.
        const uint8_t u = uint8_t((b % 4) * 16 + 2), v = uint8_t((b / 4) * 16 + 2);
        face.corners[0].uv = {u, v};
        face.corners[1].uv = {uint8_t(u + 4), v};
        face.corners[2].uv = {uint8_t(u + 4), uint8_t(v + 4)};
        g.faces.push_back(face);
        geometry.push_back(std::move(g));
    }
    const auto vram = morvek_test::vram_with(blocks);
    const std::vector<morvek_pc::visuals::catalog::ModelSource> sources{
        {{}, "actors/0001/0", "a", geometry, morvek_pc::visuals::catalog::kObject}};
    // Asks the catalog for the identities, since the manifest must use the keys under which the
    // extension looks for its textures.
    const auto regions = morvek_pc::visuals::catalog::model_regions(vram, sources);
    const fs::path root = inputs().root() / "extend";
    fs::create_directories(root);
    std::string manifest = R"({"version": 1, "textures": {)";
    int n = 0;
    for (const auto& [region, identity] : regions) {
        std::vector<uint8_t> rgba(16 * 16 * 4, uint8_t(n * 5));
        const std::string name = "e" + std::to_string(n) + ".png";
        morvek_test::write_png(root / name, 16, 16, rgba);
        // n is raised after the test, so only the first entry goes without a comma. The file name
        // above was made with the old value.
        manifest += (n++ ? ", \"" : "\"") + identity + "\": \"" + name + "\"";
    }
    std::ofstream(root / "pack.json") << manifest << "}}";
    ::setenv("MORVEK_ASSET_PACK", root.c_str(), 1);
    for (auto _ : state) {
        // Empty in every iteration, so all 50 textures are new each time; a cache kept outside the
        // loop would have nothing left to load after the first.
        pack::Pack cache;
        const auto changed = pack::Pack::extend_models(cache, vram, sources);
        if (!changed.ok() || cache.images.size() != 50) return state.SkipWithError("the extension failed");
    }
    ::unsetenv("MORVEK_ASSET_PACK");
}

constexpr int kUpscaleImages = 256;
constexpr uint32_t kUpscaleSide = 256;

// ImageMagick's own tools, not a program merely named convert: both
// convert and compare, and convert saying what it is.
bool have_imagemagick() {
    if (!morvek_test::have_tool("convert") || !morvek_test::have_tool("compare")) return false;
    const auto r = morvek_test::run({"convert", "-version"});
    return r.status == 0 && r.out.find("ImageMagick") != std::string::npos;
}

// Raw RGBA in and out on both sides, so neither decodes PNG. One pass each:
// 256 upscales by us, then one convert run over the same files.
void BM_UpscaleVsImageMagick(benchmark::State& state) {
    if (!have_imagemagick()) return state.SkipWithError("ImageMagick is not installed; no comparison");
    const fs::path root = inputs().root() / "upscale";
    fs::create_directories(root);
    std::vector<morvek_pc::visuals::pixels::Image> images;
    // Raw RGBA files have no header, so size and depth are given before the inputs. The 256x256
    // has to match kUpscaleSide.
    std::vector<std::string> command = {"convert", "-size", "256x256", "-depth", "8"};
    uint32_t seed = 777;
    for (int i = 0; i < kUpscaleImages; ++i) {
        morvek_pc::visuals::pixels::Image image{kUpscaleSide, kUpscaleSide,
                                                std::vector<uint8_t>(size_t(kUpscaleSide) * kUpscaleSide * 4)};
        // Flat runs with edges, as pixel art has, so that the rules fire.
        for (size_t p = 0; p < image.pixels.size(); p += 16) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // Each step of 16 bytes writes four equal pixels: red, green and blue come from the
            // three low bytes of the seed, and every fourth byte is an opaque alpha.
            for (size_t k = 0; k < 16; ++k) image.pixels[p + k] = (k % 4 == 3) ? 255 : uint8_t(seed >> (k % 4 * 8));
        }
        const fs::path file = root / ("in" + std::to_string(i) + ".rgba");
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.pixels.data()), std::streamsize(image.pixels.size()));
        command.push_back("rgba:" + file.string());
        images.push_back(std::move(image));
    }
    // Each -magnify doubles the side, so two of them match upscale(4): 256 becomes 1,024. With
    // +adjoin each image goes to a file of its own, numbered through the %d.
    for (const char* arg : {"-magnify", "-magnify", "+adjoin"}) command.push_back(arg);
    command.push_back("rgba:" + (root / "out%d.rgba").string());
    morvek_test::RunOptions options;
    options.timeout_seconds = 600;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Works on images already in memory, while the time for convert also includes starting the
        // process and reading and writing its files.
        for (const auto& image : images) benchmark::DoNotOptimize(image.upscale(4).pixels.data());
        ours = seconds_since(start);
        start = std::chrono::steady_clock::now();
        if (morvek_test::run(command, options).status != 0) return state.SkipWithError("convert failed");
        theirs = seconds_since(start);
    }
    state.counters["ours_ms"] = ours * 1000;
    state.counters["imagemagick_ms"] = theirs * 1000;
    state.counters["vs_imagemagick"] = theirs / ours;  // above 1: we are faster
}

}  // namespace

BENCHMARK(BM_SelectionMission)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtendMissionNothingNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtendModels50New)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackRecordWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackRecordRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackRecordCompare)->Unit(benchmark::kMillisecond);
// A single iteration, as it already upscales all 256 images on both sides, and the counters keep
// only the last iteration's times.
BENCHMARK(BM_UpscaleVsImageMagick)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackLoadSelected200Of2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtworkInstalled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocationConfiguredNone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackLoadTextures)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration holds all five pairs. Wall time is used because the work of the tar process is not
// part of this process's own CPU time.
BENCHMARK(BM_PackArchiveCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackArchiveWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackArchiveNewRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackRead32MiB)->Unit(benchmark::kMillisecond);
