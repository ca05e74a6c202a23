// The Level Studio's records where a user waits on them: reading and
// writing a project's event list at its limit (4,096 events of 8 cues, read
// when a project opens), pasting a whole-map terrain stamp (a click),
// importing sound files (a 60-second Ogg, a 32 MiB WAV, with the WAV's peak
// memory), building a 100,000-triangle custom model, validating 128 decoded
// assets, a campaign and a project at their maxima (all run on every
// edit); loading a scenery source from each game's disc (once per source
// and workspace) and a 10 MiB project file's encode and decode (a save and
// an open); loading a campaign map of each game (once per source and hero)
// and building its playtest with 1,000 collision edits or 20 edits that
// reshape the drawn floor, and the playtest game made from it (each "Play").
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

#include "assets/codec_json.h"
#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/json_read.h"
#include "assets/trial/mission.h"
#include "assets/trial/theme.h"
#include "core/game/game.h"
#include "pc/level_editor/building.h"
#include "pc/level_editor/campaign.h"
#include "pc/level_editor/custom.h"
#include "pc/level_editor/assets.h"
#include "pc/level_editor/events.h"
#include "pc/level_editor/project.h"
#include "pc/level_editor/campaign/cache.h"
#include "pc/level_editor/campaign/mesh.h"
#include "pc/level_editor/store.h"
#include "pc/visuals/pack/png.h"
#include "pc/morvek2_disc/discs.h"
#include "tests/support/acm_writer.h"
#include "tests/support/env.h"
#include "tests/support/fake_assets.h"
#include "tests/support/mission_disc.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/peak_memory.h"
#include "tests/support/process.h"
#include "tests/support/studio_project.h"
#include "tests/support/test_paths.h"
#include "tests/support/trial_files.h"

namespace {

namespace codec = morvek_assets::codec;
namespace project = morvek_pc::level_editor::project;
using morvek_pc::level_editor::building::Stamp;

// The PNG with a text chunk "n" = `number` before its end chunk: the same
// picture in other bytes.
morvek_assets::Bytes named_png(const morvek_assets::Bytes& png, uint32_t number) {
    const std::string text = "n" + std::string(1, '\0') + std::to_string(number);
    morvek_assets::Bytes chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(text.size() >> shift));
    const size_t typed = chunk.size();
    for (const char c : std::string_view("tEXt")) chunk.push_back(uint8_t(c));
    chunk.insert(chunk.end(), text.begin(), text.end());
    const uint32_t crc = uint32_t(::crc32(0, chunk.data() + typed, uInt(chunk.size() - typed)));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(crc >> shift));
    morvek_assets::Bytes out = png;
    // The end chunk is the last 12 bytes.
    out.insert(out.end() - 12, chunk.begin(), chunk.end());
    return out;
}

std::vector<project::Event> event_list() {
    namespace actions = project::actions;
    const project::Action cues[] = {
        actions::Message{"The guards change shift at dawn.", 120}, actions::Sound{project::Game::Morvek, 3, 40, 127, 64},
        actions::Music{project::Game::Morvek2, 12},                actions::CustomSound{std::string(64, 'c'), 100, 20},
        actions::Weather{morvek_pc::settings::weather::WeatherMode::Rain}, actions::TimeOfDay{720},
        actions::Flag{"gate-open", true},                          actions::Complete{}};
    std::vector<project::Event> events;
    for (uint32_t i = 0; i < 4096; ++i) {
        project::Event e = project::Event::defaults();
        e.name = "Event " + std::to_string(i);
        e.trigger = i % 2 ? project::Trigger(project::triggers::Enter{{-1000, -2000, -3000}, {4000, 0, 6000}})
                          : project::Trigger(project::triggers::AfterTicks{i * 30});
        e.cues.clear();
        for (const auto& action : cues) e.cues.push_back({30, action});
        events.push_back(std::move(e));
    }
    return events;
}

void BM_StudioEventsWrite(benchmark::State& state) {
    const auto events = event_list();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = codec::pretty(codec::to_json(events));
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_StudioEventsWrite)->Unit(benchmark::kMillisecond);

void BM_StudioEventsRead(benchmark::State& state) {
    const std::string text = codec::pretty(codec::to_json(event_list()));
    for (auto _ : state) {
        auto events = codec::read_json<std::vector<project::Event>>(std::string_view(text));
        if (!events.ok()) state.SkipWithError(events.error().c_str());
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_StudioEventsRead)->Unit(benchmark::kMillisecond);

// A 32 × 32 stamp of mixed ground with 64 ornaments over the whole map,
// with the player and the lord standing on it.
void BM_StudioStampPaste(benchmark::State& state) {
    using morvek_assets::trial::mission::Mission;
    const auto& theme = morvek_test::trial_theme();
    Mission m = Mission::create(0, morvek_assets::trial::mission::Objective::ReachLord, 0).value();
    for (size_t i = 0; i < m.map.size(); ++i) m.map[i] = {i % 3 ? morvek_test::kTrialGround : morvek_test::kTrialLedge2, 0xFF};
    for (size_t i = 0; i < 64; ++i) m.map[i * 16 + 1].ornament = morvek_test::kTrialPlain;
    const Stamp stamp = Stamp::copy(m, {0, 0}, {31, 31}).value();
    for (auto _ : state) {
        Mission target = m;
        const auto pasted = stamp.paste(target, theme, 0, 0);
        if (!pasted.ok()) state.SkipWithError(pasted.error().c_str());
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_StudioStampPaste)->Unit(benchmark::kMicrosecond);

namespace custom = morvek_pc::level_editor::custom;
using morvek_assets::Bytes;

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A sound file made by sox once per run; empty when sox fails.
const Bytes& sound(const std::string& name, const std::vector<std::string>& format,
                   const std::vector<std::string>& synth) {
    static std::map<std::string, Bytes> made;
    static morvek_test::TempDir dir;
    if (auto found = made.find(name); found != made.end()) return found->second;
    // The format is the null input's, so nothing is resampled.
    std::vector<std::string> argv = {"sox", "-D"};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.push_back("-n");
    argv.push_back((dir / name).string());
    argv.insert(argv.end(), synth.begin(), synth.end());
    morvek_test::run(argv, {.timeout_seconds = 300});
    return made[name] = read_file(dir / name);
}

// 60 s of 44.1 kHz stereo Ogg Vorbis.
const Bytes& ogg_minute() {
    return sound("minute.ogg", {"-r", "44100", "-c", "2"}, {"synth", "60", "sine", "440", "sine", "660", "vol", "0.5"});
}
// Just under 32 MiB of 44.1 kHz 16-bit stereo WAV (about 190 s).
const Bytes& wav_32mib() {
    return sound("long.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "8388000s", "sine", "440", "vol", "0.5"});
}

void decode_sound(benchmark::State& state, const Bytes& file) {
    if (file.empty()) return state.SkipWithError("sox could not make the file");
    const auto bytes = std::make_shared<const Bytes>(file);
    size_t frames = 0;
    for (auto _ : state) {
        auto clip = custom::audio::decode(bytes);
        if (!clip.ok()) return state.SkipWithError(clip.error().c_str());
        frames = clip->frames.size();
        benchmark::DoNotOptimize(clip);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * file.size()));
    state.counters["seconds"] = double(frames) / 44100;
}

void BM_StudioDecodeOggMinute(benchmark::State& state) { decode_sound(state, ogg_minute()); }
BENCHMARK(BM_StudioDecodeOggMinute)->Unit(benchmark::kMillisecond);

void BM_StudioDecodeWav32MiB(benchmark::State& state) {
    decode_sound(state, wav_32mib());
    // The decode's peak growth in a child: the 64 MiB clip and its buffer.
    const auto bytes = std::make_shared<const Bytes>(wav_32mib());
    const auto peak = morvek_test::peak_in_child(
        [&] {
            auto clip = custom::audio::decode(bytes);
            return clip.ok() ? std::string() : clip.error();
        },
        uint64_t(1) << 30);
    state.counters["peak_MiB"] = double(peak.growth) / (1 << 20);
}
BENCHMARK(BM_StudioDecodeWav32MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StudioModelBuild(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "v " + std::to_string(i % 31) + " " + std::to_string(i % 17) + " 1\n";
    for (int i = 0; i < 100000; ++i)
        text += "usemtl m" + std::to_string(i % 8) + "\nf " + std::to_string(i % 998 + 1) + " " +
                std::to_string(i % 998 + 2) + " " + std::to_string(i % 998 + 3) + "\n";
    const custom::Asset model = custom::Asset::import("big.obj", custom::Kind::Model, Bytes(text.begin(), text.end())).value();
    custom::Assets assets{{model.data.id(), model}};
    const custom::Model settings{model.data.id(), 1000, true, {}};
    for (auto _ : state) {
        auto built = settings.build(assets, "studio/custom/0");
        if (!built.ok()) return state.SkipWithError(built.error().c_str());
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_StudioModelBuild)->Unit(benchmark::kMillisecond);

// 128 decoded assets: the workspace's check on every edit decodes nothing.
void BM_StudioValidateAssets(benchmark::State& state) {
    custom::Assets assets;
    for (int i = 0; i < 128; ++i) {
        const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n# " + std::to_string(i) + "\n";
        const custom::Asset a = custom::Asset::import("m" + std::to_string(i), custom::Kind::Model,
                                                      Bytes(text.begin(), text.end()))
                                    .value();
        assets.emplace(a.data.id(), a);
    }
    for (auto _ : state) {
        const auto status = custom::validate(assets);
        if (!status.ok()) return state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_StudioValidateAssets)->Unit(benchmark::kMicrosecond);

// 256 actors with 1,024 patrol points, 16,384 props, 4,096 pickups, 32,768
// terrain edits.
void BM_StudioCampaignValidate(benchmark::State& state) {
    namespace campaign = morvek_pc::level_editor::campaign;
    campaign::Campaign c;
    c.source = campaign::sources::Morvek{3, 1};
    for (int i = 0; i < 256; ++i) {
        campaign::Actor a;
        a.name = "Guard " + std::to_string(i);
        a.spawn.kind = 30;
        a.spawn.position = {i * 100, 0, -i * 100};
        for (int k = 0; k < 1024; ++k) a.spawn.patrol.push_back({{k, 0, i}, k % 300});
        c.actors.push_back(std::move(a));
    }
    for (uint32_t i = 0; i < 16384; ++i) c.props.push_back({i % 200, false, {int32_t(i), 0, 0}, 0});
    for (uint32_t i = 0; i < 4096; ++i) {
        campaign::Pickup p;
        p.kind = i % 25;
        p.position = {int32_t(i), 0, 0};
        c.pickups.push_back(p);
    }
    for (uint64_t i = 0; i < 32768; ++i) {
        morvek_assets::terrain::Node n{int16_t(i % 100), 5, {0, 0, 9, 9}, 0, 0x0FFF};
        c.terrain.push_back({{i / 64, i % 64}, n, n, true});
    }
    for (auto _ : state) {
        const auto status = c.validate();
        if (!status.ok()) return state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_StudioCampaignValidate)->Unit(benchmark::kMillisecond);

// The mission kit's stage 3: two object models and the stage's image.
void BM_StudioSceneryLoadStage(benchmark::State& state) {
    const morvek_test::MissionDisc disc(3, 0);
    morvek_test::DravelDisc planted;
    disc.plant_tables(planted.main);
    morvek_test::FakeAssets game;
    game.main = planted.files().main;
    const auto files = disc.assets();
    game.files.insert(files.begin(), files.end());
    for (auto _ : state) {
        morvek_pc::level_editor::assets::SceneryLibrary library;
        const auto status = library.load(game, project::Game::Morvek, 3);
        if (!status.ok()) return state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(library);
    }
}
BENCHMARK(BM_StudioSceneryLoadStage)->Unit(benchmark::kMillisecond);

// A second-game map of 64 props under a shading table, from a written
// image selected in the registry.
void BM_StudioSceneryLoadMap(benchmark::State& state) {
    morvek_test::Morvek2Disc game(morvek_test::Edition::Europe);
    morvek_test::StageFiles stage;
    std::array<std::array<uint8_t, 3>, 256> table{};
    for (size_t i = 0; i < 256; ++i) table[i] = {uint8_t(i), 7, uint8_t(255 - i)};
    stage.fog = morvek_test::fog_tim(table);
    std::vector<morvek_assets::Bytes> props;
    for (int16_t i = 0; i < 64; ++i) props.push_back(morvek_test::tagged_model(int16_t(100 + i)));
    stage.variants = {{morvek_assets::morvek2::level::objects::Variant::Base, {props, {}}}};
    game.add_stage(3, stage);
    const auto files = game.files();
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_M2_CONFIG", (dir.path() / "morvek2-disc.json").string()}}};
    const auto cue = game.write(dir.path(), files, morvek_test::SectorFormat::Iso, "disc").cue;
    if (!morvek_pc::morvek2::discs::remember(cue).ok()) return state.SkipWithError("remember");
    const auto profile = game.profile(files);
    const morvek_test::FakeAssets first_game;
    for (auto _ : state) {
        morvek_pc::level_editor::assets::SceneryLibrary library;
        const auto status = library.load(first_game, project::Game::Morvek2, 3, [&] {
            return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(profile);
        });
        if (!status.ok()) return state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(library);
    }
}
BENCHMARK(BM_StudioSceneryLoadMap)->Unit(benchmark::kMillisecond);

// 8,192 scenery entries of one custom model (its triangles decoded before
// the loop), and 4,096 events: /0 the last of 1,024 cues and the others of
// 8, /1 every one of 1,024.
void BM_StudioProjectValidate(benchmark::State& state) {
    namespace studio = morvek_test::studio;
    project::Project p = studio::tile_project();
    const std::string model = studio::add_obj(p, 1000);
    p.limits.scenery = 8192;
    p.limits.events = 4096;
    p.limits.cues = 1024;
    for (int32_t i = 0; i < 8192; ++i) studio::add_custom_scenery(p, model).position = {i * 30, 0, -i * 30};
    const project::Action cues[] = {project::actions::Message{"The guards change shift at dawn.", 120},
                                    project::actions::Sound{project::Game::Morvek, 3, 40, 127, 64},
                                    project::actions::Music{project::Game::Morvek2, 4},
                                    project::actions::TimeOfDay{720}, project::actions::Flag{"gate-open", true},
                                    project::actions::StopMusic{}, project::actions::Complete{},
                                    project::actions::Fail{}};
    for (uint32_t i = 0; i < 4096; ++i) {
        const size_t count = state.range(0) == 1 || i == 4095 ? 1024 : 8;
        std::vector<project::Cue> list;
        list.reserve(count);
        for (size_t k = 0; k < count; ++k) list.push_back({uint32_t(k % 2), cues[k % 8]});
        studio::add_event(p, i % 2 ? project::Trigger(project::triggers::Enter{{-1000, -2000, -3000}, {4000, 0, 6000}})
                                   : project::Trigger(project::triggers::AfterTicks{i * 26}),
                          std::move(list));
    }
    if (const auto first = p.validate(); !first.ok()) return state.SkipWithError(first.error().c_str());
    for (auto _ : state) {
        const auto status = p.validate();
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_StudioProjectValidate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A project file of about 10 MiB: a 6 MiB sound file (8 MiB of base64),
// 2,048 scenery entries and 512 events of 16 cues.
void BM_StudioProjectRoundTrip(benchmark::State& state) {
    namespace studio = morvek_test::studio;
    project::Project p = studio::tile_project();
    const auto wav = morvek_pc::level_editor::custom::Asset::import("ambience.wav", morvek_pc::level_editor::custom::Kind::Audio,
                                                                    studio::wav_file(3 * 1024 * 1024));
    if (!wav.ok()) return state.SkipWithError(wav.error().c_str());
    p.assets.emplace(wav->data.id(), *wav);
    p.limits.scenery = 8192;
    p.limits.events = 4096;
    for (int32_t i = 0; i < 2048; ++i) studio::add_scenery(p, project::Game::Morvek2, 4, uint64_t(i)).position = {i, 0, i};
    for (uint32_t i = 0; i < 512; ++i)
        studio::add_event(p, project::triggers::AfterTicks{i},
                          std::vector<project::Cue>(16, {30, project::actions::Message{"A line of text to show.", 90}}));
    size_t bytes = 0;
    for (auto _ : state) {
        const auto file = p.encode();
        if (!file.ok()) return state.SkipWithError(file.error().c_str());
        const auto back = project::Project::decode(*file);
        if (!back.ok()) return state.SkipWithError(back.error().c_str());
        bytes = file->size();
        benchmark::DoNotOptimize(back);
    }
    state.counters["MiB"] = double(bytes) / 1048576.0;
}
BENCHMARK(BM_StudioProjectRoundTrip)->Unit(benchmark::kMillisecond);

// One playtest step over `range(0)` events of every trigger kind, each with
// 10 cues still queued (their delays far off), at a rising tick.
void BM_StudioRuntimeStep(benchmark::State& state) {
    namespace events = morvek_pc::level_editor::events;
    const size_t count = size_t(state.range(0));
    std::vector<project::Event> list;
    for (size_t i = 0; i < count; ++i) {
        project::Event e;
        e.name = "Event";
        e.once = i % 2 == 0;
        switch (i % 5) {
            case 0: e.trigger = project::triggers::Start{}; break;
            case 1: e.trigger = project::triggers::AfterTicks{0}; break;
            case 2: e.trigger = project::triggers::Enter{{-1000, -1000, -1000}, {1000, 1000, 1000}}; break;
            case 3: e.trigger = project::triggers::Defeated{i % 4}; break;
            default: e.trigger = project::triggers::Flag{"door", false}; break;
        }
        for (uint32_t k = 0; k < 10; ++k)
            e.cues.push_back({k == 0 ? 100000000u : 1000u, project::actions::Message{"Far off.", 30}});
        list.push_back(std::move(e));
    }
    events::Runtime runtime;
    events::Situation situation{{false, false, true, true}, 0, {0, 0, 0}};
    runtime.step(list, situation);
    // Events whose trigger holds at the first step (a flag trigger waits
    // for its flag) have their cues queued.
    if (runtime.queue.empty()) return state.SkipWithError("the cues are not queued");
    for (auto _ : state) {
        ++situation.tick;
        auto actions = runtime.step(list, situation);
        benchmark::DoNotOptimize(actions);
    }
    state.counters["queued"] = double(runtime.queue.size());
}
BENCHMARK(BM_StudioRuntimeStep)->Arg(256)->Arg(4096)->Unit(benchmark::kNanosecond);

// A library of 128 projects, 40 of them holding the same 8 MiB sound file
// (the most the 512 MiB file bound lets hold it): the load's time, and in a
// child its peak and retained memory growth.
void BM_StudioLibraryLoad(benchmark::State& state) {
    namespace studio = morvek_test::studio;
    namespace store = morvek_pc::level_editor::store;
    namespace custom = morvek_pc::level_editor::custom;
    morvek_test::TempDir dir;
    const auto path = dir.path() / "level-studio.json";
    {
        const auto wav = custom::Asset::import("ambience.wav", custom::Kind::Audio, studio::wav_file(4 * 1024 * 1024));
        if (!wav.ok()) return state.SkipWithError(wav.error().c_str());
        store::Library library;
        for (int i = 0; i < 128; ++i) {
            project::Project p = studio::tile_project();
            if (i < 40) p.assets.emplace(wav->data.id(), *wav);
            library.projects.push_back(std::move(p));
        }
        if (const auto s = library.write(path); !s.ok()) return state.SkipWithError(s.error().c_str());
    }
    for (auto _ : state) {
        const auto library = store::Library::load(path);
        if (!library.ok()) return state.SkipWithError(library.error().c_str());
        benchmark::DoNotOptimize(library);
    }
    const auto peak = morvek_test::peak_in_child(
        [&] {
            const auto library = store::Library::load(path);
            if (!library.ok()) return library.error();
            const auto& first = library->projects[0].assets.begin()->second.data;
            for (size_t i = 1; i < 40; ++i)
                if (!library->projects[i].assets.begin()->second.data.shares(first)) return std::string("unshared");
            return std::string("shared");
        },
        uint64_t(4) << 30);
    if (peak.answer != "shared") return state.SkipWithError(("peak run: " + peak.answer).c_str());
    state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / 1048576.0;
    state.counters["peak_MiB"] = double(peak.growth) / 1048576.0;
}
BENCHMARK(BM_StudioLibraryLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The library a user who imports texture-heavy maps from others keeps, at
// the library's limit: 128 projects of twelve distinct 2048 × 2048
// textures, each project at the 192 MiB decoded budget (24 GiB decoded in
// all, a 45 MB file). The load's time, and in a child its peak memory
// growth: every texture is checked from its header, none decoded; beside
// it, the decode of every texture the open once made.
void BM_StudioTextureHeavyLibraryLoad(benchmark::State& state) {
    namespace studio = morvek_test::studio;
    namespace store = morvek_pc::level_editor::store;
    namespace custom = morvek_pc::level_editor::custom;
    morvek_test::TempDir dir;
    const auto path = dir.path() / "level-studio.json";
    {
        // Twelve pictures, each made distinct per project by a text chunk
        // naming the project, so no two projects share a payload.
        std::vector<Bytes> pictures;
        for (uint32_t i = 0; i < 12; ++i) pictures.push_back(studio::flat_png(0x203040 + i));
        store::Library library;
        for (uint32_t n = 0; n < 128; ++n) {
            project::Project p = studio::tile_project();
            for (const Bytes& picture : pictures) {
                auto payload = custom::Payload::create(named_png(picture, n));
                if (!payload.ok()) return state.SkipWithError(payload.error().c_str());
                p.assets.emplace(payload->id(), custom::Asset{"flat.png", custom::Kind::Texture, *payload});
            }
            library.projects.push_back(std::move(p));
        }
        if (const auto s = library.write(path); !s.ok()) return state.SkipWithError(s.error().c_str());
    }
    double opened = 0;
    double decoded = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto library = store::Library::load(path);
        opened += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!library.ok()) return state.SkipWithError(library.error().c_str());
        benchmark::DoNotOptimize(library);
        // Beside it, what an open that decodes every texture to check it
        // costs: one project's twelve decoded, times the 128 projects.
        const auto decoding = std::chrono::steady_clock::now();
        for (const auto& [id, asset] : library->projects[0].assets) {
            auto image = morvek_pc::visuals::pack::decode_png(*asset.data.bytes());
            if (!image.ok()) return state.SkipWithError(image.error().c_str());
            benchmark::DoNotOptimize(image);
        }
        decoded += 128 * std::chrono::duration<double>(std::chrono::steady_clock::now() - decoding).count();
    }
    state.counters["open_seconds"] = opened / double(state.iterations());
    state.counters["decode_all_seconds"] = decoded / double(state.iterations());
    state.counters["open_per_decode_all"] = opened / decoded;
    const auto peak = morvek_test::peak_in_child(
        [&] {
            const auto library = store::Library::load(path);
            return library.ok() ? std::to_string(library->projects.size()) : library.error();
        },
        uint64_t(4) << 30);
    if (peak.answer != "128") return state.SkipWithError(("peak run: " + peak.answer).c_str());
    state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / 1048576.0;
    state.counters["peak_MiB"] = double(peak.growth) / 1048576.0;
}
BENCHMARK(BM_StudioTextureHeavyLibraryLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

// One surface raised with all 16 sub-cells visited over a chunk of 2,000
// floor triangles (1,000 quads of 100 units); the sculpt starts from the
// disc's chunk each time.
void BM_StudioTerrainSculpt(benchmark::State& state) {
    namespace mesh = morvek_pc::level_editor::campaign::mesh;
    using morvek_assets::model::Face;
    morvek_assets::model::Part chunk;
    morvek_assets::model::Geometry g;
    constexpr int kColumns = 40, kRows = 25;
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) g.vertices.push_back({int16_t(c * 100), 0, int16_t(r * 100)});
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            Face f;
            f.mode = 0x2C;
            f.flags = 1;
            const auto a = uint16_t(r * (kColumns + 1) + c);
            for (const uint16_t v : {a, uint16_t(a + 1), uint16_t(a + kColumns + 1), uint16_t(a + kColumns + 2)}) {
                morvek_assets::model::Corner corner;
                corner.vertex = v;
                f.corners.push_back(corner);
            }
            g.faces.push_back(std::move(f));
        }
    chunk.geometry.push_back(std::move(g));
    // Over the middle 2,000 × 1,200 units, one sub-cell cut.
    const morvek_assets::terrain::Node original{0, 0, {100, 50, 299, 169}, 0, 0xFFFF};
    morvek_assets::terrain::Node node = original;
    node.y = -50;
    node.division = 0xFFDF;
    uint64_t found = 0;
    for (auto _ : state) {
        std::vector<morvek_assets::model::Part> parts = {chunk};
        const auto result = mesh::sculpt(parts, original, node, false);
        if (!result.ok()) return state.SkipWithError(result.error().c_str());
        found = *result;
        benchmark::DoNotOptimize(parts);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_StudioTerrainSculpt)->Unit(benchmark::kMillisecond);

// One surface edit carrying what stands on it: 256 actors of 1,024 patrol
// points each, every point over the surface.
void BM_StudioTerrainEditCarry(benchmark::State& state) {
    namespace campaign = morvek_pc::level_editor::campaign;
    campaign::Campaign c;
    c.source = campaign::sources::Morvek{3, 1};
    for (int i = 0; i < 256; ++i) {
        campaign::Actor a;
        a.spawn.position = {i, 0, i};
        for (int k = 0; k < 1024; ++k) a.spawn.patrol.push_back({{k, 0, i}, 0});
        c.actors.push_back(std::move(a));
    }
    const morvek_assets::terrain::Node original{0, 0, {0, 0, 199, 199}, 0, 0xFFFF};
    morvek_assets::terrain::Node up = original;
    up.y = -1;
    bool raise = true;
    for (auto _ : state) {
        c.edit_surface({{0, 0}, original, raise ? up : original, true}, true);
        raise = !raise;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_StudioTerrainEditCarry)->Unit(benchmark::kMillisecond);

// The mission kit with 1,000 more small surfaces in a row of their own, far
// from the drawn scenery, for the edit benchmarks.
struct CampaignKit {
    CampaignKit() {
        std::vector<morvek_assets::terrain::Node> nodes;
        for (int16_t i = 0; i < 1000; ++i)
            nodes.push_back(morvek_test::flat_node(int16_t(200 + 2 * (i % 100)), int16_t(-6000 + 2 * (i / 100)),
                                                   int16_t(201 + 2 * (i % 100)), int16_t(-5999 + 2 * (i / 100)), 0));
        kit.disc.terrain.push_back(morvek_test::plain_row(90, nodes));
        game = std::make_unique<morvek_assets::game::GameAssets>(kit.game_assets().value());
    }
    morvek_test::MissionKit kit;
    std::unique_ptr<morvek_assets::game::GameAssets> game;
};

const CampaignKit& campaign_kit() {
    static const CampaignKit kit;
    return kit;
}

void BM_StudioCampaignLoadStage(benchmark::State& state) {
    namespace campaign = morvek_pc::level_editor::campaign;
    const CampaignKit& kit = campaign_kit();
    for (auto _ : state) {
        auto cache = campaign::Cache::load(*kit.game, campaign::sources::Morvek{morvek_test::kKitStage, 1}, 0);
        if (!cache.ok()) return state.SkipWithError(cache.error().c_str());
        benchmark::DoNotOptimize(cache);
    }
}
BENCHMARK(BM_StudioCampaignLoadStage)->Unit(benchmark::kMillisecond);

// The sandbox's map and sequence from a written European disc.
void BM_StudioCampaignLoadMap(benchmark::State& state) {
    namespace campaign = morvek_pc::level_editor::campaign;
    const auto& disc = morvek_test::Morvek2Sandbox::europe();
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_M2_CONFIG", (dir.path() / "morvek2-disc.json").string()}}};
    const auto cue = disc.game.write(dir.path(), disc.files, morvek_test::SectorFormat::Mode2, "disc").cue;
    if (!morvek_pc::morvek2::discs::remember(cue).ok()) return state.SkipWithError("remember");
    const auto profile = disc.game.profile(disc.files);
    const CampaignKit& kit = campaign_kit();
    const campaign::Source source =
        campaign::sources::Morvek2{morvek_test::kSandboxMap, morvek_test::kSandboxSequence,
                                   morvek_assets::morvek2::edition::Edition::Europe};
    for (auto _ : state) {
        auto cache = campaign::Cache::load(*kit.game, source, 0, [&] {
            return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(profile);
        });
        if (!cache.ok()) return state.SkipWithError(cache.error().c_str());
        benchmark::DoNotOptimize(cache);
    }
}
BENCHMARK(BM_StudioCampaignLoadMap)->Unit(benchmark::kMillisecond);

// /0: the 1,000 small surfaces raised, collision only; /1: the step's top and
// 19 of the small surfaces lowered with the drawn floor following (the small
// ones have none under them and change only low attribute bits).
void BM_StudioCampaignBuild(benchmark::State& state) {
    namespace campaign = morvek_pc::level_editor::campaign;
    const CampaignKit& kit = campaign_kit();
    const auto cache = campaign::Cache::load(*kit.game, campaign::sources::Morvek{morvek_test::kKitStage, 1}, 0);
    if (!cache.ok()) return state.SkipWithError(cache.error().c_str());
    const bool geometry = state.range(0) == 1;
    campaign::Campaign c = cache.value().campaign;
    size_t smalls = 0;
    for (const auto& [key, node] : cache.value().nodes) {
        const bool small = node.x_max() - node.x_min() == 1 && node.z_max() - node.z_min() == 1;
        const bool step = node.x_min() * 10 == morvek_test::kKitStepX && node.z_min() * 10 == morvek_test::kKitStepZ;
        if (geometry ? !(step || (small && smalls < 19)) : !small) continue;
        smalls += small;
        campaign::Edit e{key, node, node, geometry};
        if (geometry && small)
            e.node.attributes ^= 0x0004;
        else
            e.node.y = int16_t(e.node.y + (step ? 20 : -1));
        c.terrain.push_back(e);
    }
    state.counters["edits"] = double(c.terrain.size());
    for (auto _ : state) {
        auto built = cache.value().build(c);
        if (!built.ok()) return state.SkipWithError(built.error().c_str());
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_StudioCampaignBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a user waits for after "Play" on a held first-game map: the build and
// the game made from it.
void BM_StudioCampaignPlaytest(benchmark::State& state) {
    namespace campaign = morvek_pc::level_editor::campaign;
    const CampaignKit& kit = campaign_kit();
    const auto cache = campaign::Cache::load(*kit.game, campaign::sources::Morvek{morvek_test::kKitStage, 1}, 0);
    if (!cache.ok()) return state.SkipWithError(cache.error().c_str());
    const auto main = morvek_assets::executable::Executable::create(kit.game->main_executable());
    if (!main.ok()) return state.SkipWithError(main.error().c_str());
    for (auto _ : state) {
        auto built = cache.value().build(cache.value().campaign);
        if (!built.ok()) return state.SkipWithError(built.error().c_str());
        auto game = morvek_core::game::Game::create(std::move(built).value(), main.value(), 0, 1);
        if (!game.ok()) return state.SkipWithError(game.error().c_str());
        benchmark::DoNotOptimize(game);
    }
}
BENCHMARK(BM_StudioCampaignPlaytest)->Unit(benchmark::kMillisecond);

}  // namespace
