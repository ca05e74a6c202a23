/*
 * Turns a rules document and a round number into one concrete plan, and the plan into a game ready
 * to play. Choices draw from streams opened under their own label, round and index, so a draw
 * added to one does not shift the others. Loading builds the mission from the plan, rerolls
 * pickups while the mission is still loose data, creates the game, equips the player, then rolls
 * the enemies and applies the moveset. Runs also travel as text, where a bare rules document is
 * read as round 0.
 */
#include "pc/randomizer/generate.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "assets/codec_json.h"
#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/json_read.h"
#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/appearance/library/import.h"

namespace morvek_pc::randomizer::generate {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

constexpr uint64_t kGrapplingHook = 0;
constexpr uint64_t kArmour = 19;
constexpr uint8_t kUnlimited = 255;
// Pickup kinds from the armour up are the mission's own objects.
constexpr uint32_t kFirstKeptPickup = 19;
// Candidates of a rerolled pickup: the items 1 to 18.
constexpr uint64_t kLastPickupItem = 18;
// The item slots a plan sets on the player, below the armour.
constexpr size_t kPlayerSlots = 19;
constexpr int16_t kUntouchedKind = 169;
constexpr uint8_t kNoEventActor = 255;
// The second game's missions below this number are its own maps, without
// layouts.
constexpr uint64_t kFirstImportedStage = 100;

// The standard loadout: (main-game slot, second-game slot, count).
struct Standard {
    size_t main;
    size_t morvek2;
    uint8_t count;
};
// The same entry lands in a different slot in each game: the first puts 10 into slot 1 of the main
// game but into slot 4 of the second.
constexpr Standard kStandardLoadout[] = {{1, 4, 10}, {2, 5, 5}, {3, 1, 2}};

std::vector<uint8_t> plan_inventory(const config::Document& document, Source source, uint32_t round) {
    const config::Rules& r = document.rules;
    std::vector<uint8_t> inventory(source.is_morvek2() ? 21 : 20, 0);
    if (r.equipment) {
        std::vector<uint64_t> allowed;
        // A guaranteed grapple stays out of the draw, so that it does not use up one of the drawn
        // types; the end of the function adds it.
        for (const auto& [item, name] : source.items())
            if (!r.blocked_items.contains(item) && !(item == kGrapplingHook && r.keep_grapple)) allowed.push_back(item);
        random::Random choice = document.random(round, "item-choice", 0);
        // Shuffling and then taking the front gives distinct items. The number of types has its
        // own stream, so the shuffled order does not depend on how many are taken.
        choice.shuffle(allowed);
        random::Random types = document.random(round, "item-types", 0);
        const uint16_t drawn_types = r.item_types.draw(types);
        const size_t k = std::min<size_t>(drawn_types, allowed.size());
        for (size_t n = 0; n < k; ++n) {
            const uint64_t item = allowed[n];
            uint8_t count = kUnlimited;
            if (item == kArmour) {
                count = 1;
            } else if (item != kGrapplingHook && !r.infinite_items) {
                // The stream is indexed by item number and not by n, so an item's quantity is the
                // same wherever the shuffle puts it.
                random::Random counts = document.random(round, "item-count", uint32_t(item));
                count = uint8_t(r.item_count.draw(counts));
            }
            inventory[size_t(item)] = count;
        }
    } else {
        for (const Standard& s : kStandardLoadout) inventory[source.is_morvek2() ? s.morvek2 : s.main] = s.count;
        for (const uint64_t item : r.blocked_items)
            if (item < inventory.size()) inventory[size_t(item)] = 0;
    }
    // Set last, so the guarantee overrides a blocked grapple with either kind of loadout.
    if (r.keep_grapple) inventory[kGrapplingHook] = kUnlimited;
    return inventory;
}

// The kinds the stage's story needs: its story actors and the actors its
// script events name.
std::set<int16_t> protected_kinds(const morvek_assets::stage::MissionAssets& assets) {
    std::set<int16_t> kinds;
    for (const auto& actor : assets.story_actors) kinds.insert(actor.kind);
    for (const auto& event : assets.scripts->events)
        if (event.actor != kNoEventActor) kinds.insert(int16_t(event.actor));
    // While story protection is on, a kind in this set shields each actor of that kind, not just
    // the one the story names.
    return kinds;
}

bool eligible(const morvek_core::actor::Actor& actor, const config::Rules& rules, const std::set<int16_t>& story) {
    if (actor.kind == kUntouchedKind) return false;
    if (rules.protect_story && !story.empty() && story.contains(actor.kind)) return false;
    // Kinds 0x90 to 0x9F count as civilians here. The mask looks at the upper half of the low
    // byte, so 0x190 would match as well.
    if (!rules.replace_civilians && (uint16_t(actor.kind) & 0xF0) == 0x90) return false;
    return true;
}

// Truncates and then keeps the result between 1 and 32767: 150 at 75 percent gives 112, and 1 at
// 50 percent gives 1 rather than 0. The product is formed in 32 bits, which hold even the largest
// int16_t times the largest uint16_t.
int16_t scaled_health(int16_t max_health, uint16_t percent) {
    const int32_t value = int32_t(max_health) * int32_t(percent) / 100;
    return int16_t(std::clamp<int32_t>(value, 1, std::numeric_limits<int16_t>::max()));
}

}  // namespace

Result<Plan> Run::plan(const Catalog& catalog) const {
    // Has to stay ahead of the draws, because the stage and model picks below take their lists as
    // non-empty.
    MORVEK_TRY(document.validate(catalog));
    const config::Rules& r = document.rules;
    const Source source = catalog.source;
    Plan plan;
    std::vector<uint64_t> stages;
    for (const auto& [mission, name] : catalog.stages)
        if (!r.blocked_stages.contains(mission)) stages.push_back(mission);
    switch (r.stages) {
        case config::Stages::Chosen: plan.mission = r.mission; break;
        case config::Stages::Random: {
            random::Random stage = document.random(round, "stage", 0);
            plan.mission = stages[size_t(stage.below(stages.size()))];
            break;
        }
        case config::Stages::Tour: {
            // Rounds are cut into tours of n missions. With 5 allowed stages, round 7 is tour 1,
            // position 2; rounds 5 to 9 open the same stream and get the same order, so no mission
            // repeats within a tour. Blocking a stage changes n and with it the sequence.
            const uint32_t n = uint32_t(stages.size());
            random::Random tour = document.random(round / n, "tour", 0);
            tour.shuffle(stages);
            plan.mission = stages[round % n];
            break;
        }
    }
    std::vector<int16_t> heroes;
    for (uint16_t hero = 0; hero < source.heroes(); ++hero)
        if (!r.player_pool.blocked.contains(source.hero_model(hero))) heroes.push_back(int16_t(hero));
    plan.character = r.character;
    // A hero is drawn in the any-model mode too, because the mission is still loaded for a
    // character. With all heroes blocked, the chosen one stands.
    if (r.player != config::Player::Chosen && !heroes.empty()) {
        random::Random protagonist = document.random(round, "protagonist", 0);
        plan.character = heroes[size_t(protagonist.below(heroes.size()))];
    }
    if (r.player == config::Player::Models) {
        const std::vector<const Entry*> choices = r.player_pool.choices_for(catalog.entries, false);
        random::Random model = document.random(round, "player-model", 0);
        plan.player_model = choices[size_t(model.below(choices.size()))]->key;
    } else if (source.is_morvek2()) {
        plan.player_model = source.hero_model(uint16_t(plan.character));
    }
    plan.inventory = plan_inventory(document, source, round);
    // A native map has no layouts, so its 0 wins even over a layout fixed in the rules. A drawn
    // layout is 1 to 3.
    if (source.is_morvek2() && plan.mission < kFirstImportedStage) {
        plan.layout = 0;
    } else if (r.layout != 0) {
        plan.layout = r.layout;
    } else {
        random::Random layout = document.random(round, "layout", 0);
        plan.layout = layout.below(3) + 1;
    }
    if (r.difficulty) {
        plan.difficulty = *r.difficulty;
    } else {
        random::Random difficulty = document.random(round, "difficulty", 0);
        plan.difficulty = uint8_t(difficulty.below(3));
    }
    if (r.health) {
        random::Random health = document.random(round, "player-health", 0);
        plan.health = r.health->draw(health);
    }
    random::Random sight = document.random(round, "sight", 0);
    plan.sight = r.sight.draw(sight);
    random::Random game = document.random(round, "game", 0);
    plan.seed = game.seed32();
    return plan;
}

void Run::reroll_pickups(morvek_assets::stage::MissionAssets& assets) const {
    std::vector<uint32_t> candidates;
    for (uint64_t item = 1; item <= kLastPickupItem; ++item)
        if (!document.rules.blocked_items.contains(item)) candidates.push_back(uint32_t(item));
    if (candidates.empty()) return;
    for (size_t i = 0; i < assets.pickups.size(); ++i) {
        auto& pickup = assets.pickups[i];
        if (pickup.kind >= kFirstKeptPickup) continue;
        // The index counts the kept pickups too, so a roll depends on the pickup's place in the
        // list, not on how many were rerolled before it.
        random::Random kind = document.random(round, "pickup", uint32_t(i));
        pickup.kind = candidates[size_t(kind.below(candidates.size()))];
    }
}

Status Run::enemies(morvek_core::game::Game& game, const visuals::appearance::library::Library& library,
                    const std::vector<Entry>& entries) const {
    namespace import = visuals::appearance::library::import;
    const config::Rules& r = document.rules;
    const std::vector<const Entry*> choices = r.enemy_pool.choices_for(entries, true);
    const bool replacing = r.enemies != config::Enemies::Original;
    if (replacing && choices.empty()) return fail("Allow at least one enemy model");
    const bool mixed = r.enemies == config::Enemies::Mixed;
    std::map<std::string, import::Imported> cache;
    const std::set<int16_t> story = protected_kinds(game.assets);
    // A copy, since replacing actors works on the roster while this loop walks its slots.
    const std::vector<size_t> slots = game.roster.live;
    for (const size_t s : slots) {
        const uint32_t b = uint32_t(s);
        if (s == game.player) continue;
        const morvek_core::actor::Actor* found = game.roster.get(s);
        if (found == nullptr || !eligible(*found, r, story)) continue;
        // Read before replace_actor changes the slot. The found pointer is not used after that
        // call; the actor is fetched anew below.
        const int16_t remembered_health = found->health;
        const int16_t remembered_facing = found->rotation[1];
        int16_t facing = remembered_facing;
        if (r.random_facing) {
            random::Random turn = document.random(round, "facing", b);
            facing = int16_t(turn.angle());
        }
        std::optional<int16_t> sound_kind = found->sound_kind;
        if (replacing) {
            // With index 0 each actor opens the same stream and draws the same model, which makes
            // a uniform mission. Mixed uses the slot number instead.
            random::Random body = document.random(round, "enemy", mixed ? b : 0);
            const Entry& entry = *choices[size_t(body.below(choices.size()))];
            const import::Imported made = MORVEK_TRY(import::import_actor(game, library, entry.key, cache));
            MORVEK_TRY(game.replace_actor(s, size_t(made.actor.character), uint16_t(made.actor.model),
                                          uint16_t(made.think)));
            sound_kind = made.voice_bank;
        }
        morvek_core::actor::Actor* actor = game.roster.get_mut(s);
        if (actor == nullptr) return fail("Randomized actor is missing");
        actor->sound_kind = sound_kind;
        actor->rotation[1] = facing;
        random::Random health = document.random(round, "enemy-health", b);
        // The percentage applies to the maximum found in the slot after any replacement. A maximum
        // of 200 at 50 percent gives 100 for both maximum and current health; an actor that had
        // negative health gets -1 as its current health.
        const uint16_t percent = r.enemy_health.draw(health);
        const int16_t value = scaled_health(actor->max_health, percent);
        actor->max_health = value;
        actor->health = remembered_health < 0 ? int16_t(-1) : value;
        MORVEK_TRY(actor->initialize_rendered(game.scene, game.math));
    }
    for (uint32_t slot = 0; slot < game.assets.reinforcements.size(); ++slot) {
        morvek_assets::stage::imports::Reinforcement made;
        if (replacing) {
            // A uniform mission reuses the "enemy" stream at 0, so reinforcements get the same
            // model as the actors on the map.
            random::Random body = mixed ? document.random(round, "reinforcement", slot)
                                        : document.random(round, "enemy", 0);
            const Entry& entry = *choices[size_t(body.below(choices.size()))];
            const import::Imported imported = MORVEK_TRY(import::import_actor(game, library, entry.key, cache));
            made.actor = imported.actor;
            made.spare_kind = imported.voice_bank;
        }
        random::Random health = document.random(round, "reinforcement-health", slot);
        made.health_percent = r.enemy_health.draw(health);
        // Overwrites the whole definition. When the original bodies are kept, just the health
        // percentage is set and the rest has its default values.
        game.assets.reinforcements[slot] = std::move(made);
    }
    return {};
}

Result<std::pair<morvek_core::game::Game, Plan>> Run::load(const morvek_assets::game::GameAssets& assets,
                                                           const visuals::appearance::library::Library& library) const {
    const Catalog catalog = Catalog::create(library, MORVEK_TRY(assets.stages()));
    Plan plan = MORVEK_TRY(this->plan(catalog));
    const auto stages = MORVEK_TRY(assets.stages());
    const auto stage = std::ranges::find_if(
        stages, [&](const morvek_assets::game::Stage& s) { return uint32_t(s.mission) == uint32_t(plan.mission); });
    if (stage == stages.end()) return fail("Unknown mission");
    const config::Rules& r = document.rules;
    const bool armour = plan.inventory.size() > kArmour && plan.inventory[kArmour] != 0;
    const auto executable = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    auto mission = MORVEK_TRY(morvek_assets::stage::MissionAssets::load_equipped(
        assets, executable, size_t(stage->index), uint16_t(plan.character), uint32_t(plan.layout),
        config::game_language(r.language), int8_t(armour ? 1 : 0)));
    // Has to happen before the mission is moved into the game.
    if (r.pickups) reroll_pickups(mission);
    morvek_core::game::Game game = MORVEK_TRY(
        morvek_core::game::Game::create(std::move(mission), executable, uint16_t(plan.character), plan.seed));
    game.intelligence.difficulty = morvek_core::ai::Difficulty(std::min<uint8_t>(plan.difficulty, 2));
    game.intelligence.sight_percent = plan.sight;
    game.roster.keep_all_active = r.keep_active;
    game.combat.armor = armour;
    morvek_core::actor::Actor& player = game.player_actor();
    // Stops below the armour, which reaches the game through the load flag and combat.armor.
    for (size_t slot = 0; slot < kPlayerSlots && slot < plan.inventory.size(); ++slot)
        player.inventory[slot] = plan.inventory[slot];
    if (plan.health) {
        // Validation keeps the player's health within 999.
        player.health = int16_t(*plan.health);
        player.max_health = int16_t(*plan.health);
    }
    MORVEK_TRY(enemies(game, library, catalog.entries));
    if (r.model_moveset && plan.player_model) {
        if (const auto* body = library.get(*plan.player_model))
            MORVEK_TRY(body->apply_moveset(game, r.player_movement, r.no_idle_taunts));
    }
    return std::pair{std::move(game), std::move(plan)};
}

Result<Run> Run::next() const {
    // Wrapping to 0 would replay the first round, so the last number is refused.
    if (round == std::numeric_limits<uint32_t>::max()) return fail("Randomizer round limit reached");
    Run out = *this;
    ++out.round;
    return out;
}

std::string Run::export_text() const { return morvek_assets::codec::pretty(morvek_assets::codec::to_json(*this)); }

Result<Run> Run::import(std::string_view text) {
    if (text.size() > config::kImportLimit) return config::oversized_document();
    Result<Run> read = morvek_assets::codec::read_json<Run>(text);
    // Text that is not a run gets a second try as a bare document; if that fails too, its error is
    // the one returned. Both paths then pass the same format check, which is given no catalog to
    // compare with.
    if (!read.ok()) {
        config::Document bare = MORVEK_TRY(config::Document::import(text));
        read = Run{std::move(bare), 0};
    }
    MORVEK_TRY(read->document.validate_format());
    return read;
}

}  // namespace morvek_pc::randomizer::generate
