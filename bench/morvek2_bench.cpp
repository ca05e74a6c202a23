// The second game's disc layer. Volume reads are measured against raw reads
// of the same byte ranges of VOLUME.DAT in one run: "vs_raw" is the raw
// read's time divided by the volume's (1.0 = no cost of its own). Both sides
// allocate the bytes they return, as a stage load must.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "assets/executable.h"
#include "assets/morvek2/audio.h"
#include "assets/morvek2/cab.h"
#include "assets/morvek2/camera.h"
#include "assets/morvek2/campaign.h"
#include "assets/morvek2/characters.h"
#include "assets/morvek2/collision.h"
#include "assets/morvek2/combat.h"
#include "assets/morvek2/commands.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/equipment.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/frontend.h"
#include "assets/morvek2/items.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/level/background.h"
#include "assets/morvek2/level/grid.h"
#include "assets/morvek2/level/objects.h"
#include "assets/morvek2/level/shading.h"
#include "assets/morvek2/loot.h"
#include "assets/morvek2/math.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/moves.h"
#include "assets/morvek2/music.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/story/resources.h"
#include "assets/morvek2/story/script.h"
#include "assets/morvek2/selection.h"
#include "assets/morvek2/tutorial.h"
#include "assets/morvek2/volume.h"
#include "assets/morvek2/weapons.h"
#include "bench/allocations.h"
#include "core/morvek2/campaign.h"
#include "core/morvek2/mission.h"
#include "core/morvek2/progress.h"
#include "core/morvek2/world/assets.h"
#include "pc/campaign_saves/morvek2_save.h"
#include "pc/source/disc_source.h"
#include "pc/window/morvek2/connect.h"
#include "tests/support/acm_writer.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/capture.h"
#include "tests/support/env.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/pattern.h"
#include "tests/support/peak_memory.h"
#include "tests/support/test_paths.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace {

namespace morvek2 = morvek_assets::morvek2;
namespace volume = morvek2::volume;
using morvek_assets::Bytes;
using morvek_test::Morvek2Disc;

// One pass reads 256 resources of 256 KiB, which is 64 MiB. Both constants also feed the byte
// counters at the end of BM_VolumeReadAgainstRaw, so a changed size or count carries through to
// the reported throughput without further edits.
constexpr size_t kResources = 256;
constexpr size_t kResourceSize = 256 * 1024;
// The folder is used twice: as text when the disc is built and read by name, and hashed when the
// benchmark looks up raw ranges. Both sides must use this same string, or the range lookup would
// not find the entries the build added.
const std::string kFolder = "o:\\cdimage\\game\\stage\\map12";

// The one place that spells the file names, texture0.arc to texture255.arc. The disc builder and
// the benchmark both call it, so the names written and the names read cannot drift apart.
std::string resource_name(size_t i) { return "texture" + std::to_string(i) + ".arc"; }

// 256 resources of 256 KiB, written as an ISO image and opened as a user's.
struct StageDisc {
    // The folder must be declared before the input. Members are initialised in declaration order
    // and build(dir) writes the image into this folder while input is being initialised.
    // Destruction runs the other way round, so the input is gone before the folder that holds its
    // image.
    morvek_test::TempDir dir;
    morvek2::DiscInput input;

    StageDisc() : input(build(dir)) {}
    static morvek2::DiscInput build(const morvek_test::TempDir& dir) {
        Morvek2Disc game;
        // The resource's index is passed on as the pattern's second argument, so resource 7 is
        // built with 7 and resource 8 with 8, each of kResourceSize bytes.
        for (size_t i = 0; i < kResources; ++i)
            game.volume.add(kFolder, resource_name(i), morvek_test::pattern_bytes(kResourceSize, uint32_t(i)));
        auto files = game.files();
        // The image goes to a real file and is opened from there, so the reads measured later go
        // through the file system and not through bytes held by the builder. The same file list is
        // handed to both calls because the input is opened against what was written.
        const auto written = game.write(dir.path(), files, morvek_test::SectorFormat::Iso);
        return game.open(written, files).value();
    }
};

// The image is built on the first call and kept until the process ends. BM_VolumeReadAgainstRaw
// calls this before its timed loop, so writing more than 64 MiB never counts as read time, even
// though the library may run the function several times to settle on an iteration count.
const StageDisc& stage_disc() {
    static const StageDisc built;
    return built;
}

// Times two loops over the same 256 resources inside each iteration and adds up their seconds
// separately. The volume loop starts from a folder and a name, so it pays for finding the entry;
// the raw loop starts from ranges resolved before timing began. The difference between the sums is
// therefore what the volume layer adds. Alternating the two within an iteration exposes them to
// much the same machine load.
void BM_VolumeReadAgainstRaw(benchmark::State& state) {
    const auto& input = stage_disc().input;
    const volume::Volume opened = volume::Volume::open(input).value();
    std::vector<std::string> names;
    std::vector<volume::Location> ranges;
    for (size_t i = 0; i < kResources; ++i) {
        names.push_back(resource_name(i));
        // Directory entries are keyed by a pair of hashes, folder first and file name second, not
        // by one hash of the joined path. Swapping the two would ask for a different key.
        ranges.push_back(opened.directory().at({volume::hash(kFolder), volume::hash(names.back())}));
    }
    // The sums run over all iterations and are divided once at the end, so a single slow iteration
    // weighs by its duration and does not skew a mean of many small ratios.
    double volume_seconds = 0, raw_seconds = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        for (const std::string& name : names) {
            auto bytes = opened.read(kFolder, name);
            benchmark::DoNotOptimize(bytes);
        }
        volume_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        started = std::chrono::steady_clock::now();
        for (const volume::Location& at : ranges) {
            Bytes bytes(at.size);
            // The sector number is widened to 64 bits before the multiplication, so the byte
            // offset is computed in 64 bits and cannot wrap for a range that starts far into a
            // large image.
            auto status = opened.file().read_exact_at(uint64_t(at.sector) * volume::kSectorSize, bytes);
            benchmark::DoNotOptimize(status);
            benchmark::DoNotOptimize(bytes);
        }
        raw_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // The factor 2 counts both loops: an iteration moves 64 MiB through the volume and the same 64
    // MiB raw, 128 MiB in all. The library's own bytes-per-second figure is thus a blend of the
    // two sides, while the counters below keep them apart.
    state.SetBytesProcessed(int64_t(state.iterations() * 2 * kResources * kResourceSize));
    // If the raw loops took 40 ms and the volume loops 50 ms, this gives 0.8, so a lower number
    // means a more costly volume layer. The test for a positive time avoids dividing by zero when
    // nothing was timed.
    state.counters["vs_raw"] = volume_seconds > 0 ? raw_seconds / volume_seconds : 0;
    // Only the volume's half is counted here, without the factor 2, because only volume_seconds is
    // in the divisor. 1048576 is the number of bytes in a MiB, and the substitute divisor of 1
    // again avoids a division by zero.
    state.counters["volume_MiB_s"] = double(state.iterations() * kResources * kResourceSize) / 1048576.0 /
                                     (volume_seconds > 0 ? volume_seconds : 1);
}
// UseRealTime makes the library judge the run by wall-clock time. Time spent waiting for the disc
// does not show up as CPU time, and the counters above are measured with a wall clock too.
BENCHMARK(BM_VolumeReadAgainstRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VolumeHash(benchmark::State& state) {
    // The text is built once outside the loop, so only hashing is timed. It is 55 characters long,
    // each doubled backslash in the source standing for one, and that length is what turns
    // iterations into bytes per second.
    const std::string text = "o:\\cdimage\\game\\stage\\map23\\scenery_texture_archive.arc";
    for (auto _ : state) {
        benchmark::DoNotOptimize(volume::hash(text));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_VolumeHash);

void BM_VolumeOpenFullDirectory(benchmark::State& state) {
    static const auto built = [] {
        Morvek2Disc game;
        // The multiplier is odd, so multiplying by it modulo 2^32 never maps two different indexes
        // to the same value, and the added entries cannot collide. It also scatters them: index 1
        // gives 2654435761, while index 2 wraps round to 1013904226, so the entries do not arrive
        // in sorted order. The loop adds kMaxEntries - 1 of them.
        for (uint32_t i = 0; i + 1 < volume::kMaxEntries; ++i) game.volume.add_raw(i * 2654435761u, i, {});
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto opened = volume::Volume::open(built);
        benchmark::DoNotOptimize(opened);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * volume::kMaxEntries));
}
BENCHMARK(BM_VolumeOpenFullDirectory)->Unit(benchmark::kMillisecond);

void BM_ExecutableVerify2MiB(benchmark::State& state) {
    // The disc is described and turned into an input once, in a lambda whose temporaries die when
    // it returns. The timed loop then starts from the finished input and repeats only the check of
    // the executable.
    static const auto built = [] {
        Morvek2Disc game;
        game.game.extend_to(morvek_test::ExeBuilder::kDefaultLoad + uint32_t(morvek2::kMaxExecutableSize - 2048));
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto verified = morvek2::executable(built);
        // SkipWithError marks the whole run as failed with this text, so a fixture that no longer
        // passes shows up as an error and not as a suspiciously fast result. The other load
        // benchmarks follow the same pattern.
        if (!verified.ok()) state.SkipWithError(verified.error().c_str());
        benchmark::DoNotOptimize(verified);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * morvek2::kMaxExecutableSize));
}
BENCHMARK(BM_ExecutableVerify2MiB)->Unit(benchmark::kMillisecond);

void BM_CabMemberLastOf4096(benchmark::State& state) {
    static const Bytes bundle = [] {
        std::vector<morvek_test::CabMember> members;
        for (uint32_t i = 0; i < morvek2::kMaxCabEntries; ++i)
            members.push_back({"o:\\graphic\\motion\\bin\\mot", "m" + std::to_string(i) + ".mot", Bytes(64, 1)});
        return morvek_test::cab(members);
    }();
    for (auto _ : state) {
        // The literal m4095.mot is the last member only as long as kMaxCabEntries is 4,096, since
        // the members are numbered from 0. The name and the limit have to change together, or the
        // benchmark no longer looks for the last entry, which is its point.
        auto member = morvek2::cab_member(bundle, "o:\\graphic\\motion\\bin\\mot", "m4095.mot");
        benchmark::DoNotOptimize(member);
    }
}
BENCHMARK(BM_CabMemberLastOf4096)->Unit(benchmark::kMicrosecond);

// 64 joints in a tree, 1,000 vertices each, 20,000 faces mostly within one
// joint and every tenth across two.
void BM_MdlCharacter(benchmark::State& state) {
    static const Bytes model = [] {
        morvek_test::Mdl m;
        // Vertex numbers run through all joints in 16 bits, so the product of joints and vertices
        // per joint has a ceiling. 64 joints of 1,000 use 0 to 63,999, just under the limit of
        // 65,535; raising either number much further would make vertex numbers wrap and collide.
        constexpr uint16_t kPerJoint = 1000;
        for (uint16_t j = 0; j < 64; ++j) {
            // Numbering as in a binary heap: joint 5 hangs from joint (5 - 1) / 2 = 2, and joint 0
            // has parent -1 as the root. A parent's number is always lower than its child's, and
            // the tree is six levels below the root at its deepest.
            morvek_test::MdlJoint joint{.parent = int16_t(j == 0 ? -1 : (j - 1) / 2), .offset = {int16_t(j), 10, 0}};
            // A vertex number is joint * 1,000 + position in the joint, so vertex 7 of joint 3 is
            // 3007. The face loop below relies on this rule to aim at a chosen joint.
            for (uint16_t k = 0; k < kPerJoint; ++k)
                joint.vertices.push_back({{int16_t(k % 100), int16_t(k / 100), int16_t(j)}, uint16_t(j * kPerJoint + k)});
            m.joints.push_back(std::move(joint));
        }
        for (uint32_t f = 0; f < 20000; ++f) {
            // Face 130 belongs to joint 130 % 64 = 2, and because 130 is a multiple of ten its
            // last corner goes to joint 3. Multiples of ten are even, so the crossing faces are
            // always triangles and always start from an even joint; joint 63 never needs the wrap
            // back to 0.
            const uint16_t joint = uint16_t(f % 64), other = uint16_t(f % 10 == 0 ? (joint + 1) % 64 : joint);
            // The start moves on by one vertex after each round of 64 faces, so faces of one joint
            // do not all repeat the same corners. The modulus of 997 keeps base + 2 inside the
            // joint's 1,000 vertices: the highest start would be 996 and the highest corner 998.
            const uint16_t base = uint16_t(joint * kPerJoint + (f / 64) % (kPerJoint - 3));
            m.faces.push_back(f % 2 ? morvek_test::MdlFace::quad(base, base + 1, base + 2, uint16_t(other * kPerJoint + 3))
                                    : morvek_test::MdlFace::triangle(base, base + 1, uint16_t(other * kPerJoint + 2)));
        }
        return morvek_test::mdl(m);
    }();
    for (auto _ : state) {
        auto parts = morvek2::model::character(model);
        if (!parts.ok()) state.SkipWithError(parts.error().c_str());
        benchmark::DoNotOptimize(parts);
    }
}
BENCHMARK(BM_MdlCharacter)->Unit(benchmark::kMillisecond);

// The largest scenery a vertex count can name (65,535), one face per vertex.
void BM_MdlScenery(benchmark::State& state) {
    static const Bytes model = [] {
        morvek_test::Mdl m;
        morvek_test::MdlJoint joint{.parent = -1, .offset = {100, -20, 5}};
        // The vertices form a sheet 256 wide that grows in negative y, so vertex 300 lies at (44,
        // -1, 0). The row is made signed before it is negated, because i is unsigned. Positions
        // stay unique across the whole sheet, with no two vertices sharing one.
        for (uint32_t i = 0; i < 65535; ++i)
            joint.vertices.push_back({{int16_t(i % 256), int16_t(-int32_t(i / 256)), 0}, uint16_t(i)});
        m.joints.push_back(std::move(joint));
        // Each triangle takes three vertices in a row and shares two of them with the next. The
        // condition tests i + 2, so the last one uses 65,532, 65,533 and 65,534, and no index
        // leaves the vertex list or the 16 bits it is stored in.
        for (uint32_t i = 0; i + 2 < 65535; i += 1)
            m.faces.push_back(morvek_test::MdlFace::triangle(uint16_t(i), uint16_t(i + 1), uint16_t(i + 2), 0x0040));
        m.faces.resize(std::min<size_t>(m.faces.size(), 65535));
        return morvek_test::mdl(m);
    }();
    for (auto _ : state) {
        auto geometry = morvek2::model::scenery(model);
        if (!geometry.ok()) state.SkipWithError(geometry.error().c_str());
        benchmark::DoNotOptimize(geometry);
    }
}
BENCHMARK(BM_MdlScenery)->Unit(benchmark::kMillisecond);

// 10,000 marked faces over 200 boxes of a 15-bit page whose texels never
// carry bit 15, so every box is scanned whole once.
void BM_ResolveTransparency(benchmark::State& state) {
    auto vram = morvek_test::patterned_vram();
    // The mask takes bit 15 from the whole image, not just from the boxes used. A scan that stops
    // at the first texel with that bit therefore never stops early, which makes this the slowest
    // case for the search.
    for (uint16_t& texel : vram.pixels.all()) texel &= 0x7FFF;
    std::vector<morvek_assets::model::Part> parts(10);
    for (size_t f = 0; f < 10000; ++f) {
        // Each box comes back 50 times in 10,000 faces, always with the same page and corners, so
        // the workload contains many repeats of few distinct boxes. The highest start is 199, and
        // 199 + 16 = 215 still fits the eight bits of a texture coordinate.
        const uint8_t box = uint8_t(f % 200);
        morvek_assets::model::Face face;
        face.mode = 0x34;
        face.translucent = true;
        face.texture = morvek_assets::model::Texture{uint16_t((2 << 7) | (box % 16)), 0};
        // The three corners span a box 16 wide and 16 high. Box 30 runs from u 30 to 46 and v 0 to
        // 16, on the page whose low bits are 30 % 16 = 14.
        for (auto uv : {std::array<uint8_t, 2>{uint8_t(box), 0}, {uint8_t(box + 16), 8}, {uint8_t(box), 16}})
            face.corners.push_back({0, std::nullopt, {128, 128, 128}, uv});
        // Resizing to one geometry creates it on the first face and changes nothing later, so
        // earlier faces stay. As 200 is a multiple of 10, a given box always lands in the same
        // part: each part holds 1,000 faces over 20 boxes, and no box is shared between parts.
        parts[f % 10].geometry.resize(1);
        parts[f % 10].geometry[0].faces.push_back(face);
    }
    for (auto _ : state) {
        // The call changes the parts it is given, so each iteration needs an untouched copy;
        // working on the same parts again would measure faces that are already resolved. The clock
        // is stopped while the copy is made.
        state.PauseTiming();
        auto copy = parts;
        state.ResumeTiming();
        morvek2::model::resolve_transparency(copy, vram);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ResolveTransparency)->Unit(benchmark::kMillisecond);

// 4,096 entries of 16 × 16 8-bit TIMs with blendable palettes.
void BM_UploadTextures(benchmark::State& state) {
    static const Bytes archive = [] {
        std::vector<Bytes> tims;
        for (uint32_t i = 0; i < morvek2::level::kMaxTextures; ++i) {
            // An 8-bit image of 16 texels takes 8 words of 16 bits per row, so entries step by 8
            // in x and 16 in y. The 128 columns and 32 rows give each of 4,096 entries its own
            // place: entry 130 goes to (16, 16), and the last to (1016, 496). The palettes cycle
            // through 32 rows from 480 down.
            const uint16_t x = uint16_t((i % 128) * 8), y = uint16_t((i / 128) % 32 * 16);
            tims.push_back(morvek_test::tim(9, {{.x = 0, .y = uint16_t(480 + i % 32), .width = 256, .height = 1,
                                                 .fill = uint16_t(i)},
                                                {.x = x, .y = y, .width = 8, .height = 16, .fill = uint16_t(i)}}));
        }
        return morvek_test::arc(tims);
    }();
    for (auto _ : state) {
        // A new image per iteration makes each upload start from the same state. Its construction
        // lies inside the timed part, so the figure includes it.
        morvek_assets::texture::Vram vram;
        auto status = morvek2::level::upload_textures(archive, vram);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(vram);
    }
}
BENCHMARK(BM_UploadTextures)->Unit(benchmark::kMillisecond);

// Motions and executable tables.

using morvek_test::MotClip;

// A clip of `joints` tracks with a key every `step` frames.
MotClip stepped_clip(int16_t id, uint16_t frames, size_t joints, uint16_t step) {
    // Builds one track and uses it for the root and for each joint, so a clip holds joints + 1
    // tracks of equal length. The step must be above zero, or the loop does not advance. The frame
    // count must fit in a signed 16-bit number, because the time is compared with it after that
    // conversion and a negative time would never reach the end.
    morvek_test::MotTrack track;
    for (uint32_t t = 0;; t += step) {
        // The last key is pulled back to the final frame when the step does not divide the length:
        // 10 frames with a step of 4 give keys at 0, 4, 8 and 10. With 30 frames and a step of 5
        // there are seven keys, from 0 to 30. The track therefore always ends exactly on its last
        // frame.
        const int16_t time = int16_t(std::min<uint32_t>(t, frames));
        track.push_back({{time, int16_t(-time), int16_t(t / step)}, time});
        if (time >= frames) break;
    }
    return {.id = id, .frames = frames, .root = track, .joints = std::vector<morvek_test::MotTrack>(joints, track)};
}

void BM_MotParse4095Clips(benchmark::State& state) {
    static const Bytes file = [] {
        morvek_test::Mot mot;
        // Each clip has 17 tracks of 7 keys, so the file holds 487,305 keys in 4,095 clips. The
        // ids are the clip numbers and do not repeat.
        for (int16_t i = 0; i < 4095; ++i) mot.clips.push_back(stepped_clip(i, 30, 16, 5));
        return morvek_test::mot(mot);
    }();
    for (auto _ : state) {
        auto clips = morvek2::motions::parse(file);
        if (!clips.ok()) state.SkipWithError(clips.error().c_str());
        benchmark::DoNotOptimize(clips);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * 4095));
    state.SetBytesProcessed(int64_t(state.iterations() * file.size()));
}
BENCHMARK(BM_MotParse4095Clips)->Unit(benchmark::kMillisecond);

// 72 bundles of 60 clips each (16 joints, 60 frames, a key every 4); the
// 100 wanted ids are spread over all of them, the last in hero 2 map 23.
void BM_CollectOver72Bundles(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game;
        for (uint32_t hero = 0; hero < 3; ++hero) {
            for (uint32_t map = 0; map < 24; ++map) {
                morvek_test::Mot mot;
                // Ids run on from bundle to bundle, so no two clips on the disc share one. Hero 0,
                // map 0 holds 0 to 59, and hero 2, map 23 is bundle 71 and holds 4,260 to 4,319. A
                // wanted id therefore has exactly one place where it can be found.
                for (int16_t i = 0; i < 60; ++i) mot.clips.push_back(stepped_clip(int16_t((hero * 24 + map) * 60 + i), 60, 16, 4));
                game.add_motions(hero, map, morvek_test::mot(mot));
            }
        }
        const auto files = game.files();
        return game.input(files);
    }();
    std::set<int16_t> wanted;
    // The step of 43 is shorter than the 60 ids of a bundle, so no bundle is passed over and none
    // can be skipped by the search. The last id, 4,276, is clip 16 of the last bundle, which rules
    // out stopping before all 72 have been looked at.
    for (int i = 0; i < 100; ++i) wanted.insert(int16_t(i * 43 + 19));  // 19 … 4,276 of 4,320
    for (auto _ : state) {
        auto clips = morvek2::motions::collect(input, wanted);
        // The size is checked as well as the result, since a search that misses some ids would
        // otherwise look like a fast one. The order matters: size() may only be asked once ok()
        // has shown that there is a value.
        if (!clips.ok() || clips->size() != 100) state.SkipWithError("collect");
        benchmark::DoNotOptimize(clips);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * 100));
}
BENCHMARK(BM_CollectOver72Bundles)->Unit(benchmark::kMillisecond);

// Built once and handed out by reference to the two benchmarks below. Because both work on this
// very clip, the time of the copy can be subtracted from the time of the conversion.
const morvek2::motions::Clip& largest_clip() {
    static const morvek2::motions::Clip clip = [] {
        morvek_test::Mot mot{.clips = {stepped_clip(1, 4096, 64, 1)}};
        // The clip is read from the encoded file at the offset of its entry 0, so the benchmarks
        // get a clip as the parser produces it, not one put together by hand.
        return morvek2::motions::clip(morvek_test::mot(mot), morvek_test::mot_clip_offset(mot, 0)).value();
    }();
    return clip;
}

// 4,096 frames, 64 joints, a key on every frame: 266,305 keys. The copy the
// call consumes is made inside the loop; BM_ClipCopyLargest times it alone.
void BM_AtGameplayRateLargest(benchmark::State& state) {
    const auto& clip = largest_clip();
    for (auto _ : state) {
        morvek2::motions::Clip copy = clip;
        // at_gameplay_rate is called on an rvalue and may use up the clip, so the shared one must
        // not be passed. Copying here, without stopping the clock, keeps pause overhead out of a
        // benchmark measured in microseconds.
        auto scaled = std::move(copy).at_gameplay_rate(false);
        benchmark::DoNotOptimize(scaled);
    }
    // 65 is the root plus 64 joints. 4,097 is one more than the frame count because both frame 0
    // and frame 4,096 carry a key.
    state.SetItemsProcessed(int64_t(state.iterations() * 65 * 4097));
}
BENCHMARK(BM_AtGameplayRateLargest)->Unit(benchmark::kMicrosecond);

void BM_ClipCopyLargest(benchmark::State& state) {
    const auto& clip = largest_clip();
    for (auto _ : state) {
        morvek2::motions::Clip copy = clip;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ClipCopyLargest)->Unit(benchmark::kMicrosecond);

// One disc carries what both the mathematics and the camera benchmark look for, planted in the
// same executable. It is built by whichever call comes first; later calls only return the
// reference.
const morvek2::DiscInput& table_disc() {
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game(morvek_test::Edition::Japan);
        game.plant_math_words(1).plant_spline_basis(Bytes(264, 3)).plant_camera({});
        const auto files = game.files();
        return game.input(files);
    }();
    return input;
}

void BM_MathTables(benchmark::State& state) {
    for (auto _ : state) {
        auto tables = morvek2::math::math_tables(table_disc());
        if (!tables.ok()) state.SkipWithError(tables.error().c_str());
        benchmark::DoNotOptimize(tables);
    }
}
BENCHMARK(BM_MathTables)->Unit(benchmark::kMillisecond);

void BM_CameraTablesLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto tables = morvek2::camera::Tables::load(table_disc());
        if (!tables.ok()) state.SkipWithError(tables.error().c_str());
        benchmark::DoNotOptimize(tables);
    }
}
BENCHMARK(BM_CameraTablesLoad)->Unit(benchmark::kMillisecond);

void BM_BrennomarImport(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        // Motions and attacks come from one set of files made to belong together, and both are
        // needed by the import. They are encoded and placed on the disc once, so the loop measures
        // finding, reading and decoding them.
        const auto moves = morvek_test::brennomar_files();
        Morvek2Disc game;
        game.add_brennomar(morvek_test::mot(moves.mot), morvek_test::attack_table(moves.attacks));
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto moves = morvek2::import(input);
        if (!moves.ok()) state.SkipWithError(moves.error().c_str());
        benchmark::DoNotOptimize(moves);
    }
}
BENCHMARK(BM_BrennomarImport)->Unit(benchmark::kMillisecond);


// Stage pieces.

namespace level = morvek2::level;

const Bytes& full_msd() {
    static const Bytes bytes = [] {
        std::vector<uint32_t> occupied;
        // Taking each third of the 262,144 cells marks 87,382 as occupied, the last being 262,143.
        // The occupied cells are spread evenly, so the parser meets short gaps throughout instead
        // of one solid block.
        for (uint32_t i = 0; i < 64 * 64 * 64; i += 3) occupied.push_back(i);
        return morvek_test::msd({.origin = {-512, 40, -512}, .counts = {64, 64, 64}, .occupied = occupied});
    }();
    return bytes;
}

void BM_GridParse64Cubed(benchmark::State& state) {
    for (auto _ : state) {
        auto grid = level::grid::Grid::parse(full_msd(), 0);
        if (!grid.ok()) state.SkipWithError(grid.error().c_str());
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_GridParse64Cubed)->Unit(benchmark::kMillisecond);

void BM_GridObjectCell10000(benchmark::State& state) {
    const auto grid = level::grid::Grid::parse(full_msd(), 0).value();
    std::vector<std::array<int32_t, 3>> positions;
    // The counter is 64 bits wide because 9,999 * 15,485,863 is far beyond 32 bits. Multiplying by
    // primes and taking the remainder scatters the points without a random generator, so each run
    // asks for the same ones. Point 1 is (-492081, -104729, -14137). Many points lie well outside
    // the grid.
    for (int64_t i = 0; i < 10000; ++i)
        positions.push_back({int32_t((i * 7919) % 1000000 - 500000), int32_t(-((i * 104729) % 600000)),
                             int32_t((i * 15485863) % 1000000 - 500000)});
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const auto& p : positions) {
            auto cell = grid.object_cell(p);
            // A position without a cell adds 1, so failed lookups also affect the sum. Since the
            // sum is kept after the loop, the compiler cannot drop either kind of lookup.
            sum += cell.ok() ? *cell : 1;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GridObjectCell10000)->Unit(benchmark::kMicrosecond);

// 1,000 bounds, 6,000 statics, 6,000 dynamics and 3,000 triggers.
void BM_ObjectsParse16000(benchmark::State& state) {
    static const Bytes file = [] {
        morvek_test::Osd osd;
        osd.bounds.resize(1000);
        // Statics and dynamics are added in the same loop, 6,000 of each. Their references are
        // taken modulo 1,000 and so stay in the range 0 to 999, within the 1,000 bounds created
        // above and the count of 1,000 passed to the parser below. Narrower fields wrap on
        // purpose: object 700 gets 700 - 512 = 188 in its first byte.
        for (uint16_t i = 0; i < 6000; ++i) {
            osd.statics.push_back({{int16_t(i), int16_t(-i), 3}, uint8_t(i), uint8_t(i >> 3), uint16_t(i & 1),
                                   uint16_t(i % 1000)});
            // Triggered kinds take any byte pair here: 3,000 triggers, 1,000 models.
            osd.dynamics.push_back({.position = {1, 2, int16_t(i)}, .yaw = uint8_t(i), .kind = uint16_t(i % 20),
                                    .reference = uint16_t(i % 1000)});
        }
        osd.triggers.resize(3000);
        return morvek_test::osd(osd);
    }();
    for (auto _ : state) {
        // The last argument must agree with the references generated above, which go up to 999. A
        // smaller count would leave some of the objects pointing past it.
        auto objects = level::objects::Objects::parse(file, level::objects::Variant::Base, 1000);
        if (!objects.ok()) state.SkipWithError(objects.error().c_str());
        benchmark::DoNotOptimize(objects);
    }
}
BENCHMARK(BM_ObjectsParse16000)->Unit(benchmark::kMillisecond);

// 4,000 scenery parts of 40 quads each.
void BM_ShadingApply4000Cells(benchmark::State& state) {
    morvek_assets::model::Part part;
    part.geometry.resize(1);
    morvek_assets::model::Face face;
    // The four corners get red values of 0, 60, 120 and 180, so the faces carry several brightness
    // levels and not one constant colour. The part is then repeated 4,000 times, which makes
    // 640,000 corners for one pass.
    for (uint8_t c = 0; c < 4; ++c) face.corners.push_back({c, std::nullopt, {uint8_t(c * 60), 0, 0}, {}});
    part.geometry[0].faces.assign(40, face);
    std::vector<morvek_assets::model::Part> parts(4000, part);
    level::shading::Shading shading;
    // The three channels of the table differ from one another: entry 200 is (200, 100, 55). Mixing
    // up channels or indexes would therefore change the output.
    for (size_t i = 0; i < 256; ++i) shading.entries[i] = {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)};
    for (auto _ : state) {
        shading.apply(parts);
        benchmark::DoNotOptimize(parts.data());
    }
}
BENCHMARK(BM_ShadingApply4000Cells)->Unit(benchmark::kMillisecond);

// Both layers and a backdrop of 2,000 quads each, 64 sky textures.
void BM_BackgroundLoad(benchmark::State& state) {
    // Keeps the input and the volume opened from it together for the whole run. The volume is
    // optional because it can only be opened once the input exists; it is filled in below, after
    // the input has been stored in its member.
    struct Disc {
        morvek2::DiscInput input;
        std::optional<volume::Volume> volume;
    };
    static const Disc disc = [] {
        morvek_test::Mdl model;
        model.joints = {{.parent = -1}};
        // There are two more vertices than quads because quad f uses f, f + 1 and f + 2. Quad
        // 1,999 reaches vertex 2,001, the last one.
        for (uint16_t v = 0; v < 2002; ++v)
            model.joints[0].vertices.push_back({{int16_t(v), int16_t(v % 7), int16_t(v / 3)}, v});
        for (uint16_t f = 0; f < 2000; ++f)
            model.faces.push_back(morvek_test::MdlFace::quad(f, uint16_t(f + 1), uint16_t(f + 2), uint16_t(f / 2),
                                                             uint16_t((2 << 7) | 0x20 | (f % 16))));
        const Bytes mdl = morvek_test::mdl(model);
        std::vector<Bytes> tims;
        for (uint16_t i = 0; i < 64; ++i)
            tims.push_back(morvek_test::tim(2, {{.x = uint16_t(i * 16), .y = 0, .width = 16, .height = 64,
                                                 .fill = uint16_t(0x8000 | i)}}));
        Morvek2Disc game;
        const std::string dir = level::directory(16);
        game.volume.add(dir, "mapBG.arc", morvek_test::arc(tims));
        // The same encoded model serves under three names, so both layers and the backdrop cost
        // the same to decode and the total is three times one model plus the textures.
        for (const char* name : {"mapBG1.mdl", "mapBG2.mdl", "mapBGW.mdl"}) game.volume.add(dir, name, mdl);
        const auto files = game.files();
        Disc out{game.input(files), std::nullopt};
        out.volume.emplace(volume::Volume::open(out.input).value());
        return out;
    }();
    for (auto _ : state) {
        morvek_assets::texture::Vram vram;
        // The stage number 16 must match the directory the files were added to above. The loader
        // also gets an image to put textures in, so each iteration supplies a fresh one and does
        // not build on the last result.
        auto background = level::background::Background::load(*disc.volume, 16, std::nullopt, 14, vram);
        if (!background.ok()) state.SkipWithError(background.error().c_str());
        benchmark::DoNotOptimize(background);
    }
}
BENCHMARK(BM_BackgroundLoad)->Unit(benchmark::kMillisecond);

// A 64 x 64 stage grid of 20 surfaces a cell, as the largest disc stages.
morvek_test::Mcd large_mcd() {
    morvek_test::Mcd file{.columns = 64, .rows = 64, .cell_size = 64};
    // Rows are the outer loop, so cell (c, r) is stored at r * 64 + c. BM_CollisionEdited1000
    // addresses cells by this running number. With 20 surfaces in each of 4,096 cells the grid
    // holds 81,920.
    for (int16_t r = 0; r < 64; ++r) {
        for (int16_t c = 0; c < 64; ++c) {
            morvek_test::McdCell cell{.low = -200, .high = 200, .bands = {5, 10, 15}};
            for (int16_t k = 0; k < 20; ++k) {
                // Each surface is 40 units wide and starts k units into its cell. The furthest, k
                // = 19, covers 19 to 59 of the cell's 64 units, so no surface crosses into a
                // neighbour. Heights rise by 20 from -200 to 180, which stays between the cell's
                // low and high limits.
                const int16_t x0 = int16_t(c * 64 + k), z0 = int16_t(r * 64 + k);
                cell.surfaces.push_back(morvek_test::flat_node(x0, z0, int16_t(x0 + 40), int16_t(z0 + 40),
                                                               int16_t(k * 20 - 200), uint16_t(k << 8), 0xFFFF,
                                                               int16_t(k % 3 - 1)));
            }
            file.cells.push_back(std::move(cell));
        }
    }
    return file;
}

// The encoded grid is kept and shared by the collision benchmarks below, so building 81,920
// surfaces and encoding them is paid for once. Callers that need a parsed grid make their own from
// these bytes before their loop.
const morvek_assets::Bytes& large_mcd_bytes() {
    static const morvek_assets::Bytes bytes = morvek_test::mcd(large_mcd());
    return bytes;
}

namespace collision = morvek2::collision;

void BM_CollisionParse64x64(benchmark::State& state) {
    for (auto _ : state) {
        auto grid = collision::Collision::parse(large_mcd_bytes());
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_CollisionParse64x64)->Unit(benchmark::kMillisecond);

void BM_CollisionIntoTerrain64x64(benchmark::State& state) {
    const collision::Collision grid = collision::Collision::parse(large_mcd_bytes()).value();
    for (auto _ : state) {
        // into_terrain works on an rvalue and may empty the grid, so each iteration gives it a
        // copy. The clock is stopped for that copy, unlike in the clip benchmark above, so the
        // figure is the conversion alone.
        state.PauseTiming();
        collision::Collision copy = grid;
        state.ResumeTiming();
        auto map = std::move(copy).into_terrain();
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_CollisionIntoTerrain64x64)->Unit(benchmark::kMillisecond);

void BM_CollisionFromLayeredMap(benchmark::State& state) {
    const morvek_assets::terrain::AreaMap map = morvek_test::layered_map();
    for (auto _ : state) {
        auto grid = collision::Collision::from_dravel(map);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_CollisionFromLayeredMap)->Unit(benchmark::kMillisecond);

void BM_CollisionEdited1000(benchmark::State& state) {
    const collision::Collision grid = collision::Collision::parse(large_mcd_bytes()).value();
    std::vector<collision::SurfaceEdit> edits;
    for (size_t i = 0; i < 1000; ++i) {
        // Each edit goes to a cell of its own, the last being 999 * 4 = 3,996 of 4,096, and the
        // surface number cycles through the 20. Edit 37 touches surface 17 of cell 148. The edits
        // are thus spread over almost the whole grid, and no two compete for a surface.
        const size_t cell = i * 4, surface = i % 20;
        // The node is copied out of the grid and changed in the copy, so the edit replaces a
        // surface by a nearly identical one. The grid itself is const and edited() returns a new
        // value, so each iteration starts from the same state.
        morvek_assets::terrain::Node node = (*grid.cells)[cell].surfaces[surface];
        node.y = int16_t(200 - node.y);
        edits.push_back({cell, surface, node});
    }
    for (auto _ : state) {
        auto edited = grid.edited(edits);
        benchmark::DoNotOptimize(edited);
    }
}
BENCHMARK(BM_CollisionEdited1000)->Unit(benchmark::kMillisecond);

// Every rewind frame of a second-game session captures the stage's grid.
void BM_CollisionFrameCaptureUnchanged(benchmark::State& state) {
    const collision::Collision grid = collision::Collision::parse(large_mcd_bytes()).value();
    morvek_test::FrameCapture frames;
    // The first capture happens before timing and gives the loop a previous frame to compare with.
    // Without it, the first iteration would have to store the grid in full, which is not the case
    // being measured.
    if (!grid.capture(frames).ok()) state.SkipWithError("capture");
    for (auto _ : state) {
        frames.next_frame();
        auto status = grid.capture(frames);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_CollisionFrameCaptureUnchanged)->Unit(benchmark::kMicrosecond);

// A whole stage map: 400 occupied cells of 40 faces, 200 object models,
// 500 textures and the 64 x 64 collision grid, on a written disc image.
struct LevelDisc {
    // Both the folder and the name list must come before the input. Initialising input runs
    // build(dir, names), which writes into the folder and appends to the list; a list declared
    // later would not yet exist at that point.
    morvek_test::TempDir dir;
    std::vector<std::string> names;  // every file of the folder
    morvek2::DiscInput input;

    LevelDisc() : input(build(dir, names)) {}
    static morvek2::DiscInput build(const morvek_test::TempDir& dir, std::vector<std::string>& names) {
        // The tag shifts a model in x, so the 400 scenery cells and 200 objects are not 600 copies
        // of one file. With tag 5, vertex 3 lies at (8, -30, 9). The 42 vertices are what 40 quads
        // need, because quad f reaches f + 2.
        const auto model = [](int16_t tag) {
            morvek_test::Mdl m;
            m.joints = {{.parent = -1}};
            for (uint16_t v = 0; v < 42; ++v)
                m.joints[0].vertices.push_back({{int16_t(tag + v), int16_t(-v * 10), int16_t(v * 3)}, v});
            for (uint16_t f = 0; f < 40; ++f)
                m.faces.push_back(morvek_test::MdlFace::quad(f, uint16_t(f + 1), uint16_t(f + 2), uint16_t(f / 2),
                                                             uint16_t((2 << 7) | (f % 16))));
            return morvek_test::mdl(m);
        };
        morvek_test::StageFiles stage{.grid = {.counts = {20, 1, 20}}};
        // The grid is 20 by 1 by 20, so these 400 cells fill it completely. The number marked as
        // occupied is also the key of the scenery model, and the two have to agree for a cell to
        // find its model.
        for (uint32_t i = 0; i < 400; ++i) {
            stage.grid.occupied.push_back(i);
            stage.scenery[i] = model(int16_t(i));
        }
        // Textures of 16 by 16 words are laid out 64 to a row. 500 of them need eight rows, and
        // the last, 499, sits at (816, 112), so none overlaps another.
        for (uint16_t i = 0; i < 500; ++i)
            stage.textures.push_back(morvek_test::tim(
                2, {{.x = uint16_t(i % 64 * 16), .y = uint16_t(i / 64 * 16), .width = 16, .height = 16, .fill = i}}));
        morvek_test::StageVariant objects;
        for (int16_t i = 0; i < 200; ++i) objects.models.push_back(model(i));
        // Placement i refers to object model i, so all 200 models are used and no reference points
        // beyond the list. Kinds alternate between 20 for even and 14 for odd numbers.
        for (uint16_t i = 0; i < 200; ++i)
            objects.placements.dynamics.push_back({.kind = uint16_t(i % 2 ? 14 : 20), .reference = uint16_t(i)});
        stage.variants = {{level::Variant::Base, objects}};
        stage.collision = {{"map.mcd", morvek_test::mcd(large_mcd())}};
        Morvek2Disc game;
        game.add_stage(12, stage);
        // This list has to name the files that add_stage writes for the stage. BM_LevelVolumeReads
        // takes the value of each read without checking it first, so a name here that the disc
        // lacks would not end in a normal benchmark error. The scenery files carry four digits,
        // from map0000.mdl to map0399.mdl.
        names = {"map.msd", "mapTEX.arc", "mapOBJ.arc", "map.osd", "map.mcd"};
        for (uint32_t i = 0; i < 400; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "map%04u.mdl", i);
            names.push_back(name);
        }
        auto files = game.files();
        const auto written = game.write(dir.path(), files, morvek_test::SectorFormat::Iso);
        return game.open(written, files).value();
    }
};

const LevelDisc& level_disc() {
    static const LevelDisc built;
    return built;
}

void BM_LevelLoadVariant(benchmark::State& state) {
    const LevelDisc& disc = level_disc();
    for (auto _ : state) {
        // Stage 12 is the number the disc was built with, and Base is the one variant it has. The
        // volume is opened and its files are read again on each call, so disc access is part of
        // this figure; BM_LevelVolumeReads measures that part on its own.
        auto loaded = level::Level::load_variant(disc.input, 12, level::Variant::Base, std::nullopt);
        if (!loaded.ok()) state.SkipWithError(loaded.error().c_str());
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LevelLoadVariant)->Unit(benchmark::kMillisecond)->UseRealTime();

// The volume's part of that load: opening it and reading every file once.
void BM_LevelVolumeReads(benchmark::State& state) {
    const LevelDisc& disc = level_disc();
    for (auto _ : state) {
        auto opened = volume::Volume::open(disc.input);
        if (!opened.ok()) state.SkipWithError(opened.error().c_str());
        size_t bytes = 0;
        // Adding up the sizes uses the result of each read. Nothing is decoded here, so
        // subtracting this benchmark from BM_LevelLoadVariant gives a rough idea of what parsing
        // costs.
        for (const std::string& name : disc.names) bytes += opened->read(level::directory(12), name).value().size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_LevelVolumeReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Median of three alternating runs on one core, load 15-19 on 15 cores: 3.97 ms
// while the scenery, models, image and collision were compared by content
// every frame; 0.036 ms since the level holds them once and an unchanged
// part is recognised by its allocation.
void BM_LevelFrameCaptureUnchanged(benchmark::State& state) {
    // The level is loaded once and not changed afterwards, so the frames captured in the loop all
    // describe the same state. The capture before the loop stores the first frame, and the timed
    // ones are compared with their predecessor.
    const auto loaded = level::Level::load_variant(level_disc().input, 12, level::Variant::Base, std::nullopt).value();
    morvek_test::FrameCapture frames;
    (void)loaded.capture(frames);
    for (auto _ : state) {
        frames.next_frame();
        auto status = loaded.capture(frames);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
    }
}
BENCHMARK(BM_LevelFrameCaptureUnchanged)->Unit(benchmark::kMillisecond);

// Every kind a registry can hold (kinds are unique and below 256), each
// with 100 motion registrations.
const morvek2::registry::Registry& full_registry() {
    // The parsed table is shared by the two lookup benchmarks, so they measure lookups in a full
    // table and not its construction. It is const; a caller that wants to add rows must work on a
    // copy.
    static const morvek2::registry::Registry registry =
        morvek2::registry::Registry::parse(
            morvek_test::game_module(morvek_test::crowded_module(morvek2::edition::Edition::Europe, 256, 100)),
            morvek2::edition::Edition::Europe)
            .value();
    return registry;
}

void BM_RegistryParse256x100(benchmark::State& state) {
    const morvek_assets::Bytes module =
        morvek_test::game_module(morvek_test::crowded_module(morvek2::edition::Edition::Europe, 256, 100));
    for (auto _ : state) {
        auto registry = morvek2::registry::Registry::parse(module, morvek2::edition::Edition::Europe);
        benchmark::DoNotOptimize(registry);
    }
}
BENCHMARK(BM_RegistryParse256x100)->Unit(benchmark::kMicrosecond);

// Kinds and motions spread over the table, a third of them unlisted.
void BM_RegistryClip(benchmark::State& state) {
    const auto& registry = full_registry();
    int16_t kind = 0, motion = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry.clip(kind, motion));
        // 37 has no common factor with 256, so the walk visits all 256 kinds before it repeats, in
        // an order that jumps through the table. The motion steps by 11 modulo 150, and the same
        // pair of kind and motion returns only after 19,200 calls. This keeps the branch predictor
        // and cache from learning one short pattern.
        kind = int16_t((kind + 37) % 256);
        motion = int16_t((motion + 11) % 150);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryClip);

void BM_RegistryWeaponFrame(benchmark::State& state) {
    // A copy, because the next line appends 63 timing rows. Adding them to the shared registry
    // would alter it for other benchmarks and again each time the library reruns this function.
    morvek2::registry::Registry registry = full_registry();
    for (int16_t m = 0; m < 63; ++m) registry.weapon_timing.push_back({int16_t(m * 3), int16_t(m)});
    int16_t motion = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry.weapon_frame(motion, 30));
        motion = int16_t((motion + 7) % 256);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryWeaponFrame);

// A stage picker waits for every sequence's layout.
void BM_LayoutAvailable300(benchmark::State& state) {
    Morvek2Disc game;
    for (size_t s = 0; s < morvek2::layout::kSequences; ++s) {
        morvek_test::LayoutFile file{.start = {int32_t(s), 0, 0}};
        // Twenty even slots from 0 to 38 are filled, leaving gaps between them. Their routes stay
        // within 1 to 19: slot 20 uses route 2, and slot 38 comes back to route 1. The loop below
        // defines exactly these 19 routes, so no slot names a missing one.
        for (size_t slot = 0; slot < 40; slot += 2)
            file.slots.push_back({.slot = slot, .kind = int16_t(slot), .route = uint16_t(1 + slot % 19)});
        for (uint16_t r = 1; r < 20; ++r) file.routes.push_back({.route = r, .waypoints = {{1, 2, 3, 4}, {5, 6, 7, 8}}});
        game.add_layout(s, morvek_test::layout_file(file), 0x0030, uint16_t(s % 24));
    }
    const auto files = game.files();
    const morvek2::DiscInput input = game.input(files);
    for (auto _ : state) {
        auto layouts = morvek2::layout::Layout::available(input);
        // The literal 300 stands for the layouts added above, one per sequence, and has to follow
        // kSequences if that changes. Asking for the full number shows that the search skipped
        // none.
        if (!layouts.ok() || layouts->size() != 300) state.SkipWithError("layouts");
        benchmark::DoNotOptimize(layouts);
    }
}
BENCHMARK(BM_LayoutAvailable300)->Unit(benchmark::kMillisecond);

// The rule tables of one mission area, each load verifying GAME.EXE again:
// three command tables of 4 entries, the combat blocks and 47 loot rows.
const morvek2::DiscInput& rules_disc() {
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game(morvek_test::Edition::Japan);
        // Four commands make one table, and the same encoded bytes are planted three times. The
        // loaders below therefore all find what they need on this single disc, each in its own
        // place, and their times can be compared.
        std::vector<morvek_test::CommandRecord> commands;
        for (int16_t c = 0; c < 4; ++c) commands.push_back({.code = c, .masks = {1, 2, 3, 4, 5, 6, 7}});
        const Bytes table = morvek_test::command_table(commands);
        game.plant_commands({table, table, table});
        morvek2::combat::Rules rules;
        rules.item_odds = {4, 3, 2};
        game.plant_combat(morvek_test::combat_blocks(rules)).plant_loot_columns({0, 1, 2, 3, 4, 5});
        std::vector<morvek_test::LootRecord> rows;
        // The 47 rows differ only in their code; each carries six values, as many as the column
        // indexes 0 to 5 planted above. The values include 0, 0x80 and 0xFF, so both ends of the
        // byte range and its middle are decoded.
        for (uint16_t code = 0; code < 47; ++code) rows.push_back({code, {1, 2, 3, 0x80, 0xFF, 0}});
        game.module = morvek_test::game_module({.raw = {morvek_test::loot_records(rows)}});
        const auto files = game.files();
        return game.input(files);
    }();
    return input;
}

// Takes the loader as a parameter, so the verification alone and the three table loads run through
// the same loop on the same disc. That makes them comparable: a table's time minus
// BM_RuleTablesVerifyOnly leaves roughly the cost of that table itself. A loader must accept a
// DiscInput and return a result that offers ok() and error().
template <class Load>
void run_load(benchmark::State& state, Load load) {
    for (auto _ : state) {
        auto loaded = load(rules_disc());
        if (!loaded.ok()) state.SkipWithError(loaded.error().c_str());
        benchmark::DoNotOptimize(loaded);
    }
}

// The verification every table load starts with, for its share of each.
void BM_RuleTablesVerifyOnly(benchmark::State& state) { run_load(state, morvek2::executable); }
BENCHMARK(BM_RuleTablesVerifyOnly)->Unit(benchmark::kMillisecond);
void BM_LootLoad(benchmark::State& state) { run_load(state, morvek2::loot::Loot::load); }
BENCHMARK(BM_LootLoad)->Unit(benchmark::kMillisecond);
void BM_CombatRulesLoad(benchmark::State& state) { run_load(state, morvek2::combat::Rules::load); }
BENCHMARK(BM_CombatRulesLoad)->Unit(benchmark::kMillisecond);
void BM_CommandsLoad(benchmark::State& state) { run_load(state, morvek2::commands::Commands::load); }
BENCHMARK(BM_CommandsLoad)->Unit(benchmark::kMillisecond);

// The item folder at its largest: 256 textures and the 22 models.
const morvek2::DiscInput& items_disc() {
    // The item disc is built once and shared by the load and the capture benchmark. The number of
    // textures comes from the loader's own limit, so the benchmark stays at the largest accepted
    // folder if the limit moves.
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game;
        game.add_item_files({.textures = morvek_test::item_textures(morvek2::items::kMaxTextures)});
        const auto files = game.files();
        return game.input(files);
    }();
    return input;
}

void BM_ItemsLoad256(benchmark::State& state) {
    for (auto _ : state) {
        auto items = morvek2::items::Items::load(items_disc());
        if (!items.ok()) state.SkipWithError(items.error().c_str());
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_ItemsLoad256)->Unit(benchmark::kMillisecond);

// Every rewind frame: the unchanged table against the previous frame's.
void BM_ItemsCaptureUnchanged(benchmark::State& state) {
    const auto items = morvek2::items::Items::load(items_disc());
    // Returning here matters, because the lines below use the loaded table through its pointer
    // operator and there is none after a failure. The function returns void, so the call can stand
    // in the return statement.
    if (!items.ok()) return state.SkipWithError(items.error().c_str());
    morvek_test::FrameCapture frames;
    if (!items->capture(frames).ok()) return state.SkipWithError("capture");
    for (auto _ : state) {
        frames.next_frame();
        auto captured = items->capture(frames);
        if (!captured.ok()) state.SkipWithError(captured.error().c_str());
        benchmark::DoNotOptimize(captured);
    }
}
BENCHMARK(BM_ItemsCaptureUnchanged)->Unit(benchmark::kMicrosecond);

// Characters and weapons, read when a mission area opens or the appearance
// library fills; each rig owns a private 1 MiB image.

// Fifteen joints in a chain, `per_joint` vertices each and as many
// triangles, every tenth semi-transparent.
Bytes body_model(uint16_t per_joint) {
    // Vertex numbers again run through all joints in 16 bits, so 15 * per_joint must not exceed
    // 65,536, which allows at most 4,369 per joint. The callers use 40 and 200. Joint 0 gets the
    // parent -1 from the same formula that links the rest of the chain.
    morvek_test::Mdl m;
    for (uint16_t j = 0; j < 15; ++j) {
        morvek_test::MdlJoint joint{.parent = int16_t(j - 1), .offset = {0, 20, int16_t(j)}};
        for (uint16_t k = 0; k < per_joint; ++k)
            joint.vertices.push_back({{int16_t(k % 50), int16_t(k / 50), int16_t(j)}, uint16_t(j * per_joint + k)});
        m.joints.push_back(std::move(joint));
    }
    // A triangle takes three vertices in a row from one joint, so a joint yields two triangles
    // fewer than it has vertices: 200 vertices give 198, and 2,970 for the body. Stopping at k + 2
    // keeps faces from reaching into the next joint.
    for (uint16_t j = 0; j < 15; ++j)
        for (uint16_t k = 0; k + 2 < per_joint; ++k) {
            const uint16_t base = uint16_t(j * per_joint + k);
            m.faces.push_back(morvek_test::MdlFace::triangle(base, base + 1, base + 2, k % 10 == 0 ? 0x21 : 0x01));
        }
    return morvek_test::mdl(m);
}

// `count` 4-bit TIMs of 16 × 16 texels, each with its own 16-entry palette.
Bytes body_archive(size_t count) {
    std::vector<Bytes> tims;
    for (size_t i = 0; i < count; ++i) {
        // Sixteen 4-bit texels fit in four 16-bit words, so images step by 4 in x while their
        // 16-entry palettes step by 16. Texture 70 has its image at (88, 16) and its palette at
        // (96, 481). With the 256 textures used here, images end at row 64, far above the palettes
        // from row 480 on.
        const uint16_t x = uint16_t(64 + (i % 64) * 4), y = uint16_t((i / 64) * 16);
        tims.push_back(morvek_test::tim(8, {{.x = uint16_t((i % 64) * 16), .y = uint16_t(480 + i / 64), .width = 16,
                                             .height = 1, .fill = uint16_t(i)},
                                            {.x = x, .y = y, .width = 4, .height = 16, .fill = uint16_t(i * 3)}}));
    }
    return morvek_test::arc(tims);
}

void BM_CharacterRig256Textures(benchmark::State& state) {
    Morvek2Disc game;
    game.add_actor("venda", body_model(200), body_archive(256));
    const auto files = game.files();
    const morvek2::DiscInput input = game.input(files);
    for (auto _ : state) {
        auto rig = morvek2::characters::rig(input, "venda");
        if (!rig.ok()) state.SkipWithError(rig.error().c_str());
        benchmark::DoNotOptimize(rig);
    }
}
BENCHMARK(BM_CharacterRig256Textures)->Unit(benchmark::kMillisecond);

// 40 actors of their own names, each with one clip of its own and a model
// of 15 joints with 8 textures. Reports the peak memory of one load.
void BM_CharactersLoad40(benchmark::State& state) {
    constexpr int16_t kActors = 40;
    Morvek2Disc game;
    morvek_test::GameModule module;
    morvek_test::Mot motions;
    const Bytes model = body_model(40);
    const Bytes archive = body_archive(8);
    for (int16_t a = 0; a < kActors; ++a) {
        const std::string name = "actor" + std::to_string(a);
        // Actor a gets kind 32 + a and refers to clip 100 + a, which is added to the motion file
        // two lines further down. These two must match, since an actor's clip is looked up by that
        // id. With a separate name for each actor, no model or archive can be shared between them.
        module.actors.push_back({.kind = int16_t(32 + a), .name = name, .motions = {{0, int16_t(100 + a)}}});
        std::vector<morvek_test::MotTrack> joints(15, morvek_test::ramp(60));
        motions.clips.push_back({.id = int16_t(100 + a), .frames = 60, .root = morvek_test::ramp(60), .joints = joints});
        game.add_actor(name, model, archive);
    }
    module.casts.resize(24);
    game.module = morvek_test::game_module(module);
    // All 40 clips go into a single bundle, that of hero 0 and map 0, so the load finds them in
    // one place. Searching many bundles is the business of BM_CollectOver72Bundles.
    game.add_motions(0, 0, morvek_test::mot(motions));
    const auto files = game.files();
    const morvek2::DiscInput input = game.input(files);
    // The heap's peak during one load, counted; and the resident growth of
    // one load in a child, which misses the pages the allocator hands out
    // again after earlier loads in this process.
    morvek_bench::live_bytes = 0;
    // Both counters are cleared before counting is switched on, so building the disc above does
    // not show up in the peak. Counting stops right after the load, before the results are stored,
    // because storing a counter allocates too.
    morvek_bench::peak_bytes = 0;
    morvek_bench::counting = true;
    // Only the outcome is kept. The loaded characters are a temporary that is freed at the end of
    // this line, while counting is still on; that lowers the live bytes but not the peak already
    // recorded.
    const bool counted = morvek2::characters::load(input, std::nullopt).ok();
    morvek_bench::counting = false;
    if (!counted) state.SkipWithError("characters");
    // Divides by a million, so these memory counters are decimal megabytes, unlike the MiB of the
    // volume benchmark.
    state.counters["heap_peak_mb"] = double(morvek_bench::peak_bytes.load()) / 1e6;
    const auto peak = morvek_test::peak_in_child(
        [&] {
            auto characters = morvek2::characters::load(input, std::nullopt);
            return std::string(characters.ok() ? "" : characters.error());
        },
        uint64_t(1) << 30);
    state.counters["rss_growth_mb"] = double(peak.growth) / 1e6;
    for (auto _ : state) {
        auto characters = morvek2::characters::load(input, std::nullopt);
        if (!characters.ok() || characters->size() != size_t(kActors)) state.SkipWithError("characters");
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_CharactersLoad40)->Unit(benchmark::kMillisecond);

void BM_WeaponsLoad510(benchmark::State& state) {
    Morvek2Disc game;
    morvek_test::WeaponFiles weapons;
    for (size_t i = 0; i < 510; ++i)
        weapons.registry.push_back({.id = int16_t(i / 3), .model = "weapon_" + std::to_string(i), .joint = uint16_t(i % 64),
                                    .kind = uint16_t(i % 5), .radius = int16_t(i)});
    // The counter is wider than the power it fills. It has to reach 256 to end the loop, which an
    // eight-bit counter could never do, while the stored powers run from 0 to 255.
    for (int16_t i = 0; i < 256; ++i) weapons.attacks->push_back({.motion = i, .power = uint8_t(i)});
    game.add_weapon_files(weapons);
    const auto files = game.files();
    const morvek2::DiscInput input = game.input(files);
    for (auto _ : state) {
        auto loaded = morvek2::weapons::Weapons::load(input);
        if (!loaded.ok() || loaded->parts.size() != 510) state.SkipWithError("weapons");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_WeaponsLoad510)->Unit(benchmark::kMillisecond);


// Sound data, read once per mission area or map.

namespace audio = morvek2::audio;
namespace music = morvek2::music;

// 60 cast kinds, five to each list of heroes 0 to 2 on maps 0 to 3: 12 banks
// of ten programs over 4,096-frame samples.
void BM_Voices60KindsOver12Banks(benchmark::State& state) {
    // The registry is put together in memory and not parsed from the disc, so the timing covers
    // only the sound side. It is returned together with the input because voices() needs both, and
    // the two must describe the same cast.
    static const auto setup = [] {
        morvek2::registry::Registry registry;
        registry.casts.resize(24);
        morvek_test::SoundFiles sound;
        int16_t kind = 3;
        for (uint32_t map = 0; map < 4; ++map) {
            for (uint32_t hero = 0; hero < 3; ++hero) {
                for (int k = 0; k < 5; ++k) {
                    // The same number is entered as an actor and in the cast list, and only the
                    // second line advances it. Kinds therefore run from 3 to 62 with no gaps or
                    // repeats, 60 in all, which is the count checked in the loop.
                    registry.actors.emplace_back().kind = kind;
                    registry.casts[map].groups[hero].push_back(kind++);
                }
                // Each bank is filed under a hero's initial and a map, and map * 3 + hero numbers
                // them from 0 to 11. No two banks are built with the same number, so none can
                // stand in for another.
                sound.stage_banks[{morvek2::motions::kHeroInitials[hero], map}] =
                    morvek_test::program_bank(uint8_t(map * 3 + hero), 10, 4096);
            }
        }
        Morvek2Disc game;
        game.add_sound_banks(sound);
        const auto files = game.files();
        return std::pair{game.input(files), registry};
    }();
    for (auto _ : state) {
        auto voices = audio::voices(setup.first, setup.second);
        if (!voices.ok() || voices->size() != 60) state.SkipWithError("voices");
        benchmark::DoNotOptimize(voices);
    }
}
BENCHMARK(BM_Voices60KindsOver12Banks)->Unit(benchmark::kMillisecond);

// Eight programs over 64 KiB samples: a 512 KiB bank.
void BM_StageAudioLoad512KiB(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game;
        // The size is converted from bytes to frames: 16 bytes of sample data hold 28 frames, so
        // 64 KiB come to 114,688 frames. The bank is filed under V and 12. V is the first of the
        // letters given below, and the loop asks for hero 0 on map 12, so these values have to
        // change together.
        game.add_sound_banks({.stage_banks = {{{'V', 12}, morvek_test::program_bank(1, 8, 64 * 1024 / 16 * 28)}},
                              .letters = "VQB",
                              .intervals = std::vector<int16_t>(24, 90)});
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto loaded = audio::Audio::load(input, 0, 12);
        if (!loaded.ok()) state.SkipWithError(loaded.error().c_str());
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_StageAudioLoad512KiB)->Unit(benchmark::kMillisecond);

void BM_MusicTracks(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        std::vector<morvek_test::CueRecord> records;
        // The 63 cues use only 14 different numbers, so each number occurs four or five times, on
        // changing channels. Each cue ends where the next one begins: cue 5 runs from 5 to 6.
        for (uint16_t n = 0; n < 63; ++n)
            records.push_back({.number = uint16_t(n % 14), .channel = uint8_t(n % 32), .start = n, .end = n + 1u});
        Morvek2Disc game;
        // The path inside the executable and the name of the stream file below refer to the same
        // file in two spellings. The first has backslashes and the version suffix ;1 of ISO 9660,
        // the second has plain slashes and no suffix. If they stop matching, the cues point to a
        // file the disc does not have.
        game.add_sound_banks({.music_path = "\\MORVEK2\\XA\\M.XA;1",
                              .music_cues = morvek_test::cue_table(records),
                              .stream = {{"MORVEK2/XA/M.XA", 64 * 150 * 2048}}});
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto tracks = music::tracks(input);
        if (!tracks.ok()) state.SkipWithError(tracks.error().c_str());
        benchmark::DoNotOptimize(tracks);
    }
}
BENCHMARK(BM_MusicTracks)->Unit(benchmark::kMillisecond);

void BM_MusicAmbience(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game;
        game.add_sound_banks({.ambience_banks = {{21, morvek_test::program_bank(21, 6, 16384)}},
                              .intervals = std::vector<int16_t>(24, -90)});
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        // Map 21 is the map the ambience bank was filed under in the setup. Another number would
        // ask for a bank this disc was never given.
        auto ambience = music::ambience(input, 21);
        if (!ambience.ok()) state.SkipWithError(ambience.error().c_str());
        benchmark::DoNotOptimize(ambience);
    }
}
BENCHMARK(BM_MusicAmbience)->Unit(benchmark::kMillisecond);

// Effects, campaign and training data, read once per mission area or
// campaign start.

namespace effects = morvek2::effects;
namespace campaign = morvek2::campaign;

void BM_EffectSpritesLoad256PerArchive(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game;
        // Fills three archives with 256 pictures each, 768 altogether. They are encoded once in
        // the setup, so the loop measures locating and decoding them.
        game.add_effect_archives(256, 256, 256);
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto sprites = effects::Sprites::load(input);
        if (!sprites.ok()) state.SkipWithError(sprites.error().c_str());
        benchmark::DoNotOptimize(sprites);
    }
}
BENCHMARK(BM_EffectSpritesLoad256PerArchive)->Unit(benchmark::kMillisecond);

// 259 linked records: each hero's eleven missions run through gameplay
// areas with failure links, story scenes and a results screen.
morvek_test::CampaignTables long_campaign() {
    morvek_test::CampaignTables tables;
    for (uint16_t i = 0; i < campaign::kSequences; ++i) {
        const bool last = i + 1 == campaign::kSequences;
        // The codes follow a cycle of eight records: even ones get 0x10, each eighth gets 0x40,
        // and the remaining odd ones get 0x31 plus i % 6. For odd i that remainder is 1, 3 or 5,
        // so the codes are 0x32, 0x34 and 0x36. Records 0 to 7 read 0x10, 0x32, 0x10, 0x34, 0x10,
        // 0x36, 0x10, 0x40.
        const uint16_t code = i % 8 == 7 ? 0x40 : i % 2 ? 0x31 + i % 6 : 0x10;
        // The records form one chain in which each names its successor and the last has 0. A
        // failure link leads two records back, from 5 to 3 for example, and is left at 0 for code
        // 0x10 and for the first three records, where there is no useful earlier target.
        tables.sequences.push_back({.code = code,
                                    .value = uint16_t(i % 24),
                                    .next = uint16_t(last ? 0 : i + 1),
                                    .failure = uint16_t(code != 0x10 && i > 2 ? i - 2 : 0),
                                    .words = {int16_t(i), 2, 3, 40}});
    }
    // The starting points lie seven records apart: 1, 8, 15 and so on. They fall on different
    // places in the cycle of eight codes, so the starts do not all begin with the same kind of
    // record.
    for (size_t s = 0; s < tables.starts.size(); ++s) tables.starts[s] = uint16_t(s * 7 + 1);
    return tables;
}

const morvek_assets::Bytes& campaign_exe() {
    static const morvek_assets::Bytes bytes = [] {
        Morvek2Disc game;
        // The tables are written into the executable, and only its bytes are kept. The campaign
        // benchmarks parse from those bytes directly, so no disc image, volume or verification is
        // involved in their timing.
        game.poke_ranges(morvek_test::sequence_table(long_campaign()));
        return game.game.build();
    }();
    return bytes;
}

void BM_CampaignParse(benchmark::State& state) {
    const auto exe = morvek_assets::executable::Executable::create(campaign_exe()).value();
    for (auto _ : state) {
        auto parsed = campaign::Campaign::parse(exe);
        if (!parsed.ok()) state.SkipWithError(parsed.error().c_str());
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_CampaignParse)->Unit(benchmark::kMicrosecond);

// What the user waits for after picking a disc in the quick launcher: the
// kit's Japanese disc opened, verified, listed and remembered.
void BM_Morvek2Connect(benchmark::State& state) {
    morvek_test::TempDir home;
    // Points the home, configuration and data folders at the temporary folder, because connecting
    // also remembers the disc and must not touch the settings of whoever runs the benchmark. The
    // scope ends before the folder is removed, as locals are destroyed in reverse order.
    morvek_test::ScopedEnv env{{{"HOME", home.path().string()},
                                {"XDG_CONFIG_HOME", (home / "config").string()},
                                {"XDG_DATA_HOME", (home / "data").string()}}};
    const auto cue = morvek_test::write_morvek2_kit(home / "kit").cue;
    morvek_pc::window::morvek2::native::Openers open;
    // Replaces the opener for the second game so that the disc is paired with the kit's own
    // profile. The kit is a generated disc, and the check has to be made against the files it was
    // generated from. The stage opener set below is the product's own.
    open.second_game = [](const std::filesystem::path& path) -> morvek_assets::Result<morvek_assets::morvek2::DiscInput> {
        morvek_assets::disc::Disc disc = MORVEK_TRY(morvek_pc::source::platform::open_disc_recording(path, nullptr));
        const auto& kit = morvek_test::Morvek2Kit::shared();
        return morvek_assets::morvek2::DiscInput{std::move(disc), kit.game.profile(kit.files)};
    };
    open.stage = morvek_pc::window::morvek2::native::Openers::product().stage;
    for (auto _ : state) {
        // Each iteration begins with a new menu that knows nothing but the typed path, as after a
        // fresh start. A menu that was already connected would not show the full wait.
        morvek_pc::morvek2::menu::Menu launcher;
        launcher.path_text = cue.string();
        const auto connected = morvek_pc::window::morvek2::native::connect(launcher, open);
        if (!connected.ok()) {
            state.SkipWithError(std::string(connected.error()).c_str());
            break;
        }
        benchmark::DoNotOptimize(launcher);
    }
}
BENCHMARK(BM_Morvek2Connect)->Unit(benchmark::kMillisecond);

// Every sequence's mission for each hero, as the campaign run asks on each
// sequence change.
void BM_CampaignMissionAllSequences(benchmark::State& state) {
    const auto exe = morvek_assets::executable::Executable::create(campaign_exe()).value();
    const campaign::Campaign parsed = campaign::Campaign::parse(exe).value();
    for (auto _ : state) {
        size_t found = 0;
        for (size_t hero = 0; hero < campaign::kHeroes; ++hero)
            for (size_t s = 0; s < campaign::kSequences; ++s) found += parsed.mission(hero, s).has_value();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(campaign::kHeroes * campaign::kSequences));
}
BENCHMARK(BM_CampaignMissionAllSequences)->Unit(benchmark::kMillisecond);

void BM_TutorialLoad(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        morvek_test::LessonTables lessons;
        for (size_t k = 0; k < lessons.lessons.size(); ++k) lessons.lessons[k].cue = uint8_t(k);
        // The four courses start seven lessons apart. The lessons are written to the module, while
        // the narration table goes into GAME.EXE at the address the loader uses, so loading a
        // tutorial has to read both.
        lessons.starts = {0, 7, 14, 21};
        std::vector<morvek_test::CueRecord> cues;
        // 64 cues are numbered from 7 to 70, while a lesson's cue is simply its own index. Number
        // and position in the table therefore differ by seven, and treating one as the other would
        // give the wrong entry.
        for (uint16_t n = 0; n < 64; ++n)
            cues.push_back({.number = uint16_t(n + 7), .channel = uint8_t(n % 32), .start = n, .end = n + 1u});
        Morvek2Disc game;
        game.poke_module(morvek_test::lesson_records(lessons));
        game.game.poke(morvek2::tutorial::kNarrationTable, morvek_test::cue_table(cues, false));
        game.add_stream_file(std::string(morvek2::tutorial::kNarrationPath), 65 * 150 * 2048);
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto tutorial = morvek2::tutorial::Tutorial::load(input);
        if (!tutorial.ok()) state.SkipWithError(tutorial.error().c_str());
        benchmark::DoNotOptimize(tutorial);
    }
}
BENCHMARK(BM_TutorialLoad)->Unit(benchmark::kMillisecond);

// ---- The world assets of one mission area ----
// The fixture area, and a large one: 400 occupied cells, the hero and a
// cast of 15 (a map's cast list holds no more) opened at once, then 25 more
// kinds added one by one as a session adds them before spawning, 256 item
// and 256 effect textures. "exe_passes": the GAME.EXE bytes read per call
// over its size, how often the executable is read whole (verified) in one call.

namespace world_assets = morvek_core::morvek2::world::assets;

// The crowd takes the kinds 110 to 149. large_area and open_area both count from here, so the
// actors described and the actors loaded later carry the same numbers.
constexpr int16_t kFirstCrowd = 110;
constexpr int16_t kCrowd = 40;
constexpr int16_t kCastKinds = 15;  // the most a cast list holds before its end marker

morvek_test::Morvek2Area large_area() {
    morvek_test::Morvek2Area area;
    area.stage.grid = {.counts = {20, 1, 20}};
    for (uint32_t c = 0; c < 400; ++c) area.stage.grid.occupied.push_back(c);
    // Empties the fixture's cast first, so that the crowd alone fills the list. The loop then puts
    // the first 15 kinds, 110 to 124, on it. The other 25 are described as actors with models of
    // their own but are on no list here, which leaves them for open_area to load one at a time.
    area.cast[0].clear();
    for (int16_t k = 0; k < kCrowd; ++k) {
        const std::string name = "crowd" + std::to_string(k);
        area.actors.push_back({.kind = int16_t(kFirstCrowd + k),
                               .name = name,
                               .words = {100, morvek_test::kAreaGuardWeapon, 64, 3, 2},
                               .motions = {{0, morvek_test::kAreaIdleClip}}});
        // Each model is tagged with its number, and each actor has its own name, so 40 separate
        // models and archives have to be read. Weapon and idle clip, in contrast, are the
        // fixture's own and shared by the whole crowd.
        area.models.emplace(name, std::pair{morvek_test::tagged_model(k), morvek_test::texture_archive(morvek_test::small_tims(8))});
        if (area.cast[0].size() < kCastKinds) area.cast[0].push_back(int16_t(kFirstCrowd + k));
    }
    area.items.textures = morvek_test::item_textures(256);
    area.effect_counts = {256, 8};
    return area;
}

morvek_assets::Result<world_assets::Assets> open_area(const morvek2::DiscInput& input, const morvek_test::Morvek2Area& area,
                                                     bool crowd) {
    world_assets::Assets a = MORVEK_TRY(world_assets::Assets::equipped(input, area.hero, area.layout(), false));
    // With crowd set, the area must come from large_area, because only that one describes the
    // kinds 125 to 149 asked for here. The assets have to be opened first, as load_actor adds to
    // them. A failure on either line is returned to the caller at once.
    if (crowd)
        for (int16_t k = kCastKinds; k < kCrowd; ++k) MORVEK_TRY(a.load_actor(input, int16_t(kFirstCrowd + k)));
    return a;
}

void BM_AssetsEquipped(benchmark::State& state) {
    const bool large = state.range(0) != 0;
    const morvek_test::Morvek2Area area = large ? large_area() : morvek_test::Morvek2Area{};
    const Morvek2Disc game = area.disc();
    const auto files = game.files();
    const morvek2::DiscInput input = game.input(files);
    {
        // Opens the area once on an input that logs offset and length of each read. This is
        // separate from the timed runs, so the logging does not slow them down.
        auto log = std::make_shared<morvek_test::ReadList>();
        const morvek2::DiscInput logged = game.logged_input(files, log);
        if (!open_area(logged, area, large).ok()) state.SkipWithError("assets");
        const auto exe = logged.disc.find("MORVEK2/GAME.EXE").value();
        const uint64_t start = uint64_t(exe.extent) * morvek_assets::disc::kBlockSize;
        uint64_t read = 0;
        // Adds up only the part of each read that lies inside GAME.EXE. If the file occupied bytes
        // 1,000 to 1,500, a read of 200 bytes at 900 would count min(1100, 1500) - max(900, 1000)
        // = 100. The condition drops reads that miss the file altogether; without it, the unsigned
        // subtraction would wrap to a huge number.
        for (const auto& [offset, length] : *log)
            if (offset < start + exe.size && offset + length > start)
                read += std::min(offset + length, start + exe.size) - std::max(offset, start);
        state.counters["exe_passes"] = double(read) / double(exe.size);
        const auto began = std::chrono::steady_clock::now();
        // Averages 20 checks of the executable on the input without a log. Multiplied by
        // exe_passes, this gives an estimate of how much of the whole opening goes into
        // verification.
        for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(morvek2::executable(input));
        state.counters["verify_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / 20;
    }
    // Memory is measured only for the large area, in a child process, so growth left behind by
    // earlier work in this process does not distort it. The lambda reports a failure as text and
    // success as an empty string.
    if (large) {
        const auto peak = morvek_test::peak_in_child(
            [&] {
                auto a = open_area(input, area, true);
                return std::string(a.ok() ? "" : a.error());
            },
            uint64_t(2) << 30);
        state.counters["rss_growth_mb"] = double(peak.growth) / 1e6;
    }
    for (auto _ : state) {
        auto a = open_area(input, area, large);
        if (!a.ok()) state.SkipWithError(a.error().c_str());
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_AssetsEquipped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A rewind frame of an unchanged large area; argument 0 leaves the level
// out, 2 the rigs (each with its own 1 MiB image).
// Medians as above, before the level held its large parts once and after:
// without the level 0.208 and 0.201 ms, whole 0.297 and 0.197 ms, without
// the rigs 0.247 and 0.197 ms.
void BM_AssetsCaptureUnchanged(benchmark::State& state) {
    const morvek_test::Morvek2Area area = large_area();
    const Morvek2Disc game = area.disc();
    const auto files = game.files();
    auto a = open_area(game.input(files), area, true);
    if (!a.ok()) {
        state.SkipWithError(a.error().c_str());
        return;
    }
    // Parts are removed before the first capture, so the frames compared later have the same
    // contents as the first. With argument 1 neither line applies and the whole area is captured;
    // the gaps between the three results show the share of the level and of the rigs.
    if (state.range(0) == 0) a->level = {};
    if (state.range(0) == 2) a->rigs.clear();
    morvek_test::FrameCapture frames;
    if (!a->capture(frames).ok()) state.SkipWithError("capture");
    for (auto _ : state) {
        frames.next_frame();
        if (!a->capture(frames).ok()) state.SkipWithError("capture");
    }
}
BENCHMARK(BM_AssetsCaptureUnchanged)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Story scripts

// The largest script: a camera and 32 actors of 64 joints, every track 100
// keys over a 990-frame animation.
Bytes largest_story_script() {
    std::vector<morvek_test::StoryKey> keys;
    // Key k is at frame 10 * k, so the 100 keys run from 0 to 990 and the last one falls exactly
    // on the script's duration. The values differ from key to key, so no track is constant.
    for (uint16_t k = 0; k < 100; ++k) keys.push_back({int16_t(k), int16_t(-k), int16_t(2 * k), uint16_t(10 * k)});
    morvek_test::StoryScript script{.duration = 990};
    // The first animation has no model number and a single joint; it is the camera. The 32 that
    // follow carry the models 11 to 42 with 64 joints each. Including the roots there are 2,082
    // tracks, or 208,200 keys.
    script.animations = {{.duration = 990, .root = keys, .joints = {keys}}};
    for (int16_t actor = 0; actor < 32; ++actor) {
        script.animations.push_back(
            {.model = int16_t(11 + actor), .duration = 990, .root = keys, .joints = std::vector(64, keys)});
    }
    return morvek_test::story_script(script);
}

// Scene load time of the script alone.
void BM_StoryScriptParseLargest(benchmark::State& state) {
    const Bytes file = largest_story_script();
    for (auto _ : state) {
        auto script = morvek2::story::Script::parse(file);
        if (!script.ok()) state.SkipWithError(script.error().c_str());
        benchmark::DoNotOptimize(script);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * file.size()));
}
BENCHMARK(BM_StoryScriptParseLargest)->Unit(benchmark::kMicrosecond);

// One playback frame's key lookups: every joint of the 32 actors and the
// camera, at a frame advancing through the scene.
void BM_StoryFindKeyEveryJoint(benchmark::State& state) {
    const morvek2::story::Script script = morvek2::story::Script::parse(largest_story_script()).value();
    uint32_t frame = 0;
    for (auto _ : state) {
        // One iteration makes 2,049 lookups: one for the camera and 64 for each of 32 actors.
        // Adding up the results keeps the compiler from dropping them.
        size_t sum = morvek2::story::find_key(script.camera.joints[0], frame);
        for (const auto& actor : script.actors) {
            for (const auto& joint : actor.joints) sum += morvek2::story::find_key(joint, frame);
        }
        benchmark::DoNotOptimize(sum);
        // Advances one frame at a time and returns to 0 after 989, so the lookups cover the entire
        // scene. Asking for the same frame each time would measure only one position in the key
        // list.
        frame = (frame + 1) % 990;
    }
}
BENCHMARK(BM_StoryFindKeyEveryJoint)->Unit(benchmark::kNanosecond);

// ---------------------------------------------------------------------------
// Story resources

// A scene of 20 models of 15 joints: a character with 30 face patches on
// the shared image, 8 characters on 8 own texture groups, 5 weapon-folder
// models, 4 with archives of their own, a plain model and a clothing model;
// every model keeps its own 1 MiB image. Reports the peak memory of one load.
void BM_StoryResourcesLoad(benchmark::State& state) {
    namespace resources = morvek2::story::resources;
    const std::string actors(morvek2::characters::kActorFolder), weapons(morvek2::weapons::kFolder),
        scene(resources::kSceneFolder);
    const Bytes model = body_model(40);
    morvek_test::EventModule module{.scenes = {{3, 4}}};
    morvek_test::StoryScript script{.animations = {morvek_test::StoryAnimation{}}};
    morvek_test::StoryTextureGroups groups;
    std::vector<morvek_test::CabMember> members;
    // Registers a model everywhere it must appear: its name in the event module, an animation in
    // the script that uses it, and its file in the scene's bundle. Doing this in one place keeps
    // the three consistent. The name is returned so that the caller can add an archive of the same
    // name.
    const auto add = [&](int16_t number, const std::string& folder, int16_t owner = 0) {
        const std::string name = "model" + std::to_string(number);
        module.names[number] = name;
        script.animations.push_back({.model = number, .clothing_owner = owner});
        members.push_back({folder, name + ".mdl", model});
        return name;
    };
    std::vector<morvek_test::FacePatch> patches;
    for (uint16_t i = 0; i < 30; ++i) patches.push_back({.x = uint16_t(8 * i), .y = 400, .width = 8, .height = 16});
    // add() appends the model to the same list to which this line then appends the archive. That
    // works because the arguments are evaluated completely before push_back runs, so the .mdl
    // entry is in place first and the .arc entry follows. The archive goes into the scene's
    // folder, although the model itself is in the actor folder.
    members.push_back({scene, add(0, actors) + ".arc", morvek_test::face_archive(patches)});
    // Models 11 to 18 get one texture group each, added in the same order as the models. Each
    // group's picture is 64 words wide and starts 64 further right than the one before, so the
    // eight occupy x 0 to 511 without overlap.
    for (int16_t m = 11; m < 19; ++m) {
        add(m, actors);
        groups.groups.push_back(
            {.kind = 1, .textures = {morvek_test::tim(2, {{.x = uint16_t(64 * (m - 11)), .width = 64, .height = 64}})}});
    }
    for (int16_t m = 106; m < 111; ++m) add(m, weapons);
    for (int16_t m = 232; m < 236; ++m) members.push_back({actors, add(m, actors) + ".arc", body_archive(8)});
    add(290, actors);
    // The last argument makes model 11, the first of the eight characters above, the owner of this
    // clothing. The owner has to be part of the scene. This is also the twentieth model, which is
    // the number the timed loop checks for.
    add(291, actors, 11);

    Morvek2Disc game;
    game.add_story_scene(3, {.script = morvek_test::story_script(script), .members = members,
                             .textures = morvek_test::story_texture_groups(groups)});
    game.add_event_module(morvek_test::event_module(module));
    game.add_weapon_files({.textures = body_archive(8)});
    const auto files = game.files();
    const morvek2::DiscInput input = game.input(files);

    morvek_bench::live_bytes = 0;
    morvek_bench::peak_bytes = 0;
    morvek_bench::counting = true;
    // Here the loaded scene is kept beyond the end of counting, because its error text is still
    // needed below. The peak is the same either way, since it was reached during the load.
    const auto counted = resources::Resources::load(input, 3);
    morvek_bench::counting = false;
    if (!counted.ok()) {
        state.SkipWithError(counted.error().c_str());
        return;
    }
    state.counters["heap_peak_mb"] = double(morvek_bench::peak_bytes.load()) / 1e6;
    const auto peak = morvek_test::peak_in_child(
        [&] {
            auto loaded = resources::Resources::load(input, 3);
            return std::string(loaded.ok() ? "" : loaded.error());
        },
        uint64_t(1) << 30);
    state.counters["rss_growth_mb"] = double(peak.growth) / 1e6;
    for (auto _ : state) {
        auto loaded = resources::Resources::load(input, 3);
        if (!loaded.ok() || loaded->models.size() != 20) state.SkipWithError("story resources");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_StoryResourcesLoad)->Unit(benchmark::kMillisecond);
// Front-end screens, each opened from a disc of retail-sized pictures.

// 8-bit pictures (of 256 x 256 pixels unless told) over a 256-entry palette.
Bytes screen_sheet(uint16_t salt, uint16_t width = 256, uint16_t height = 256) {
    std::vector<uint16_t> palette(256);
    // The steps of 37 give 256 different palette entries, and the salt shifts the whole palette.
    // Sheets built with different salts therefore differ both in palette and in pixels.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint16_t(salt + 37 * i);
    // Two 8-bit pixels share one 16-bit word, so the stored width is half the width in pixels and
    // an odd width would lose its last column. A sheet of 320 by 240 pixels is stored as 160 by
    // 240 words.
    return morvek_test::tim(9, {{.x = 0, .y = 480, .width = 256, .height = 1, .words = palette},
                                {.x = 512, .y = 0, .width = uint16_t(width / 2), .height = height, .fill = salt}});
}

// The selection screen's opening: a 1 MiB MENU.EXE and its digest, seven
// sheets, the three sheets of its own, demo.mot and three rigs.
void BM_SelectionResourcesLoad(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game;
        morvek_test::MenuFiles files;
        for (size_t i = 0; i < files.sheets.size(); ++i) files.sheets[i] = screen_sheet(uint16_t(i));
        game.add_menu_files(files);
        game.menu().extend_to(morvek_test::kMenuLoad + 1024 * 1024);
        const auto built = game.files();
        return game.input(built);
    }();
    for (auto _ : state) {
        auto resources = morvek2::selection::Resources::load(input);
        if (!resources.ok()) state.SkipWithError(resources.error().c_str());
        benchmark::DoNotOptimize(resources);
    }
}
BENCHMARK(BM_SelectionResourcesLoad)->Unit(benchmark::kMillisecond);

// An introduction's opening: GAME.EXE's digest, the two title sheets, the
// narration columns and background, and the cue.
void BM_IntroductionLoad(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game;
        const std::string intro(morvek2::frontend::kIntroFolder);
        // Replaces four of the pictures with full-sized ones. The 10 in intro10.tim and
        // nback10.tim is the number of the introduction loaded in the loop; the two title sheets
        // carry no number.
        game.add_frontend_files({.replace = {{{intro, "introx.tim"}, screen_sheet(1, 256, 252)},
                                             {{intro, "introxx.tim"}, screen_sheet(2, 128, 126)},
                                             {{intro, "intro10.tim"}, screen_sheet(3)},
                                             {{intro, "nback10.tim"}, screen_sheet(4, 320, 240)}}});
        game.game.extend_to(morvek_test::ExeBuilder::kDefaultLoad + 1024 * 1024);
        const auto built = game.files();
        return game.input(built);
    }();
    for (auto _ : state) {
        auto introduction = morvek2::frontend::Introduction::load(input, 10);
        if (!introduction.ok()) state.SkipWithError(introduction.error().c_str());
        benchmark::DoNotOptimize(introduction);
    }
}
BENCHMARK(BM_IntroductionLoad)->Unit(benchmark::kMillisecond);

// The equipment screen's sheets: three archives looked up, 28 pictures
// decoded.
void BM_EquipmentImagesLoad(benchmark::State& state) {
    static const morvek2::DiscInput input = [] {
        Morvek2Disc game;
        std::map<size_t, std::optional<Bytes>> sheets;
        // Archive positions 0 to 6 receive sheets of 200 by 200 pixels, so all seven pictures of
        // items.arc are large. The other two archives keep the small default pictures, except for
        // position 27 of effect.arc, which is replaced by one 64 words wide.
        for (size_t i = 0; i < 7; ++i) sheets[i] = screen_sheet(uint16_t(i), 200, 200);
        game.volume.add("o:\\cdimage\\game\\image", "items.arc", morvek_test::picture_archive(7, sheets));
        game.volume.add("o:\\cdimage\\game\\item", "item.arc", morvek_test::picture_archive(65));
        game.volume.add("o:\\cdimage\\game\\effect", "effect.arc",
                        morvek_test::picture_archive(36, {{27, morvek_test::tim(2, {{.width = 64, .height = 16}})}}));
        const auto built = game.files();
        return game.input(built);
    }();
    for (auto _ : state) {
        auto images = morvek2::equipment::Images::load(input);
        if (!images.ok()) state.SkipWithError(images.error().c_str());
        benchmark::DoNotOptimize(images);
    }
}
BENCHMARK(BM_EquipmentImagesLoad)->Unit(benchmark::kMillisecond);

// One mission step of an area being played (an unseen reach, the player
// outside it): once per world step.
void BM_MissionUpdate(benchmark::State& state) {
    namespace mission = morvek_core::morvek2::mission;
    mission::Mission m;
    // The goal is a reach with radius 3 around (40, 0, -12), while the player stands at (1000,
    // -200, 5000). The mission must not end during the run: once it was finished, later iterations
    // would no longer measure a step of play.
    m.objective = morvek_assets::morvek2::campaign::Reach{{{40, 0, -12}, 3}, true};
    mission::Input in;
    in.position = {1000, -200, 5000};
    in.health = 100;
    in.targets[0] = mission::Vitals{100, 100};
    for (auto _ : state) {
        // The clock moves on with each step, as it would in the game. The mission is kept from one
        // iteration to the next, so the loop follows one long mission and does not repeat its
        // first step.
        ++in.now;
        benchmark::DoNotOptimize(m.update(in));
    }
}
BENCHMARK(BM_MissionUpdate)->Unit(benchmark::kNanosecond);

// The slowest completion: a low score draws its supplies at random from a
// stock of reward items only, each kept one time in three.
void BM_ProgressCompleteRandomRewardsOnly(benchmark::State& state) {
    namespace progress = morvek_core::morvek2::progress;
    const std::array<morvek_assets::morvek2::campaign::Reward, 7> rewards{
        {{200, 2}, {201, 7}, {202, 8}, {203, 9}, {204, 10}, {205, 11}, {206, 13}}};
    progress::Progress start;
    start.stock[0].items = {};
    start.stock[0].items[2] = 0;
    progress::Completion done;
    done.summary.kills.innocents = 3;  // rank 0: three picks
    // The fixed seed makes each run draw the same sequence. The generator is created outside the
    // loop and carries on from one iteration to the next, so the result averages over many
    // different draws and does not repeat a single lucky or unlucky one.
    morvek_core::random::Random random(7);
    for (auto _ : state) {
        // Completing a mission changes the progress, so each iteration begins with a copy of the
        // same starting point. Otherwise the stock would gradually change and with it the work
        // being measured.
        progress::Progress p = start;
        auto results = p.complete(done, rewards, random);
        if (!results.ok()) state.SkipWithError(results.error().c_str());
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_ProgressCompleteRandomRewardsOnly)->Unit(benchmark::kMicrosecond);

// The progress file written and read back, once per results screen.
void BM_SaveFileWriteLoad(benchmark::State& state) {
    namespace save = morvek_pc::morvek2::native::save;
    morvek_test::TempDir dir;
    const save::SaveFile file{dir / "morvek2-jp-progress.json"};
    morvek_core::morvek2::progress::Progress p;
    p.records[1][4] = {5, 20, 480, 12345};
    for (auto _ : state) {
        // The file is written before it is read, in each iteration and under the same name. From
        // the second iteration on, the write therefore replaces an existing file, as saving again
        // in the game does.
        if (!file.write(p).ok()) state.SkipWithError("write");
        auto back = file.load();
        if (!back.ok()) state.SkipWithError(back.error().c_str());
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_SaveFileWriteLoad)->Unit(benchmark::kMicrosecond);

// The end of a mission: its last area finished into the results, and the
// results entered (a copy of the run included), once per mission.
void BM_RunFinishAreaAndResults(benchmark::State& state) {
    namespace campaign = morvek_core::morvek2::campaign;
    namespace mission = morvek_core::morvek2::mission;
    const auto table = morvek_test::run_campaign();
    const campaign::Run start = campaign::Run::create(table, 0, morvek_test::kRunSameArea, 2, 9).value();
    morvek_test::RunArea area = morvek_test::RunArea::create(0, morvek_test::kRunSameArea);
    // The area is put into the finished phase by hand, with an outcome and a time, so the loop can
    // go straight to the end of the mission without playing it.
    area.world.mission.phase = mission::phase::Finished{mission::Outcome::Arrived, 1234};
    for (auto _ : state) {
        campaign::Run run = start;
        // The area has to be finished before the results are entered, since the results are drawn
        // from what the run has recorded. Both outcomes are checked only after the second call, so
        // one test covers the whole sequence.
        auto moved = run.finish_area(area.world, table);
        auto results = run.enter_results(table);
        if (!moved.ok() || !results.ok()) state.SkipWithError("finish");
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_RunFinishAreaAndResults)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- Training courses, and the contact and blood history ---------------------

#include "core/morvek2/actor.h"
#include "core/morvek2/tutorial.h"
#include "pc/morvek2/native/contact.h"
#include "tests/support/capture.h"

namespace {

// A player inside a rule-4 lesson on a counted frame: the longest path of a
// step (the world's share is 33 µs per update).
void BM_TrainingStep(benchmark::State& state) {
    namespace tutorial = morvek_core::morvek2::tutorial;
    const tutorial::Tutorial course = morvek_test::training_course();
    morvek_core::morvek2::actor::Actor player;
    player.position = {8000, 0, -8000};
    player.motion.action = 0x200;
    player.motion.frame = 20;
    const tutorial::Input input{.player = player, .clip_length = 30};
    // The state is placed directly in lesson 4, with the narration already set to that lesson's
    // cue, so the step does not begin with a change of lesson. The player's motion is at frame 20
    // of a clip of 30.
    tutorial::State start{.zone = 0, .lesson = 4, .narration = course.lessons[4].cue};
    for (auto _ : state) {
        // A step changes the state, so each iteration works on a copy and takes the same path
        // again. The copy is small and is timed along with the step.
        tutorial::State s = start;
        benchmark::DoNotOptimize(s.step(course, input));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_TrainingStep)->Unit(benchmark::kNanosecond);

namespace contact = morvek_pc::morvek2::native::contact;
using morvek_core::morvek2::effects::surface::Blend;
using morvek_core::morvek2::effects::surface::Mark;
using morvek_core::morvek2::effects::surface::Quad;

// Builds a flat square with sides of 2 * half around its position. The corners go row by row, not
// around the edge: both at -half in z first, then both at +half. The position depends only on i,
// so calling this again with the same i gives a decal in the same place.
Quad bench_decal(int32_t i, int16_t half, Mark mark, Blend blend) {
    Quad q;
    q.mark = mark;
    q.position = {i * 100, 0, -i * 50};
    q.corners = {{{int16_t(-half), 0, int16_t(-half)}, {half, 0, int16_t(-half)}, {int16_t(-half), 0, half}, {half, 0, half}}};
    q.blend = blend;
    return q;
}

// 60 decals, 40 of them marks already pending: 20 new ones, 10 pools
// growing and 10 splats fading each frame.
std::vector<Quad> decal_frame(int16_t grow) {
    // Only the ten pools use the argument for their size; the rest stay at 10. As positions repeat
    // from call to call, two frames built with different sizes show the same pools growing on the
    // spot.
    std::vector<Quad> quads;
    for (int32_t i = 0; i < 20; ++i) quads.push_back(bench_decal(i, 10, Mark::Splat, Blend::Mode1));
    for (int32_t i = 20; i < 30; ++i) quads.push_back(bench_decal(i, grow, Mark::Pool, Blend::Mode1));
    for (int32_t i = 30; i < 40; ++i) quads.push_back(bench_decal(i, 10, Mark::Splat, Blend::Mode2));
    for (int32_t i = 40; i < 60; ++i) quads.push_back(bench_decal(i, 10, Mark::Splat, Blend::Mode3));
    return quads;
}

void BM_BloodHistoryRecord(benchmark::State& state) {
    contact::blood::History primed;
    std::vector<Quad> first = decal_frame(10);
    // The history is primed with the first 40 decals only, all in Mode1. Against that, the later
    // frame has pools of half size 12 where 10 was recorded, splats that changed from Mode1 to
    // Mode2, and 20 Mode3 decals that the history has not seen.
    first.resize(40);
    for (Quad& q : first) q.blend = Blend::Mode1;
    primed.record(first);
    std::vector<Quad> frame = decal_frame(12);
    // Raising these 20 decals by one unit puts them in places the history does not know, so they
    // are taken as new and not matched to the splats recorded for the same i.
    for (int32_t i = 0; i < 20; ++i) frame[size_t(i)].position.y = 1;  // 20 new marks
    for (auto _ : state) {
        // Recording changes the history, so each iteration starts from a copy of the primed one,
        // made while the clock is stopped. Recording the same frame twice into one history would
        // find nothing new the second time.
        state.PauseTiming();
        contact::blood::History h = primed;
        state.ResumeTiming();
        h.record(frame);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_BloodHistoryRecord)->Unit(benchmark::kMicrosecond);

// Every queue at its bound; one capture as a rewind frame takes it.
void BM_ContactHistoryCapture(benchmark::State& state) {
    contact::History h;
    morvek_core::morvek2::effects::Frame frame;
    for (int32_t i = 0; i < 8; ++i) frame.contacts.push_back(morvek_core::morvek2::effects::contact::Spark{{i, i, i}, false});
    // Records kContactTicks frames in a row, with ticks starting at 1, so the history holds as
    // many ticks as it is meant to keep. The pools grow with each tick, which means the recorded
    // frames are not identical.
    for (uint64_t tick = 1; tick <= contact::kContactTicks; ++tick) {
        frame.quads = decal_frame(int16_t(10 + tick));
        h.record(tick, frame);
    }
    // Gunshots are placed in their queue directly, up to its limit, because the frames recorded
    // above contain only sparks and decals.
    for (size_t i = 0; i < contact::kGunshots; ++i)
        h.gunshots.emplace_back(30, contact::Gunshot{{1, 2, 3}, {int32_t(i), 5, 6}, 1});
    for (auto _ : state) {
        // A new capture per iteration writes the whole history each time. There is no previous
        // frame to compare with here, unlike in the benchmarks that use FrameCapture.
        morvek_test::FlatCapture capture;
        if (!capture.value(h).ok()) state.SkipWithError("capture");
        benchmark::DoNotOptimize(capture.bytes().data());
    }
}
BENCHMARK(BM_ContactHistoryCapture)->Unit(benchmark::kMicrosecond);

}  // namespace
