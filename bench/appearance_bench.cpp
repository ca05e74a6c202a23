// The appearance library: its whole load from the kit's library variant
// (what a player waits for when a body choice changes), with its peak
// memory, and the texture coverage the load measures for every model it
// pairs with a mission's image.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "core/random.h"
#include "pc/settings/settings.h"
#include "pc/render_mesh/vertex.h"
#include "pc/sheathing/imports.h"
#include "pc/sheathing/sheathing.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/appearance/cast.h"
#include "pc/visuals/appearance/choices.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/appearance/library/import.h"
#include "pc/visuals/appearance/library/morvek2/moveset.h"
#include "pc/frontend/gpu.h"
#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings_window/picker.h"
#include "pc/settings_window/picker/preview.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/models/models.h"
#include "pc/visuals/pack/pack.h"
#include "pc/walking/walking.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/appearance/skin.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/env.h"
#include "tests/support/gui_harness.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/pack_folder.h"
#include "tests/support/peak_memory.h"
#include "tests/support/test_paths.h"

namespace {

namespace library = morvek_pc::visuals::appearance::library;

// The kit is a local, so it is gone when this returns; callers work from the returned assets
// alone.
morvek_assets::game::GameAssets library_disc() {
    morvek_test::MissionKit kit;
    kit.library = true;
    return kit.game_assets().value();
}

// The resident growth of one `work` in a child (its message empty when it
// succeeds) as the counter rss_growth_mb; a failure skips the benchmark.
void record_peak(benchmark::State& state, const std::function<std::string()>& work) {
    // The work runs in a child so that its memory use stays apart from what this process already
    // holds. Two failures are told apart: a child that did not finish gets a fixed message, while
    // one that finished with a non-empty answer passes on the load's own error.
    const auto peak = morvek_test::peak_in_child(work, uint64_t(2) << 30);
    if (!peak.finished || !peak.answer.empty())
        state.SkipWithError(peak.finished ? peak.answer.c_str() : "the load ended its child");
    // Decimal megabytes: a growth of 50,000,000 bytes is shown as 50. The counter is set after a
    // skip too, as SkipWithError does not return from this function.
    state.counters["rss_growth_mb"] = double(peak.growth) / 1e6;
}

// Measures memory first, in a child, then time in this process; the child's load is outside the
// loop and so is not timed. The disc is built once and shared by both. The registry variable must
// be in place before the first load, and it points into a fresh folder, so no record of an earlier
// run is picked up.
void BM_LibraryLoad(benchmark::State& state) {
    const morvek_test::TempDir home;
    // Declared after `home`, so it is destroyed first: the variable is put back before the folder
    // it points into is removed.
    const morvek_test::ScopedEnv registry({{"MORVEK_M2_CONFIG", (home / "morvek2-disc.json").string()}});
    const auto assets = library_disc();
    record_peak(state, [&] {
        const auto loaded = library::Library::load(assets);
        return std::string(loaded.ok() ? "" : loaded.error());
    });
    size_t bodies = 0;
    for (auto _ : state) {
        auto loaded = library::Library::load(assets);
        // The skip does not leave the loop body, so the next line has to test ok() again before it
        // reads the bodies.
        if (!loaded.ok()) state.SkipWithError(loaded.error().c_str());
        bodies = loaded.ok() ? loaded->bodies.size() : 0;
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["bodies"] = double(bodies);
}
// Three iterations are fixed here, so the benchmark library does not choose the count itself.
BENCHMARK(BM_LibraryLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The kit's fifteen-part hero against ten mission images.
void BM_LibraryCoverage(benchmark::State& state) {
    // Times only the coverage calls. The ten images and the hero's parts are made before the loop,
    // and one iteration goes through all ten images, so the time per image is a tenth of the
    // reported figure.
    const auto assets = library_disc();
    const auto main = morvek_assets::executable::Executable::create(assets.main_executable()).value();
    std::vector<morvek_assets::texture::Vram> images;
    // Loads a whole mission for each of stages 0 to 9, with hero 0 in layout 1, but keeps just its
    // video memory image.
    for (size_t stage = 0; stage < 10; ++stage)
        images.push_back(morvek_assets::stage::MissionAssets::load_equipped(
                             assets, main, stage, 0, 1, morvek_assets::script::Language::English, 0)
                             .value()
                             .vram);
    // Held in a local for the whole benchmark because `parts` below is a reference into it; taking
    // the parts from a temporary would leave that reference dangling.
    const auto mission = morvek_assets::stage::MissionAssets::load_equipped(
                             assets, main, 0, 0, 1, morvek_assets::script::Language::English, 0)
                             .value();
    const auto& parts = mission.character_models().at(0);
    for (auto _ : state)
        for (const auto& image : images) benchmark::DoNotOptimize(library::coverage(parts, image));
    state.counters["parts"] = double(parts.size());
}
BENCHMARK(BM_LibraryCoverage)->Unit(benchmark::kMicrosecond);

// ---- Second-game movesets and bodies --------------------------------------

// A second-game disc of 60 actor kinds (3 to 62), each registering 40 clips
// of the table's rows (drawn from 600 clips of 15 joints, so kinds share
// clips) with a sword whose contact makes its first attack, and a model per
// kind.
struct Morvek2LibraryDisc {
    // The constructor fills `game` step by step, then takes the finished `files` from it; input()
    // combines the two.
    morvek_test::Morvek2Disc game{morvek_assets::morvek2::edition::Edition::Japan};
    morvek_test::Morvek2Disc::Files files;

    Morvek2LibraryDisc() {
        namespace moveset = library::morvek2::moveset;
        // One id ties the data together: it stands in each actor's words and in the weapon
        // registry below, so all sixty kinds carry the same sword.
        constexpr int16_t kSword = 0x0101;
        morvek_test::GameModule module;
        std::vector<int16_t> keys;
        // Picks the keys that every actor registers: the table's first 38 keys under 0x900 in
        // table order, then 0x900 and 0x901, which makes 40.
        for (const auto& row : moveset::kActions)
            if (row.key < 0x900) keys.push_back(row.key);
        // Cuts the list to 38. With fewer matching rows in the table, resize would instead fill
        // the rest with key 0, so the table must keep at least 38 keys below 0x900.
        keys.resize(38);
        keys.push_back(0x900);
        keys.push_back(0x901);
        std::vector<morvek_test::AttackRecord> attacks;
        for (int16_t kind = 3; kind < 63; ++kind) {
            morvek_test::ModuleActor actor{.kind = kind, .name = "kind" + std::to_string(kind),
                                           .words = {100, kSword, 64, 0, 0}};
            // Gives consecutive clips to consecutive keys, starting ten further on for each kind.
            // Kind 3 gets clips 31 to 70 and kind 4 gets 41 to 80, so they share thirty. The
            // modulus wraps inside the 600 clips: kind 59 starts at 591, reaches 600 at its tenth
            // key and goes on from 1. Adding 1 keeps id 0 out, as the clips below are numbered
            // from 1.
            for (size_t i = 0; i < keys.size(); ++i)
                actor.motions.emplace_back(keys[i], int16_t(1 + (kind * 10 + int(i)) % 600));
            module.actors.push_back(std::move(actor));
        }
        module.casts.resize(24);
        game.module = morvek_test::game_module(module);
        morvek_test::Mot mot;
        // Makes the clips the actors' motions refer to, ids 1 to 600, so no registered id lacks
        // its clip. The joint tracks are built with the clip's id, while the root track is built
        // the same way for all of them.
        for (int16_t id = 1; id <= 600; ++id) {
            morvek_test::MotClip clip{.id = id, .frames = 30, .root = morvek_test::ramp(30)};
            clip.joints.assign(15, morvek_test::ramp(30, id));
            mot.clips.push_back(std::move(clip));
            // One attack for each clip, found by the clip's id in `motion`. Its span, 3 to 9, lies
            // within the clip's 30 frames. The mask has just bit 9 set (512), the same number the
            // sword's registry entry gives as its joint.
            attacks.push_back({.motion = id, .power = 5, .start = 3, .end = 9, .mask = 1u << 9});
        }
        game.add_motions(0, 0, morvek_test::mot(mot));
        game.add_weapon_files({.registry = {{.id = kSword, .model = "katana", .joint = 9, .kind = 1, .radius = 30}},
                               .attacks = attacks,
                               .models = {{"katana", morvek_test::tagged_model(40)}},
                               .textures = morvek_test::texture_archive(morvek_test::small_tims(8))});
        // Covers the same range of kinds and builds the same names as the module's actors above;
        // the two loops have to change together, or an actor would be left without its model.
        for (int16_t kind = 3; kind < 63; ++kind)
            game.add_actor("kind" + std::to_string(kind), morvek_test::tagged_model(kind),
                           morvek_test::texture_archive(morvek_test::small_tims(4)));
        // Taken last, once the module, motions, weapons and actors have all been added.
        files = game.files();
    }
    // The input is made from the files held in this object. Both benchmarks keep the disc in a
    // local for as long as they use the input.
    morvek_assets::morvek2::DiscInput input() const { return game.input(files); }
};

// Isolates the moveset step of a second-game load: the registry is read once before any measuring
// and the voices are an empty default, so neither the child's peak nor the loop includes loading
// them.
void BM_Morvek2MovesetLoad(benchmark::State& state) {
    const Morvek2LibraryDisc disc;
    const auto input = disc.input();
    const auto registry = morvek_assets::morvek2::registry::Registry::load(input).value();
    const morvek_assets::morvek2::audio::Voices voices;
    record_peak(state, [&] {
        const auto loaded = library::morvek2::moveset::load(input, registry, voices);
        return std::string(loaded.ok() ? "" : loaded.error());
    });
    size_t kinds = 0;
    for (auto _ : state) {
        auto loaded = library::morvek2::moveset::load(input, registry, voices);
        if (!loaded.ok()) state.SkipWithError(loaded.error().c_str());
        // Zero after a failed load, since the skip above does not end the iteration.
        kinds = loaded.ok() ? loaded->size() : 0;
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["kinds"] = double(kinds);
}
BENCHMARK(BM_Morvek2MovesetLoad)->Unit(benchmark::kMillisecond);

// Times the second-game part of a library load on its own, without the first game's bodies.
void BM_LibraryLoadMorvek2(benchmark::State& state) {
    const Morvek2LibraryDisc disc;
    const auto input = disc.input();
    record_peak(state, [&] {
        library::Library l;
        const auto added = l.load_morvek2(input);
        return std::string(added.ok() ? "" : added.error());
    });
    size_t bodies = 0;
    for (auto _ : state) {
        // load_morvek2 adds to the library it is called on, so each pass starts from an empty one;
        // with a kept library the bodies of earlier passes would still be there and the count
        // would no longer be that of one load.
        library::Library l;
        const auto added = l.load_morvek2(input);
        if (!added.ok()) state.SkipWithError(added.error().c_str());
        bodies = l.bodies.size();
        benchmark::DoNotOptimize(l);
    }
    state.counters["bodies"] = double(bodies);
}
BENCHMARK(BM_LibraryLoadMorvek2)->Unit(benchmark::kMillisecond);

// ---- Fitting bodies ---------------------------------------------------------

namespace app = morvek_pc::visuals::appearance;
using morvek_core::math::Matrix;

// The kit's hero model (fifteen parts) posed by its mission's game, and a
// body of its shape with every joint a little further out.
struct Fitted {
    // The order of these members matters, because each initialiser reads the ones before it: the
    // player comes from the game, and the model from the game's assets by the player's mesh kind.
    // All three are references, so creating a Fitted copies only the model's parts into `body`.
    const morvek_core::game::Game& game = morvek_test::MissionKit::shared();
    const morvek_core::actor::Actor& player = game.player_actor();
    const std::vector<morvek_assets::model::Part>& model = game.assets.character_models().at(player.drawn_mesh_kind);
    app::Appearance body;

    Fitted() {
        body.parts = model;
        // Scales the second coordinate by 11/10 in integer arithmetic, multiplying first and
        // dropping the remainder: 100 becomes 110, -15 becomes -16, and an offset smaller than 10
        // in size stays as it is (9 gives 99 / 10 = 9).
        for (auto& part : body.parts) part.offset[1] = int16_t(part.offset[1] * 11 / 10);
        body.parents = app::parents(body.parts);
    }
};

// Fits the scaled body to the player's current pose again and again. The pose and the anchor do
// not change between passes, so each pass does the same work.
void BM_Retarget15(benchmark::State& state) {
    const Fitted f;
    // The player's first model is an index into the scene's models; its local matrix serves as the
    // anchor. The player must have at least one model for front() to be valid.
    const Matrix& anchor = f.game.scene.models[f.player.models.front()].local;
    for (auto _ : state) {
        auto fitted = app::retarget(f.body, f.model, f.player.part_matrices, anchor, std::nullopt);
        benchmark::DoNotOptimize(fitted);
    }
    state.counters["parts"] = double(f.body.parts.size());
}
BENCHMARK(BM_Retarget15)->Unit(benchmark::kNanosecond);

// Unlike the retarget benchmark, this passes the whole game rather than a model, matrices and an
// anchor picked out by hand.
void BM_Offsets15(benchmark::State& state) {
    const Fitted f;
    for (auto _ : state) {
        auto offsets = app::offsets(f.body, f.game, false, nullptr);
        benchmark::DoNotOptimize(offsets);
    }
}
BENCHMARK(BM_Offsets15)->Unit(benchmark::kNanosecond);

void BM_SkinPoseSet15(benchmark::State& state) {
    const Fitted f;
    // Created once outside the loop, so only the refilling of an existing pose is timed.
    app::skin::Pose pose = app::skin::Pose::create(f.model);
    for (auto _ : state) {
        pose.set(f.player.part_matrices, std::nullopt);
        // The pose is written in place and no result is handed on, so this makes the compiler
        // treat the writes as observed and keeps it from dropping them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkinPoseSet15)->Unit(benchmark::kNanosecond);

// One vertex bound to four joints.
void BM_SkinVertex(benchmark::State& state) {
    const Fitted f;
    app::skin::Pose pose = app::skin::Pose::create(f.model);
    // The pose has to be set before the loop, since the vertex call below reads its transforms.
    pose.set(f.player.part_matrices, std::nullopt);
    app::skin::Influence influence;
    influence.joints = {1, 2, 3, 4};
    // The four weights add up to 1, one for each joint in the same position of the list above.
    influence.weights = {0.4f, 0.3f, 0.2f, 0.1f};
    const std::array<float, 3> offset{10, -20, 30};
    morvek_pc::render_mesh::Vertex v{};
    for (auto _ : state) {
        // The vertex is skinned in place, so its position and normal are put back on each pass;
        // otherwise every pass would start from the previous one's result and the values would
        // drift. These few stores are part of the measured time.
        v.position = {1, 2, 3};
        v.normal = {0, 1, 0};
        app::skin::vertex(v, influence, offset, pose.transforms());
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SkinVertex)->Unit(benchmark::kNanosecond);

// ---- Building bodies and walking parts ---------------------------------------

// A body change's hitch: the library's NINJA, drawn from its own image.
void BM_AppearanceBuildLibrary(benchmark::State& state) {
    // The disc's assets are a temporary that is gone after this statement; from here on the
    // library is used without them. The load itself is not timed.
    const auto loaded = library::Library::load(library_disc());
    if (!loaded.ok()) return state.SkipWithError(loaded.error().c_str());
    const auto& game = morvek_test::MissionKit::shared();
    morvek_pc::settings::Graphics graphics;
    // Pack art is switched off and both packs passed below are empty, so the body and its image
    // come from the library alone.
    graphics.asset_pack = false;
    const morvek_pc::visuals::pack::Pack none;
    for (auto _ : state) {
        // The library is passed as a pointer to the loaded one. The game's assets are the shared
        // kit's, not those of the library variant.
        auto built = app::Appearance::build(game.assets, "disc:40", none, none, graphics, &*loaded);
        if (!built.ok()) return state.SkipWithError(built.error().c_str());
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_AppearanceBuildLibrary)->Unit(benchmark::kMillisecond);

// A model folder's body of fifteen 200-triangle meshes.
void BM_AppearanceBuildCustom(benchmark::State& state) {
    const morvek_test::TempDir dir;
    morvek_test::PackFolder folder(dir.path() / "pack");
    std::string obj;
    // 202 vertices are what 200 triangles need when each one reuses two vertices of the one before
    // it.
    for (int i = 0; i < 202; ++i) obj += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0\n";
    obj += "usemtl skin\n";
    // OBJ indices count from 1: the first face is 1 2 3 and the last is 200 201 202, the final
    // vertex written above.
    for (int i = 1; i <= 200; ++i) obj += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    folder.text("m.obj", obj);
    nlohmann::json parts = nlohmann::json::array();
    // All fifteen parts name the same mesh file, each placed 10 units further along the second
    // axis, which gives 15 × 200 = 3000 triangles in the body.
    for (int i = 0; i < 15; ++i) {
        nlohmann::json part = {{"file", "m.obj"}, {"position", {0, 10 * i, 0}}};
        // Chains each part to the one before it. Part 0 gets no parent and is the root.
        if (i) part["parent"] = i - 1;
        parts.push_back(part);
    }
    // The material name has to match the `usemtl` line of the mesh, and the model's key "runner"
    // has to match the "pack:runner" asked for in the loop.
    folder.manifest["materials"] = {{"skin", nlohmann::json::object()}};
    folder.manifest["player_models"] = {{"runner", {{"name", "Runner"}, {"parts", parts}}}};
    // Puts the manifest on disk; it must come after the last change to the manifest and before the
    // pack is loaded from the folder.
    folder.write();
    const auto pack = morvek_pc::visuals::pack::Pack::load(folder.root());
    if (!pack.ok()) return state.SkipWithError(pack.error().c_str());
    const auto& game = morvek_test::MissionKit::shared();
    const morvek_pc::visuals::pack::Pack none;
    for (auto _ : state) {
        // The reverse of the library benchmark: here the pack supplies the body and no library is
        // passed.
        auto built = app::Appearance::build(game.assets, "pack:runner", none, *pack, morvek_pc::settings::Graphics{}, nullptr);
        if (!built.ok()) return state.SkipWithError(built.error().c_str());
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_AppearanceBuildCustom)->Unit(benchmark::kMillisecond);

// The choice list over a library of 200 bodies.
void BM_Choices200(benchmark::State& state) {
    const auto loaded = library::Library::load(library_disc());
    if (!loaded.ok()) return state.SkipWithError(loaded.error().c_str());
    library::Library big;
    // Repeats the kit's bodies in turn until there are 200. With 60 bodies, for example, i = 60
    // takes the first again. The library must hold at least one body, as its count is the divisor.
    for (size_t i = 0; big.bodies.size() < 200; ++i) {
        library::Body body = loaded->bodies[i % loaded->bodies.size()];
        // The running number keeps repeated bodies from sharing a key: copies of one body end in
        // "#0", "#60" and so on.
        body.key += "#" + std::to_string(i);
        big.bodies.push_back(std::move(body));
    }
    const auto& game = morvek_test::MissionKit::shared();
    const morvek_pc::visuals::pack::Pack none;
    for (auto _ : state) {
        auto listed = app::choices(game, none, &big);
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_Choices200)->Unit(benchmark::kMicrosecond);

// One part walk of the kit's full-cast mission: no model set, the player in
// a retargeted body, in a skinned body of the model's shape, and in a
// retargeted skinned body beside a cast of four in a skinned body of theirs
// with the kit's equipment.
void BM_VisitParts(benchmark::State& state) {
    // A copy of the shared game, because the cast case clears actor flags and adds visible actors,
    // which must not reach the other benchmarks.
    auto game = morvek_test::MissionKit::shared(true);
    const auto& player = game.player_actor();
    const auto& model = game.assets.character_models().at(player.drawn_mesh_kind);
    morvek_pc::visuals::models::Models models;
    app::Appearance body;
    body.parts = model;
    const bool cast = state.range(0) == 3;
    // Hangs part 4 directly on the first part, so that the body's joint tree can differ from the
    // model's. Case 2 leaves the tree alone, which keeps it in the model's shape.
    if (state.range(0) == 1 || cast) body.parts[4].parent = body.parts[0].number;
    for (auto& part : body.parts) part.offset[1] = int16_t(part.offset[1] * 11 / 10);
    body.parents = app::parents(body.parts);
    // Made from the body's own parts after their offsets and parents are final.
    if (state.range(0) >= 2) body.meshes.pose = app::skin::Pose::create(body.parts);
    if (cast) {
        app::Appearance worn = body;
        // Four guards shown, as a cinematic shows the actors it binds: the
        // mission keeps its guards left out of the drawing until then.
        std::map<uint64_t, app::cast::Actor> actors;
        // Goes over a copy of the live list, so that nothing done to the roster inside the loop
        // can disturb the walk.
        for (const size_t index : std::vector<size_t>(game.roster.live)) {
            auto* actor = game.roster.get_mut(index);
            if (index == game.player || !actor || actors.size() == 4) continue;
            // Clears bit 0x80, which keeps the guard out of the drawing, and leaves the other
            // bits: 0x0081 becomes 0x0001. The actor is also put on the visible list.
            actor->attribute &= uint16_t(~0x80);
            game.visible_actors.push_back(index);
            // Keyed by the actor's id, not by its index in the roster.
            actors[actor->id] = app::cast::Actor{morvek_test::kit_equipment(), 0};
        }
        if (actors.size() != 4) state.SkipWithError("the kit's mission has fewer than four guards");
        models.cast = app::cast::Cast::create({std::move(worn)}, std::move(actors));
    }
    models.player = std::move(body);
    // Case 0 measures the walk without a set, even though `models` has been filled by now.
    const morvek_pc::render_mesh::ModelSet* set = state.range(0) == 0 ? nullptr : &models;
    size_t parts = 0, visits = 0, worn = 0;
    // The addresses of the cast body's geometry, collected once the cast is in its final place.
    // The visitor compares against them to tell parts drawn from that body from the rest. Without
    // a cast the set stays empty and the cast_parts counter is 0.
    std::set<const morvek_assets::model::Geometry*> cast_geometry;
    if (const auto* c = models.actor_cast())
        for (const auto& part : c->appearances.front().parts) cast_geometry.insert(part.geometry.data());
    for (auto _ : state) {
        // Reset on every pass, so the counters describe one walk and not the sum over all
        // iterations.
        parts = 0;
        visits = 0;
        worn = 0;
        app::visit_parts(game, cast, set, nullptr,
                         [&](const morvek_pc::visuals::interpolation::Part&, morvek_pc::render_mesh::Geometries g,
                             const Matrix& m) {
                             // One visit can bring several geometries, so this total may be higher
                             // than the number of visits.
                             parts += g.size();
                             ++visits;
                             worn += cast_geometry.contains(g.data());
                             benchmark::DoNotOptimize(m);
                         });
    }
    state.counters["geometries"] = double(parts);
    state.counters["visits"] = double(visits);
    state.counters["cast_parts"] = double(worn);
}
BENCHMARK(BM_VisitParts)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// One call of a part visitor through the walk's callback type: the walk
// makes two per visited part (the roster's and the caller's).
void BM_PartCallbackCall(benchmark::State& state) {
    const morvek_pc::visuals::interpolation::Part key{morvek_pc::visuals::interpolation::part::Actor{}};
    const Matrix matrix{};
    size_t calls = 0;
    // Wrapped in the callback type before the loop, so only calls through it are timed, not its
    // construction.
    const morvek_pc::render_mesh::PartCallback visitor =
        [&](const morvek_pc::visuals::interpolation::Part&, morvek_pc::render_mesh::Geometries, const Matrix& m) {
            ++calls;
            benchmark::DoNotOptimize(m);
        };
    for (auto _ : state) {
        // The geometry list is empty and the matrix all zeros; the visitor does no arithmetic on
        // them, so what remains is the cost of the call.
        visitor(key, {}, matrix);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_PartCallbackCall)->Unit(benchmark::kNanosecond);

// The moves file: a document of the longest tracks the check allows (241
// keys each), padded with white space to the 2 MiB limit, read and checked;
// and the fixture's twelve moves written.
void BM_MovesFileDecode2MiB(benchmark::State& state) {
    morvek_assets::morvek2::Moves moves = morvek_test::brennomar_moves();
    for (auto& move : moves.attacks) {
        const auto longest = [](std::vector<morvek_assets::motion::Key>& keys) {
            // Gives every track exactly 241 keys and then overwrites them all, old ones included.
            // The second field is the key's index, so it rises from 0 to 240. The first value runs
            // from -30000 to -28320, well within 16 bits.
            keys.resize(241);
            for (size_t t = 0; t < keys.size(); ++t)
                keys[t] = {{int16_t(-30000 + int(t) * 7), int16_t(12345 - int(t)), int16_t(-999)}, int16_t(t)};
        };
        longest(move.clip.root);
        for (auto& bone : move.clip.bones) longest(bone);
    }
    morvek_assets::Bytes bytes = morvek_pc::sheathing::imports::encode(moves).value();
    // Has to be tested before the resize below, which would cut a longer document short instead of
    // padding it.
    if (bytes.size() > morvek_pc::sheathing::imports::kMovesFileLimit) {
        state.SkipWithError("the document outgrew the limit");
        return;
    }
    bytes.resize(morvek_pc::sheathing::imports::kMovesFileLimit, ' ');
    for (auto _ : state) {
        auto read = morvek_pc::sheathing::imports::decode(bytes);
        if (!read.ok()) {
            state.SkipWithError(read.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(read);
    }
    // Counts the padding too: each iteration reads the full padded size, so the rate is for a file
    // at the limit.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MovesFileDecode2MiB)->Unit(benchmark::kMillisecond);

// Writes the fixture's moves as they are, without the lengthened tracks of the decoding benchmark,
// and reports the size of the last document written.
void BM_MovesFileEncode(benchmark::State& state) {
    const morvek_assets::morvek2::Moves moves = morvek_test::brennomar_moves();
    size_t size = 0;
    for (auto _ : state) {
        auto bytes = morvek_pc::sheathing::imports::encode(moves);
        size = bytes.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_MovesFileEncode)->Unit(benchmark::kMicrosecond);

// ---- The player's settings and imported actors ---------------------------

// A game of the library kit: stage 0 for hero 0 in layout 1.
morvek_assets::Result<morvek_core::game::Game> library_game(const morvek_assets::game::GameAssets& assets) {
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    auto mission = MORVEK_TRY(morvek_assets::stage::MissionAssets::load_equipped(
        assets, main, 0, 0, 1, morvek_assets::script::Language::English, 0));
    // A fixed seed and call count, so each game made here begins from the same random state.
    morvek_core::random::Random random(0);
    random.calls = 1;
    return morvek_core::game::Game::with_random(std::move(mission), main, 0, random);
}

// The settings sync the shell runs with settings already applied: the
// moves, weapon and voice of one body, nothing to change.
void BM_ApplyPlayerUnchanged(benchmark::State& state) {
    const auto assets = library_disc();
    const auto loaded = library::Library::load(assets);
    auto game = library_game(assets);
    if (!loaded.ok() || !game.ok()) return state.SkipWithError("the kit did not load");
    morvek_pc::settings::Settings settings;
    settings.model_moveset = true;
    // All three choices name one body, so its moves, weapon and voice are applied together.
    settings.player_model = settings.weapon_model = settings.voice_model = "disc:16";
    // This first call makes the actual change outside the timed loop. The loop repeats it with the
    // same settings on the same game and so measures just the finding that nothing is left to do.
    const auto first = loaded->apply_player(*game, settings);
    if (!first.ok()) return state.SkipWithError(first.error().c_str());
    for (auto _ : state) {
        auto applied = loaded->apply_player(*game, settings);
        benchmark::DoNotOptimize(applied);
    }
}
BENCHMARK(BM_ApplyPlayerUnchanged)->Unit(benchmark::kNanosecond);

// One card's preview painted: a fifteen-part library body on its idle clip,
// sampled, posed, sorted and added to the canvas (per card per frame).
void BM_PickerPreviewPaint(benchmark::State& state) {
    const auto assets = library_disc();
    const auto loaded = library::Library::load(assets);
    const auto game = library_game(assets);
    if (!loaded.ok() || !game.ok()) return state.SkipWithError("the kit did not load");
    const morvek_pc::visuals::pack::Pack none;
    const library::Body* body = nullptr;
    // Keeps the first match, since later bodies are passed over once `body` is set. The pointer
    // leads into the loaded library, which stays in place until the end.
    for (const auto& b : loaded->bodies)
        if (!body && b.parts.size() == 15 && b.idle) body = &b;
    if (!body) return state.SkipWithError("the kit library has no fifteen-part body with an idle clip");
    auto preview = morvek_pc::visuals::appearance::picker::Preview::create(body->key, *game, none, &*loaded,
                                                                           std::nullopt);
    if (!preview.ok()) return state.SkipWithError(preview.error().c_str());
    double time = 0;
    size_t triangles = 0;
    for (auto _ : state) {
        // A new canvas for every pass, so its vertices are those of one paint and the triangle
        // count does not grow.
        auto canvas = morvek_pc::frontend::draw::Frame::create({1280, 720}, nullptr);
        preview->paint({0, 0, 100, 118}, canvas, time);
        // Moves on by a thirtieth of a second, so successive paints sample different moments of
        // the clip; thirty passes make one second.
        time += 1.0 / 30;
        // Three vertices make a triangle: 300 vertices count as 100.
        triangles = canvas.vertices.size() / 3;
        benchmark::DoNotOptimize(canvas);
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_PickerPreviewPaint)->Unit(benchmark::kMicrosecond);

// One actor import that misses the cache: the pause of "Place new actor".
void BM_ImportActorMiss(benchmark::State& state) {
    const auto assets = library_disc();
    const auto loaded = library::Library::load(assets);
    const auto game = library_game(assets);
    if (!loaded.ok() || !game.ok()) return state.SkipWithError("the kit did not load");
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs an untouched game and an empty cache. With a kept cache the second
        // import would find the actor already there and no longer be a miss. Both are made while
        // the clock is stopped.
        auto copy = *game;
        std::map<std::string, library::import::Imported> cache;
        state.ResumeTiming();
        auto imported = library::import::import_actor(copy, *loaded, "disc:16", cache);
        if (!imported.ok()) return state.SkipWithError(imported.error().c_str());
        benchmark::DoNotOptimize(imported);
    }
}
BENCHMARK(BM_ImportActorMiss)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A change of the movement settings: sheathing with Murreth's attacks from
// the kit's disc installed on a fresh player (the motion files, the
// character table and the stage's cast read), then walking.
void BM_SheathingConfigureMurreth(benchmark::State& state) {
    const auto assets = morvek_test::MissionKit().game_assets();
    if (!assets.ok()) return state.SkipWithError(assets.error().c_str());
    const morvek_core::game::Game base = morvek_test::MissionKit::shared();
    const morvek_core::game::sheathing::Settings settings{
        .enabled = true, .unarmed = true, .unarmed_style = morvek_core::game::sheathing::UnarmedStyle::Murreth};
    for (auto _ : state) {
        state.PauseTiming();
        // Installed on a new copy each time, because the player of the previous pass already has
        // the sheathing set up. The copying is kept out of the measurement.
        morvek_core::game::Game game = base;
        state.ResumeTiming();
        const auto done = morvek_pc::sheathing::configure(game, *assets, settings);
        if (!done.ok()) return state.SkipWithError(done.error().c_str());
        benchmark::DoNotOptimize(game.player_actor().sheathing);
    }
}
BENCHMARK(BM_SheathingConfigureMurreth)->Unit(benchmark::kMillisecond);

// Follows the same pattern as the sheathing benchmark: a copy of the base game with the clock
// stopped, then one timed switch-on.
void BM_WalkingConfigure(benchmark::State& state) {
    const auto assets = morvek_test::MissionKit().game_assets();
    if (!assets.ok()) return state.SkipWithError(assets.error().c_str());
    const morvek_core::game::Game base = morvek_test::MissionKit::shared();
    for (auto _ : state) {
        state.PauseTiming();
        morvek_core::game::Game game = base;
        state.ResumeTiming();
        const auto done = morvek_pc::walking::configure(game, *assets, true);
        if (!done.ok()) return state.SkipWithError(done.error().c_str());
        benchmark::DoNotOptimize(game.walking);
    }
}
BENCHMARK(BM_WalkingConfigure)->Unit(benchmark::kMillisecond);

// The per-update rule, over tilts that change every call.
void BM_WalkingRequested(benchmark::State& state) {
    float tilt = 0.0f;
    bool walking = false;
    for (auto _ : state) {
        // Climbs in steps of 0.0137 and returns to 0 after passing 1: the 73rd step reaches about
        // 1.0001, and the next call starts over.
        tilt = tilt > 1.0f ? 0.0f : tilt + 0.0137f;
        // The last answer goes back in as the current state, so each call depends on the one
        // before, as it would from update to update.
        walking = morvek_pc::walking::requested(0, tilt, 50, walking);
        benchmark::DoNotOptimize(walking);
    }
}
BENCHMARK(BM_WalkingRequested);

}  // namespace

// A frame of the picker in its dedicated view at 1280 × 720 with a screen
// of 24 cards (8 columns, 3 rows), every preview built before: the tabs,
// the search, the layout, each card's paint and the one canvas.
void BM_PickerShowFrame(benchmark::State& state) {
    namespace picker = morvek_pc::visuals::appearance::picker;
    const auto assets = library_disc();
    const auto loaded = library::Library::load(assets);
    const auto game = library_game(assets);
    if (!loaded.ok() || !game.ok()) return state.SkipWithError("the kit did not load");
    const morvek_pc::visuals::pack::Pack none;
    morvek_pc::settings::menu::Menu menu;
    menu.picker_open = true;
    // Takes up to 24 bodies of source class 0. If there are none, the list stays empty, as the
    // loop below checks for that before it reads the first entry.
    for (const auto& b : loaded->bodies)
        if (picker::source_class(b.key) == 0 && menu.bodies.size() < 24) menu.bodies.push_back({b.key, b.label});
    // Short of 24 bodies, aliases of the first fill the screen.
    for (size_t n = 0; !menu.bodies.empty() && menu.bodies.size() < 24; ++n)
        menu.bodies.push_back({menu.bodies.front().key + "#" + std::to_string(n), "Alias"});
    morvek_pc::settings::Settings settings;
    // Outlives the frames and holds the previews and the painted canvas; the State in the lambda
    // is made anew each frame and works on this object.
    picker::Picker kept;
    std::vector<morvek_pc::settings::overlay::Edit> edits;
    morvek_test::GuiHarness gui(1280, 720);
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1016, 720));
        ImGui::Begin("Picker", nullptr, ImGuiWindowFlags_NoDecoration);
        picker::State view{std::nullopt, kept, none, *game, &*loaded};
        view.show(*gui.context(), menu, settings, edits);
        ImGui::End();
    };
    // One frame outside the timing builds the previews, so the loop measures frames that find them
    // ready.
    gui.frame(body);
    const size_t cards = kept.previews.size();
    for (auto _ : state) {
        gui.frame(body);
        benchmark::DoNotOptimize(kept.painted);
    }
    state.counters["cards"] = double(cards);
    // Either the painted result or its frame may be absent, in which case the counter is 0.
    state.counters["triangles"] =
        kept.painted && kept.painted->paint.frame ? double(kept.painted->paint.frame->vertices.size() / 3) : 0;
}
BENCHMARK(BM_PickerShowFrame)->Unit(benchmark::kMillisecond);
