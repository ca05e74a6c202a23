/*
 * Builds a session of the second game's engine on a stage of the main game. Source::open keeps the
 * opened disc together with the chosen stage, and Source::session turns them into a mission, a
 * running game, converted assets and finally a world with its bank, audio and director. Each step
 * feeds the next, so their order matters, and the first failure ends the build with its error.
 */
#include "pc/morvek2/native/dravel_source.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/morvek2/audio.h"
#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "core/random.h"
#include "pc/morvek2/native/dravel.h"
#include "pc/startup/disc.h"

namespace morvek_pc::morvek2::native {

namespace m2 = morvek_core::morvek2;
using morvek_assets::fail;

Result<Bank> dravel_bank(const DiscInput& disc, const m2::world::assets::Assets& assets, size_t hero) {
    auto audio = MORVEK_TRY(morvek_assets::morvek2::audio::Audio::load(disc, uint32_t(hero), kDravelSoundArea));
    Bank bank = std::move(audio.bank);
    // Cut before the guards' programs are added, since a later cut would drop them too. A bank of
    // 8 programs shrinks to 5; one with fewer is left as it is, not padded.
    if (bank.programs.size() > kDravelAreaPrograms) bank.programs.resize(kDravelAreaPrograms);
    const std::vector<int16_t>& guards = assets.cast;
    const auto voices = MORVEK_TRY(morvek_assets::morvek2::audio::voices_for(disc, assets.resources.registry, guards));
    for (const int16_t guard : guards) {
        const auto voice = voices.find(guard);
        // A kind fails both when it has no entry and when its entry is null. The cast to 16
        // unsigned bits in the message prints a kind of -1 as 0xffff.
        if (voice == voices.end() || !voice->second)
            return fail(morvek_assets::format("Missing imported guard voice 0x{:x}", uint16_t(guard)));
        // A voice set holds its program as program 0.
        MORVEK_TRY(bank.import_program(*voice->second->bank, 0));
    }
    return bank;
}

}  // namespace morvek_pc::morvek2::native

namespace morvek_pc::morvek2::native::dravel {

Result<Source> Source::open(const std::filesystem::path& path, uint64_t stage, uint16_t character, uint64_t layout,
                            morvek_assets::script::Language language) {
    // Without page recording; the four game files verified.
    morvek_assets::game::GameAssets assets = MORVEK_TRY(startup::open(path));
    // The values follow the order of Source's fields, where layout comes before character, unlike
    // in the parameter list.
    return Source{std::move(assets), path, false, stage, layout, character, language};
}

Result<Session> Source::session(const DiscInput& disc, const m2::world::Start& start, bool alternate,
                                uint16_t water_depth) const {
    // The mission loader reads the stage through the parsed executable, so
    // it is parsed first.
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    auto mission = MORVEK_TRY(morvek_assets::stage::MissionAssets::load_equipped(
        assets, main, size_t(stage), character, uint32_t(layout), language, int8_t(flag)));
    auto game = MORVEK_TRY(morvek_core::game::Game::with_random(std::move(mission), main, character,
                                                                 morvek_core::random::Random(start.seed)));
    auto [converted, world_layout] =
        MORVEK_TRY(m2::world::assets::Assets::dravel_campaign(disc, game, start.hero, alternate));
    // The depth goes into the converted collision before the world is created from these assets.
    MORVEK_TRY(converted.level.collision.edit().set_dravel_water_depth(water_depth));
    Bank bank = MORVEK_TRY(dravel_bank(disc, converted, start.hero));
    auto world = MORVEK_TRY(m2::world::World::create(world_layout, start, converted));
    // A player id outside the instances is passed over without an error.
    if (world.player_id < world.instances.size()) world.instances[world.player_id].cast_slot = kRegisteredVoiceGroup;
    // Needs the game before the director takes it over in the next step.
    Audio audio = MORVEK_TRY(Audio::create(*this, game));
    // The director takes the `Game`.
    auto director = MORVEK_TRY(m2::world::dravel::Director::create(std::move(game), world, converted));
    // World and assets are moved only now, because creating the director still reads both.
    Session session = Session::from_parts(std::move(world), std::move(converted),
                                          std::make_shared<const Bank>(std::move(bank)));
    session.director = Scene{std::move(director), std::move(audio)};
    return session;
}

}  // namespace morvek_pc::morvek2::native::dravel
