/*
 * Loads the models, labels and texture memory of one area into a Source and caches it by game and
 * stage. load() picks one of two loaders, which build the same structure from quite different
 * inputs: the running game's own assets, or the selected second disc and a build profile. A Source
 * enters the map only when it is complete, and find() then hands out a pointer into that map.
 */
#include "pc/level_editor/assets.h"

#include <span>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/level.h"
#include "assets/script/language.h"
#include "assets/stage/mission_assets.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/source/disc_source.h"
#include "pc/startup/supported_build.h"

namespace morvek_pc::level_editor::assets {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::texture::Vram;

// Hero 0, layout 1 and neither option: the objects do not depend on them.
constexpr uint16_t kHero = 0;
constexpr uint32_t kLayout = 1;

Result<Source> first_game(const morvek_assets::AssetReader& game, uint64_t stage) {
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(game.main_executable()));
    morvek_assets::stage::MissionAssets mission = MORVEK_TRY(morvek_assets::stage::MissionAssets::load_equipped(
        game, main, size_t(stage), kHero, kLayout, morvek_assets::script::Language::English, 0));
    Source out;
    out.prefix = "stages/" + mission.stage.folder + "/objects";
    // Taken over when the mission was its only holder; otherwise a list of
    // the source's own.
    std::shared_ptr<const Parts> objects = std::move(mission.objects);
    // The pointer was moved out of the mission above, so a count of 1 means that nothing else
    // shares the list. A shared list is copied instead.
    out.parts = objects.use_count() == 1 ? std::move(objects) : std::make_shared<const Parts>(*objects);
    out.names = std::move(mission.object_names.edit());
    out.vram = std::make_shared<const Vram>(std::move(mission.vram));
    return out;
}

Result<Source> second_game(uint64_t map, const ProfileSource& profile) {
    const morvek2::discs::Discs registry = morvek2::discs::Discs::read();
    if (!registry.selected) return fail("Connect your Morvek 2 disc from the game launcher");
    // The braces are evaluated in order, so the disc is opened before the profile is asked for.
    morvek_assets::morvek2::DiscInput input{
        MORVEK_TRY(source::platform::open_disc_recording(*registry.selected, nullptr)), MORVEK_TRY(profile())};
    // The loader refuses indexes above 23 itself; larger values stay above.
    const uint32_t index = map > UINT32_MAX ? UINT32_MAX : uint32_t(map);
    auto level = MORVEK_TRY(morvek_assets::morvek2::level::Level::load_variant(
        input, index, morvek_assets::morvek2::level::Variant::Base, std::nullopt));
    Parts props = std::move(level.object_models.edit());
    // Shading has to go in here, while the parts can still be changed; the Source holds them as
    // const.
    level.shading.apply(std::span<morvek_assets::model::Part>(props));
    Source out;
    out.prefix = format("morvek2/map{}/props", map);
    out.names.reserve(props.size());
    // Names the parts before `props` is moved away on the next step, which would leave nothing to
    // count.
    for (size_t i = 0; i < props.size(); ++i) out.names.push_back(morvek2_label(map, i));
    out.parts = std::make_shared<const Parts>(std::move(props));
    out.vram = std::make_shared<const Vram>(std::move(level.vram.edit()));
    return out;
}

}  // namespace

const Parts& Source::part_list() const {
    // Static, so that the reference stays valid after the call when a Source has no parts.
    static const Parts empty;
    return parts ? *parts : empty;
}

std::string morvek2_label(uint64_t map, uint64_t part) {
    return format("Morvek 2 \u00b7 Area {:02} \u00b7 Object {}", map, part);
}

Status SceneryLibrary::load(const morvek_assets::AssetReader& game, project::Game which, uint64_t stage) {
    // The profile is passed as a function, so it is read only when a second-game area really has
    // to be loaded.
    return load(game, which, stage, [] { return startup::morvek2_supported_build(); });
}

Status SceneryLibrary::load(const morvek_assets::AssetReader& game, project::Game which, uint64_t stage,
                            const ProfileSource& profile) {
    const Key key{which, stage};
    if (sources_.contains(key)) return {};
    Source loaded = which == project::Game::Morvek ? MORVEK_TRY(first_game(game, stage))
                                                   : MORVEK_TRY(second_game(stage, profile));
    // std::map keeps its entries in place, so pointers from find() stay valid while later loads
    // add other areas.
    sources_.emplace(key, std::move(loaded));
    return {};
}

const Source* SceneryLibrary::find(project::Game which, uint64_t stage) const {
    const auto found = sources_.find({which, stage});
    return found == sources_.end() ? nullptr : &found->second;
}

}  // namespace morvek_pc::level_editor::assets
