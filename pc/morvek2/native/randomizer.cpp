/*
 * Turns a randomizer run into changes to a mission area, and lists the bodies and destinations a
 * run can pick from. Resources::load() fills the library, entries and destinations; source() opens
 * the M1 disc when the plan leads there; apply() alters the enemies, pickups and player of one
 * session. Draws are addressed by round, label and index, so a result does not depend on how many
 * draws came before it. Active turns the plan into settings and tops up unlimited items.
 */
#include "pc/morvek2/native/randomizer.h"

#include <algorithm>
#include <set>
#include <variant>

#include "core/game/game.h"
#include "core/morvek2/items/items.h"
#include "pc/morvek2/native/dravel_source.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/spawning.h"
#include "pc/randomizer/source.h"
#include "pc/settings/settings.h"
#include "pc/startup/disc.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::randomizer {

namespace m2a = morvek_assets::morvek2;
using morvek_assets::Result;
using morvek_assets::Status;

// Sequence 3 with the kind "x" gives "area-3-x". The text is part of what a draw is addressed by,
// so changing its form changes what an existing seed produces.
std::string label(size_t sequence, std::string_view kind) {
    std::string out = "area-" + std::to_string(sequence) + "-";
    out += kind;
    return out;
}

// Gives a value from 0 to n - 1, so `n` must not be zero; the callers here skip the draw when
// their list is empty.
uint64_t draw(const generate::Run& run, std::string_view label, uint32_t index, uint64_t n) {
    return run.document.random(run.round, label, index).below(n);
}

Group group_of(int16_t kind) {
    // The group is the high half of the low byte: 0x12 gives 0x10, civilians, while 0x25 matches
    // no test and ends as a guard. Kinds 0 to 15 share group 0 and are told apart by range. A kind
    // of -1 yields 0xF0 and counts as a boss.
    const int group = kind & 0xF0;
    if (kind >= 0 && kind <= 2) return Group::Players;
    if ((kind >= 3 && kind <= 15) || group == 0xE0 || group == 0xF0) return Group::Bosses;
    if (group == 0x10 || group == 0x60) return Group::Civilians;
    if (group == 0x70 || group == 0x80 || group == 0x90) return Group::Animals;
    return Group::Guards;
}

bool randomizable_item(uint8_t item) { return morvek_pc::randomizer::Source::morvek2().consumable(item); }

settings::Settings Active::settings(const settings::Settings& base) const {
    settings::Settings out = base;
    out.player_model = plan.player_model.value_or("");
    // The hero's own key names the body it already wears: rebuilding the
    // player onto a converted copy of it would change nothing a player sees
    // and fails for a hero whose rig takes no humanoid body.
    if (out.player_model == morvek_pc::randomizer::Source::morvek2().hero_model(uint16_t(plan.character)))
        out.player_model.clear();
    // The base settings' own moveset is dropped; the run's rules decide it instead.
    out.moveset_model.clear();
    const morvek_pc::randomizer::config::Rules& rules = run.document.rules;
    out.model_moveset = rules.model_moveset;
    out.model_moveset_options = {.player_movement = rules.player_movement, .no_idle_taunts = rules.no_idle_taunts};
    return out;
}

void Active::replenish(morvek_core::morvek2::world::World& world) const {
    if (!run.document.rules.infinite_items) return;
    morvek_core::morvek2::actor::Actor* player = world.player();
    if (!player) return;
    morvek_core::morvek2::inventory::Inventory& items = player->inventory;
    // Stops at the shorter of the plan's list and the loadout, so a short plan leaves the
    // remaining items alone.
    for (size_t item = 0; item < plan.inventory.size() && item < kLoadoutEntries; ++item) {
        if (item == kGrapplingHook || item == kUnusedItem || item == kArmour) continue;
        // kUnlimited is a marker in the plan. An item granted in a finite number is not topped up
        // and can run out.
        if (plan.inventory[item] != kUnlimited) continue;
        // Resurrections have a field of their own beside the counts.
        if (item == morvek_core::morvek2::inventory::kResurrection)
            items.resurrections = kUnlimited;
        else
            items.counts[item] = kUnlimited;
    }
}

namespace {

// The model parts a body is drawn with.
size_t model_parts(const visuals::appearance::library::Body& body) { return body.parts.size(); }

// Also true for an actor that registers no motions, since there is nothing to miss.
bool motions_loaded(const m2a::registry::Actor& actor, const m2a::motions::Clips& clips) {
    return std::all_of(actor.motions.begin(), actor.motions.end(),
                       [&](const m2a::registry::Registration& r) { return clips.contains(r.clip); });
}

}  // namespace

// Has three answers. True means the actor's clips are all loaded; false means some are missing but
// the body has exactly kWearableParts parts and can still be worn; no value keeps the body off the
// list.
std::optional<bool> admits(const visuals::appearance::library::Body& body, const m2a::registry::Actor* actor,
                           const m2a::motions::Clips& clips) {
    if (!actor) return std::nullopt;
    if (motions_loaded(*actor, clips)) return true;
    if (model_parts(body) == kWearableParts) return false;
    return std::nullopt;
}

std::vector<Entry> catalog_entries(const visuals::appearance::library::Library& library,
                                   const m2a::registry::Registry& registry, const m2a::motions::Clips& clips) {
    std::vector<Entry> out;
    for (const visuals::appearance::library::Body& body : library.bodies) {
        const auto kind = spawning::body::kind(library, body);
        // A body whose kind cannot be told, or whose kind has no registered actor, is left out and
        // does not fail the whole catalog.
        const m2a::registry::Actor* actor = kind.ok() ? registry.actor(kind.value()) : nullptr;
        if (!actor) continue;
        // An enemy needs both health and its complete motions. A body with the motions but no
        // health is still listed, for the player to wear.
        const bool enemy = actor->health() > 0 && motions_loaded(*actor, clips);
        const std::optional<bool> motions = enemy ? std::optional<bool>(true) : admits(body, actor, clips);
        if (!motions) continue;
        // Every body listed may be worn by the player.
        out.push_back({.key = body.key, .name = body.label, .player = true, .enemy = enemy, .group = group_of(kind.value())});
    }
    // A seed draws an index into a list made from these entries, so their order decides which body
    // it means. Sorting by key makes that independent of the library's order.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

std::vector<Destination> catalog_destinations(const m2a::campaign::Campaign& campaign,
                                              const std::vector<morvek_assets::game::Stage>& stages) {
    std::vector<Destination> out;
    for (size_t hero = 0; hero < kHeroNames.size(); ++hero)
        for (size_t mission = 0; mission < kMissionsPerHero; ++mission) {
            // Missions without a gameplay area are left out, but the numbers of the others do not
            // move up to fill the gap.
            if (!campaign.first_gameplay(hero, mission)) continue;
            std::string text = "M2 " + std::string(kHeroNames[hero]) + " \u00b7 ";
            text += mission == 0 ? std::string("Training") : "Mission " + std::to_string(mission);
            out.emplace_back(uint64_t(hero * kMissionsPerHero + mission), std::move(text));
        }
    // Stage numbers start at kStageDestinations, and source() tells the two games apart by that
    // bound, so the mission numbers above must stay below it.
    for (const morvek_assets::game::Stage& stage : stages)
        out.emplace_back(stage.index + kStageDestinations, "M1 \u00b7 " + stage.title);
    std::stable_sort(out.begin(), out.end(), [](const Destination& a, const Destination& b) { return a.first < b.first; });
    return out;
}

Result<Resources> Resources::load(const m2a::DiscInput& source, const std::optional<std::filesystem::path>& path) {
    Resources out;
    // Without a path no stages are listed, and source() fails for a plan that leads to one.
    if (path) {
        const morvek_assets::game::GameAssets game = MORVEK_TRY(startup::open(*path));
        out.library = MORVEK_TRY(visuals::appearance::library::Library::load(game));
        out.donor = MORVEK_TRY(models::donor(game));
        out.stages = MORVEK_TRY(game.stages());
        out.disc_path = *path;
    }
    // 2 to 4.
    MORVEK_TRY(out.library.load_morvek2(source));
    const m2a::registry::Registry registry = MORVEK_TRY(m2a::registry::Registry::load(source));
    // A set, because several actors can name the same clip. Clips that were not collected are what
    // later marks an actor's motions as incomplete.
    std::set<int16_t> wanted;
    for (const m2a::registry::Actor& actor : registry.actors)
        for (const m2a::registry::Registration& r : actor.motions) wanted.insert(r.clip);
    const m2a::motions::Clips clips = MORVEK_TRY(m2a::motions::collect(source, std::move(wanted)));
    out.entries = catalog_entries(out.library, registry, clips);
    out.campaign = MORVEK_TRY(m2a::campaign::Campaign::load(source));
    out.destinations = catalog_destinations(out.campaign, out.stages);
    out.catalog = {.entries = out.entries, .stages = out.destinations, .source = morvek_pc::randomizer::Source::morvek2()};
    return out;
}

Result<std::optional<dravel::Source>> Resources::source(const generate::Plan& plan,
                                                        morvek_pc::randomizer::config::Language language) const {
    // A plan for one of this game's own missions needs no other source: the empty optional is a
    // success.
    if (plan.mission < kStageDestinations) return std::optional<dravel::Source>();
    const auto stage = std::find_if(stages.begin(), stages.end(), [&](const morvek_assets::game::Stage& s) {
        return s.index + kStageDestinations == plan.mission;
    });
    if (stage == stages.end() || !disc_path) return morvek_assets::fail("Connect the M1 disc used by this seed");
    // Character 1 is passed on as 1 and any other as 0, so 2 also becomes 0.
    dravel::Source opened =
        MORVEK_TRY(dravel::Source::open(*disc_path, stage->index, plan.character == 1 ? 1 : 0, plan.layout,
                                        morvek_pc::randomizer::config::game_language(language)));
    return std::optional<dravel::Source>(std::move(opened));
}

namespace {

// Whether the randomizer leaves the actor entirely as it is.
bool randomizer_keeps(const morvek_core::morvek2::world::World& world, size_t index,
                      const morvek_pc::randomizer::config::Rules& rules) {
    const morvek_core::morvek2::actor::Actor& a = world.agents[index].actor;
    // Without health there is nothing to scale, so such actors are left alone under any rules.
    if (a.health == 0 || a.max_health <= 0) return true;
    const int group = a.kind & 0xF0;
    if (!rules.replace_civilians && (group == 0x10 || group == 0x60)) return true;
    // The checks below protect the story; with that rule off, the actor may be changed.
    if (!rules.protect_story) return false;
    // The story script's actors and the mission's key actors.
    if (world.script_hidden.contains(index)) return true;
    if (group == 0x00 || group == 0xE0 || group == 0xF0) return true;
    // A target without a value never equals the index, so empty entries are passed over.
    return std::ranges::any_of(world.mission.targets, [&](const std::optional<size_t>& t) { return t == index; });
}

}  // namespace

Status Resources::apply(Session& session, const m2a::DiscInput& source, const Active& active) const {
    const morvek_pc::randomizer::config::Rules& rules = active.run.document.rules;
    morvek_core::morvek2::world::World& world = session.world;
    const size_t sequence = world.sequence;

    // Pointers into `entries`, in the order the draws below index.
    const std::vector<const Entry*> candidates = rules.enemy_pool.choices_for(entries, true);

    for (size_t i = 0; i < world.agents.size(); ++i) {
        // The actor's index addresses its draws, so skipping one does not shift the results of
        // those after it.
        if (i == world.player_id || randomizer_keeps(world, i, rules)) continue;
        // 2.1. Without a candidate nothing is drawn.
        if (rules.enemies != morvek_pc::randomizer::config::Enemies::Original && !candidates.empty()) {
            // Mixed draws for each actor and area. The other modes use a plain label with index 0,
            // so a single body is picked for the whole round, given the same candidates.
            const uint64_t pick = rules.enemies == morvek_pc::randomizer::config::Enemies::Mixed
                                      ? draw(active.run, label(sequence, kEnemyDraw), uint32_t(i), candidates.size())
                                      : draw(active.run, kEnemyDraw, 0, candidates.size());
            MORVEK_TRY(session.replace_actor(source, i, candidates[pick]->key, &library));
        }
        // Looked up after the replacement, so the changes below reach the actor that now holds the
        // slot.
        morvek_core::morvek2::actor::Actor& a = world.agents[i].actor;
        if (rules.random_facing) {
            a.rotation.y = int16_t(active.run.document.random(active.run.round, label(sequence, kFacingDraw), uint32_t(i)).angle());
        }
        const int32_t low = rules.enemy_health.min;
        // A maximum below the minimum counts as equal to it, which leaves one possible value and
        // keeps the draw's bound at 1 or more.
        const int32_t span = std::max(0, int32_t(rules.enemy_health.max) - low);
        const uint64_t offset = draw(active.run, label(sequence, kHealthDraw), uint32_t(i), uint64_t(span) + 1);
        const int64_t percent = int64_t(low) + int64_t(offset);
        // A maximum of 200 at 80 percent becomes 160. The lower bound keeps a weak actor from
        // being rounded down to zero, the upper one makes the result fit 16 bits.
        const int64_t scaled = std::clamp<int64_t>(int64_t(a.max_health) * percent / 100, 1, 32767);
        a.max_health = int16_t(scaled);
        // A living actor starts at its full new health; one without health is not revived.
        if (a.health > 0) a.health = int16_t(scaled);
        if (session.director) session.director->director.refresh_actor_health(i, a.max_health);
        // Follows the changes to this actor. A failure here returns at once and leaves the actors
        // before it changed.
        MORVEK_TRY(world.publish(i, session.assets));
    }

    if (rules.pickups) {
        // What a pickup may become: consumable items the rules do not block. If none is left, the
        // pickups stay as they are.
        std::vector<uint8_t> pool;
        const morvek_pc::randomizer::Source own = morvek_pc::randomizer::Source::morvek2();
        for (const auto& [item, name] : own.items())
            if (own.consumable(item) && !rules.blocked_items.contains(item)) pool.push_back(uint8_t(item));
        for (size_t index = 0; index < world.items.entries.size() && !pool.empty(); ++index) {
            auto* pickup = std::get_if<morvek_core::morvek2::items::pickup::Pickup>(&world.items.entries[index].state);
            if (!pickup || !randomizable_item(pickup->item)) continue;
            // The entry's position addresses the draw, so a skipped entry does not affect the
            // others.
            pickup->item = pool[draw(active.run, label(sequence, kPickupDraw), uint32_t(index), pool.size())];
        }
    }

    // Starts from default settings, so the result comes from the plan and the rules and not from
    // the user's own choices.
    const settings::Settings run_settings = active.settings(settings::Settings{});
    MORVEK_TRY(models::Override::sync_optional(session, donor.get(), library, nullptr, run_settings));

    if (morvek_core::morvek2::actor::Actor* player = world.player()) {
        // Set after the model is synchronised, so the plan's maximum and the health held by the
        // run are the values that remain. Without a planned maximum the present one is kept.
        if (active.plan.health) player->max_health = int16_t(*active.plan.health);
        player->health = active.player_health;
    }
    world.keep_all_active = rules.keep_active;
    world.view_distance = active.plan.sight;

    return session.reset_interpolation();
}

}  // namespace morvek_pc::morvek2::native::randomizer
