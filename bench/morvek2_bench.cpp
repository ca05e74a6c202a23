// The second game's disc layer. Volume reads are measured against raw reads
// of the same byte ranges of VOLUME.DAT in one run: "vs_raw" is the raw
// read's time divided by the volume's (1.0 = no cost of its own). Both sides
// allocate the bytes they return, as a stage load must.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "assets/morvek2/cab.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/volume.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/pattern.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace {

namespace morvek2 = morvek_assets::morvek2;
namespace volume = morvek2::volume;
using morvek_assets::Bytes;
using morvek_test::Morvek2Disc;

constexpr size_t kResources = 256;
constexpr size_t kResourceSize = 256 * 1024;
const std::string kFolder = "o:\\cdimage\\game\\stage\\map12";

std::string resource_name(size_t i) { return "texture" + std::to_string(i) + ".arc"; }

// 256 resources of 256 KiB, written as an ISO image and opened as a user's.
struct StageDisc {
    morvek_test::TempDir dir;
    morvek2::DiscInput input;

    StageDisc() : input(build(dir)) {}
    static morvek2::DiscInput build(const morvek_test::TempDir& dir) {
        Morvek2Disc game;
        for (size_t i = 0; i < kResources; ++i)
            game.volume.add(kFolder, resource_name(i), morvek_test::pattern_bytes(kResourceSize, uint32_t(i)));
        auto files = game.files();
        const auto written = game.write(dir.path(), files, morvek_test::SectorFormat::Iso);
        return game.open(written, files).value();
    }
};

const StageDisc& stage_disc() {
    static const StageDisc built;
    return built;
}

void BM_VolumeReadAgainstRaw(benchmark::State& state) {
    const auto& input = stage_disc().input;
    const volume::Volume opened = volume::Volume::open(input).value();
    std::vector<std::string> names;
    std::vector<volume::Location> ranges;
    for (size_t i = 0; i < kResources; ++i) {
        names.push_back(resource_name(i));
        ranges.push_back(opened.directory().at({volume::hash(kFolder), volume::hash(names.back())}));
    }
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
            auto status = opened.file().read_exact_at(uint64_t(at.sector) * volume::kSectorSize, bytes);
            benchmark::DoNotOptimize(status);
            benchmark::DoNotOptimize(bytes);
        }
        raw_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * 2 * kResources * kResourceSize));
    state.counters["vs_raw"] = volume_seconds > 0 ? raw_seconds / volume_seconds : 0;
    state.counters["volume_MiB_s"] = double(state.iterations() * kResources * kResourceSize) / 1048576.0 /
                                     (volume_seconds > 0 ? volume_seconds : 1);
}
BENCHMARK(BM_VolumeReadAgainstRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VolumeHash(benchmark::State& state) {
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
    static const auto built = [] {
        Morvek2Disc game;
        game.game.extend_to(morvek_test::ExeBuilder::kDefaultLoad + uint32_t(morvek2::kMaxExecutableSize - 2048));
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto verified = morvek2::executable(built);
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
        constexpr uint16_t kPerJoint = 1000;
        for (uint16_t j = 0; j < 64; ++j) {
            morvek_test::MdlJoint joint{.parent = int16_t(j == 0 ? -1 : (j - 1) / 2), .offset = {int16_t(j), 10, 0}};
            for (uint16_t k = 0; k < kPerJoint; ++k)
                joint.vertices.push_back({{int16_t(k % 100), int16_t(k / 100), int16_t(j)}, uint16_t(j * kPerJoint + k)});
            m.joints.push_back(std::move(joint));
        }
        for (uint32_t f = 0; f < 20000; ++f) {
            const uint16_t joint = uint16_t(f % 64), other = uint16_t(f % 10 == 0 ? (joint + 1) % 64 : joint);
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
        for (uint32_t i = 0; i < 65535; ++i)
            joint.vertices.push_back({{int16_t(i % 256), int16_t(-int32_t(i / 256)), 0}, uint16_t(i)});
        m.joints.push_back(std::move(joint));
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
    for (uint16_t& texel : vram.pixels) texel &= 0x7FFF;
    std::vector<morvek_assets::model::Part> parts(10);
    for (size_t f = 0; f < 10000; ++f) {
        const uint8_t box = uint8_t(f % 200);
        morvek_assets::model::Face face;
        face.mode = 0x34;
        face.translucent = true;
        face.texture = morvek_assets::model::Texture{uint16_t((2 << 7) | (box % 16)), 0};
        for (auto uv : {std::array<uint8_t, 2>{uint8_t(box), 0}, {uint8_t(box + 16), 8}, {uint8_t(box), 16}})
            face.corners.push_back({0, std::nullopt, {128, 128, 128}, uv});
        parts[f % 10].geometry.resize(1);
        parts[f % 10].geometry[0].faces.push_back(face);
    }
    for (auto _ : state) {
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
            const uint16_t x = uint16_t((i % 128) * 8), y = uint16_t((i / 128) % 32 * 16);
            tims.push_back(morvek_test::tim(9, {{.x = 0, .y = uint16_t(480 + i % 32), .width = 256, .height = 1,
                                                 .fill = uint16_t(i)},
                                                {.x = x, .y = y, .width = 8, .height = 16, .fill = uint16_t(i)}}));
        }
        return morvek_test::arc(tims);
    }();
    for (auto _ : state) {
        morvek_assets::texture::Vram vram;
        auto status = morvek2::level::upload_textures(archive, vram);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(vram);
    }
}
BENCHMARK(BM_UploadTextures)->Unit(benchmark::kMillisecond);

}  // namespace
