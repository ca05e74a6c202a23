// A clip's game in a known, repeatable starting state: a plain mission
// settled for a second, a recording's own start and first updates, or a
// rolled randomizer round with the player placed as the clip asks.
#include <algorithm>
#include <string>

#include "assets/format.h"
#include "core/clock.h"
#include "core/items/kind.h"
#include "pc/demo/player.h"
#include "pc/randomizer/config.h"
#include "pc/session/input_recording.h"
#include "pc/session/replay.h"
#include "pc/storage/storage.h"

namespace morvek_pc::demo {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_core::game::Game;
using Name = catalog::Feature::Name;
using Loaded = std::pair<Game, session::Options>;

// No scripted stage event runs during a clip.
void reset_events(Game& game) { game.events = {}; }

// Steps with no buttons held. A failing step ends the loop at once, leaving the game advanced by
// the steps before it.
morvek_assets::Status settle(Game& game, int updates) {
    for (int i = 0; i < updates; ++i) MORVEK_TRY(game.step(0));
    return {};
}

morvek_assets::Result<Loaded> plain(const catalog::Clip& clip, const morvek_assets::game::GameAssets& assets,
                                    std::optional<morvek_assets::script::Language> language) {
    session::Options options;
    options.mission = clip.mission;
    options.character = clip.character;
    options.layout = 1;
    options.language = language;
    session::Equipment inventory = session::kDefaultEquipment;
    // The alternate outfit replaces the default equipment rather than adding to it: the inventory
    // is emptied first, so the outfit byte is the one entry set.
    if (clip.alternate_outfit) {
        inventory = {};
        inventory[session::kOutfitByte] = 255;
    }
    Game game = MORVEK_TRY(options.load_equipped(assets, session::kDefaultSeed, inventory));
    // A cinematics clip starts at the mission's opening exactly as loaded.
    if (clip.feature.name != Name::Cinematics) {
        // Events are cleared before settling, otherwise a scripted one could run within those 30
        // updates.
        reset_events(game);
        MORVEK_TRY(settle(game, 30));
    }
    // Items are granted after loading and settling, on top of the equipment the game was loaded
    // with.
    if (clip.feature.name == Name::GrenadeLight)
        MORVEK_TRY(game.set_inventory(size_t(morvek_core::items::kind::Kind::Grenade), 255));
    if (clip.feature.name == Name::VeskLight)
        MORVEK_TRY(game.set_inventory(size_t(morvek_core::items::kind::Kind::FireBreath), 255));
    return Loaded{std::move(game), options};
}

// Plays the first `skip` updates of a recording's runs and answers the
// `keep` masks after them, one per update, without spelling out the skipped
// ones.
morvek_assets::Result<std::vector<uint16_t>> play_and_keep(Game& game, const std::vector<session::InputRun>& runs,
                                                           uint64_t skip, uint64_t keep) {
    std::vector<uint16_t> kept;
    kept.reserve(keep);
    // Walks the runs tick by tick with one shared countdown, so the boundary may fall inside a
    // run. With runs of 10 and 20 ticks, a skip of 12 and a keep of 5, it steps the whole first
    // run and two ticks of the second, then keeps the next five masks without stepping them.
    for (const session::InputRun& run : runs) {
        for (uint64_t i = 0; i < run.ticks; ++i) {
            if (skip > 0) {
                MORVEK_TRY(game.step(run.buttons));
                --skip;
            } else if (kept.size() < keep) {
                kept.push_back(run.buttons);
            } else {
                return kept;
            }
        }
    }
    // Reached when the runs end first or exactly at the last kept mask; the list may then be
    // shorter than asked, so the caller checks the total beforehand.
    return kept;
}

}  // namespace

morvek_assets::Result<std::pair<Game, session::Options>> Player::load_game(
    const morvek_assets::game::GameAssets& assets, std::optional<morvek_assets::script::Language> language,
    const visuals::appearance::library::Library* library) {
    // Both are cleared before anything can fail, so a failed load never leaves the previous clip's
    // inputs or round behind. A clip with a recording takes that path even if it also has a
    // randomizer scene.
    recorded.reset();
    randomized.reset();
    const catalog::Clip* c = clip();
    if (!c) return fail("The showcase has no clip to play");
    const catalog::Clip& clip = *c;

    if (clip.recording) {
        const std::string path = clip.recording->path.string();
        auto bytes = storage::read(clip.recording->path, session::kInputFileLimit);
        if (!bytes.ok()) return fail(format("{}: {}", path, bytes.error()));
        const std::string text(bytes->begin(), bytes->end());
        const std::optional<recording::Start> start = MORVEK_TRY(recording::Start::parse(text));
        if (!start) return fail("Demo recordings need a self-contained header");
        // The game is built from the recording's own options, so a clip that names another mission
        // or character is refused here, before loading.
        if (start->options.mission != clip.mission || start->options.character != clip.character)
            return fail(format("Demo '{}' mission/character differ from its recording", clip.id));
        const std::vector<session::InputRun> runs = MORVEK_TRY(session::parse_inputs(recording::whole_lines(text)));
        const uint64_t kept = uint64_t(clip.seconds) * morvek_core::clock::kUpdatesPerSecond;
        // The recording has to cover the skipped lead-in as well as the clip. At 30 updates a
        // second, a 10 second clip starting at tick 300 needs 600 ticks.
        const uint64_t needed = kept + clip.recording->start_tick;
        uint64_t total = 0;
        for (const session::InputRun& run : runs) total += run.ticks;
        if (total < needed) return fail(format("Demo '{}' needs recorded inputs through tick {}", clip.id, needed));
        session::Equipment inventory = start->inventory;
        Game game = MORVEK_TRY(start->options.load_equipped(assets, start->seed, inventory));
        // The returned game already stands at the start tick, and the kept masks begin with the
        // update that follows it.
        recorded = MORVEK_TRY(play_and_keep(game, runs, clip.recording->start_tick, kept));
        return Loaded{std::move(game), start->options};
    }

    if (clip.randomizer) {
        const randomized::Scene& scene = *clip.randomizer;
        if (!library) return fail("Randomizer demo needs the full model library");
        auto [game, plan] = MORVEK_TRY(scene.run.load(assets, *library));
        if (plan.mission != clip.mission || plan.character != clip.character)
            return fail(format("Demo '{}' mission/character differ from the randomizer roll", clip.id));
        // Order matters: events go first so none run while settling, and the player is placed and
        // turned before the 30 updates so that they play out at the new spot.
        reset_events(game);
        if (scene.spawn) MORVEK_TRY(game.teleport_player({(*scene.spawn)[0], (*scene.spawn)[1], (*scene.spawn)[2]}, true));
        if (scene.facing) game.player_actor().rotation[1] = *scene.facing;
        MORVEK_TRY(settle(game, 30));
        if (scene.item) {
            const morvek_core::items::kind::Kind kind = MORVEK_TRY(morvek_core::items::kind::try_from(*scene.item));
            const size_t k = size_t(kind);
            // The size test must come first, because the kind is used as an index into the
            // inventory. A zero count means the roll did not grant the item, and the clip fails
            // rather than adding it.
            if (k >= game.player_actor().inventory.size() || game.player_actor().inventory[k] == 0)
                return fail(format("Randomizer roll does not include item {}",
                                   enum_names(morvek_core::items::kind::Kind{})[k]));
            // The selected kind and the cursor are set together so that both name the same item.
            game.hud.selected = kind;
            game.hud.cursor = k;
        }
        session::Options options;
        options.mission = plan.mission;
        options.layout = plan.layout;
        options.character = plan.character;
        // Capped before the cast: a plan difficulty of 3 becomes 2. The language below comes from
        // the run's rules, not from the caller's argument.
        options.difficulty = morvek_core::ai::Difficulty(std::min<uint8_t>(plan.difficulty, 2));
        options.language = randomizer::config::game_language(scene.run.document.rules.language);
        randomized = campaign::Randomized{scene.run, plan, options, plan.seed};
        std::vector<uint16_t> inputs;
        // Expands frame counts into one mask per update: {3, 0x1000} then {2, 0} gives three masks
        // of 0x1000 and two of 0.
        for (const auto& [frames, buttons] : scene.inputs) inputs.insert(inputs.end(), frames, buttons);
        recorded = std::move(inputs);
        return Loaded{std::move(game), options};
    }

    // Neither recorded inputs nor a randomized round is set on this path.
    return plain(clip, assets, language);
}

}  // namespace morvek_pc::demo
