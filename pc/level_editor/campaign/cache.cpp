/*
 * Turns a map on the user's disc into an editable record, and an edited record back into mission
 * assets. Loading picks a reader by the source's type; the reader fills the assets, the campaign
 * record and a table of terrain surfaces as the disc has them, and the source and hero are stamped
 * on afterwards. Building starts from a copy of the loaded assets, checks the terrain edits
 * against that table, then puts the record's terrain, floor, start, characters, props and pickups
 * in place. An error at any step returns no partial result.
 */
#include "pc/level_editor/campaign/cache.h"

#include <algorithm>
#include <climits>
#include <span>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/disc_input.h"
#include "assets/script/language.h"
#include "assets/script/scripts.h"
#include "assets/terrain/editing.h"
#include "pc/level_editor/campaign/mesh.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "pc/source/disc_source.h"
#include "pc/startup/supported_build.h"

namespace morvek_pc::level_editor::campaign {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::stage::MissionAssets;
using morvek_assets::terrain::Node;

// Second-game actors play as main-game guards of this kind.
constexpr int16_t kGuardKind = 16;
// The attribute bits below the ramp axis.
constexpr uint16_t kLowAttributes = 0x3FFF;

// A character placed outside the coordinate bound is still listed, but starts disabled, so build
// leaves it out.
bool enabled_at(const Point& point) { return position(point).ok(); }

std::map<Key, Node> sorted(std::vector<std::pair<Key, Node>> surfaces) {
    std::sort(surfaces.begin(), surfaces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::map<Key, Node>(surfaces.begin(), surfaces.end());
}

// The record is copied out of the loaded assets. Enemies are listed before the story records are
// read, since a story record looks for a character of its kind to take over.
Result<Cache> first_game(const morvek_assets::game::GameAssets& game, const sources::Morvek& source, int16_t hero) {
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(game.main_executable()));
    // Layouts beyond 32 bits stay out of range rather than wrap.
    const uint32_t layout = source.layout > UINT32_MAX ? UINT32_MAX : uint32_t(source.layout);
    Cache cache;
    cache.assets = MORVEK_TRY(MissionAssets::load_equipped(game, main, size_t(source.stage), uint16_t(hero), layout,
                                                           morvek_assets::script::Language::English, 0));
    const MissionAssets& a = cache.assets;
    Campaign& c = cache.campaign;
    for (const auto& enemy : a.enemies)
        c.actors.push_back(Actor{enabled_at(enemy.position), false,
                                 format("Character {} · source slot {}", enemy.kind, enemy.slot), enemy.kind, enemy});
    for (const auto& story : a.story_actors) {
        // The first character of the story record's kind is taken over. Characters added below are
        // searched too, so a second record of the same kind moves that character instead of adding
        // another.
        const auto found = std::find_if(c.actors.begin(), c.actors.end(),
                                        [&](const Actor& actor) { return actor.source_kind == story.kind; });
        if (found != c.actors.end()) {
            // Position, facing and think come from the story record; slot, name and patrol stay
            // the enemy's. The flag makes build send the character to the story actors instead of
            // the enemies.
            found->story = true;
            found->enabled = enabled_at(story.position);
            found->spawn.position = story.position;
            found->spawn.facing = story.yaw;
            found->spawn.think = story.program;
            continue;
        }
        Actor added{enabled_at(story.position), true, format("Story character {}", story.kind), story.kind, {}};
        // The slot is the index the character is about to take, so it is read before the push:
        // with 12 listed, the new one gets slot 12.
        added.spawn = {uint32_t(c.actors.size()), story.kind, story.program, story.position, story.yaw, {}};
        c.actors.push_back(std::move(added));
    }
    c.start = a.stage.focus;
    c.facing = int16_t(a.stage.start_facing());
    c.props = *a.placements;
    for (const auto& pickup : a.pickups) {
        Pickup p;
        p.kind = pickup.kind;
        p.position = pickup.position;
        c.pickups.push_back(p);
    }
    std::vector<std::pair<Key, Node>> surfaces;
    const auto& image = a.terrain.bytes;
    for (size_t row = 0; row < a.terrain.rows.size(); ++row) {
        const auto& r = a.terrain.rows[row];
        for (uint64_t place = 0; place < r.count; ++place) {
            const uint64_t offset = uint64_t(r.offset) + Node::kSize * place;
            // Comparing the offset with the size first keeps the subtraction from wrapping below
            // zero, and subtracting instead of adding kSize keeps a large offset from wrapping
            // past the end.
            if (offset > image.size() || image.size() - offset < Node::kSize)
                return fail(format("Missing asset bytes {}+{}, length {}", offset, Node::kSize, image.size()));
            surfaces.push_back({{row, place}, Node::load(image.data() + offset)});
        }
    }
    cache.nodes = sorted(std::move(surfaces));
    return cache;
}

Result<Cache> second_game(const morvek_assets::game::GameAssets& game, const sources::Morvek2& source, int16_t hero,
                          const Morvek2Profile& profile) {
    const auto discs = morvek2::discs::known_discs();
    const auto disc = std::find_if(discs.begin(), discs.end(), [&](const auto& d) { return d.first == source.edition; });
    if (disc == discs.end())
        return fail(format("Connect your {} M2 disc in the launcher",
                           morvek_assets::morvek2::edition::label(source.edition)));
    // The sandbox's own opening, with the profile given.
    const std::filesystem::path& path = disc->second;
    morvek_assets::morvek2::DiscInput input{MORVEK_TRY(source::platform::open_disc_recording(path, nullptr)),
                                            MORVEK_TRY(profile())};
    // Clamped like the first game's layout: a plain cast would turn 4294967296 into map 0 and open
    // the wrong map.
    const uint32_t map = source.map > UINT32_MAX ? UINT32_MAX : uint32_t(source.map);
    const morvek2::Sandbox sandbox =
        MORVEK_TRY(morvek2::Sandbox::read(input, path.string(), map, size_t(source.sequence), std::nullopt));
    Cache cache;
    cache.assets = MORVEK_TRY(sandbox.mission(game, uint16_t(hero), morvek2::kNoLanguage));
    if (!sandbox.layout) return fail("Missing campaign layout");
    LayoutActors actors = layout_actors(*sandbox.layout, sandbox.characters, source.edition);
    Campaign& c = cache.campaign;
    c.actors = std::move(actors.actors);
    cache.models = std::move(actors.models);
    c.start = sandbox.layout->start;
    c.facing = int16_t(sandbox.layout->facing);
    c.props = *cache.assets.placements;
    for (const auto& pickup : cache.assets.pickups) {
        Pickup p;
        p.kind = pickup.kind;
        p.position = pickup.position;
        c.pickups.push_back(p);
    }
    cache.collision = *sandbox.level.collision;
    std::vector<std::pair<Key, Node>> surfaces;
    const auto& cells = *cache.collision->cells;
    for (size_t cell = 0; cell < cells.size(); ++cell)
        for (size_t place = 0; place < cells[cell].surfaces.size(); ++place)
            surfaces.push_back({{cell, place}, cells[cell].surfaces[place]});
    cache.nodes = sorted(std::move(surfaces));
    return cache;
}

// An edit the visible floor need not show: the same height, ramp and solid
// sub-cells, at most other low attribute bits.
bool same_shape(const Node& a, const Node& b) {
    // Inverting the mask leaves the top two bits: 0x4001 and 0x4002 both give 0x4000 and match,
    // while 0x8001 gives 0x8000 and does not. This must stay the opposite of changes_floor in the
    // mesh code, since build uses it to tell an edit with nothing to sculpt from one whose floor
    // was not found.
    return a.y == b.y && a.dy == b.dy && a.division == b.division &&
           (a.attributes & ~kLowAttributes) == (b.attributes & ~kLowAttributes);
}

}  // namespace

// Lists the layout's actors in order without leaving any out, so an actor's place in the list is
// also its spawn slot. The slot in the name is the source's own.
LayoutActors layout_actors(const morvek_assets::morvek2::layout::Layout& layout,
                           const std::vector<morvek_assets::morvek2::characters::Character>& characters,
                           Edition edition) {
    LayoutActors out;
    const std::string prefix = edition == Edition::Japan ? "morvek2-jp:" : "morvek2:";
    for (size_t j = 0; j < layout.actors.size(); ++j) {
        const auto& actor = layout.actors[j];
        const auto character = std::find_if(characters.begin(), characters.end(), [&](const auto& ch) {
            return std::find(ch.kinds.begin(), ch.kinds.end(), actor.kind) != ch.kinds.end();
        });
        const bool known = character != characters.end();
        const std::string base = known ? character->name : format("M2 character {}", actor.kind);
        // Models are keyed from 1 while spawn slots count from 0: the third actor has slot 2 and
        // model key 3. An actor of unknown kind gets no entry.
        if (known) out.models[j + 1] = prefix + character->name;
        Actor a{enabled_at(actor.position), false, format("{} · source slot {}", base, actor.slot), actor.kind, {}};
        a.spawn.slot = uint32_t(j);
        a.spawn.kind = kGuardKind;
        a.spawn.think = actor.waypoints.empty() ? morvek2::kWatchThink : morvek2::kPatrolThink;
        a.spawn.position = actor.position;
        a.spawn.facing = actor.facing();
        // A waypoint's x and z are combined with the actor's own starting height, so the patrol is
        // level. A negative wait becomes 0.
        for (const auto& w : actor.waypoints)
            a.spawn.patrol.push_back({{w.x, actor.position[1], w.z}, std::max(w.wait, 0)});
        out.actors.push_back(std::move(a));
    }
    return out;
}

// The profile is passed as a function so that it is looked up while a second-game disc is read; a
// first-game source does not call it.
Result<Cache> Cache::load(const morvek_assets::game::GameAssets& game, const Source& source, int16_t hero) {
    return load(game, source, hero, [] { return startup::morvek2_supported_build(); });
}

Result<Cache> Cache::load(const morvek_assets::game::GameAssets& game, const Source& source, int16_t hero,
                          const Morvek2Profile& profile) {
    Cache cache = std::holds_alternative<sources::Morvek>(source)
                      ? MORVEK_TRY(first_game(game, std::get<sources::Morvek>(source), hero))
                      : MORVEK_TRY(second_game(game, std::get<sources::Morvek2>(source), hero, profile));
    // The readers leave the source at its default. Build reads the cache's copy to choose the
    // terrain path; the campaign's copy belongs to the record.
    cache.source = source;
    cache.campaign.source = source;
    cache.character = hero;
    return cache;
}

Result<MissionAssets> Cache::build(const Campaign& edits) const {
    // The large members stay shared.
    MissionAssets m = assets;
    const bool second_game = std::holds_alternative<sources::Morvek2>(source);
    // All edits are checked before the first is applied. Each carries the surface's original node;
    // if the disc has no such key or another node there, the edit's row and place would point at
    // the wrong surface.
    for (const Edit& edit : edits.terrain) {
        const auto found = nodes.find(edit.key);
        if (found == nodes.end() || found->second != edit.original)
            return fail("Terrain source differs from this project; reconnect the original disc edition");
    }
    if (!edits.terrain.empty()) {
        // Second-game edits are made on the collision as loaded, and the terrain is derived anew
        // from the result. First-game edits go straight into the terrain rows.
        if (second_game && collision) {
            std::vector<morvek_assets::morvek2::collision::SurfaceEdit> list;
            list.reserve(edits.terrain.size());
            for (const Edit& edit : edits.terrain) list.push_back({size_t(edit.key[0]), size_t(edit.key[1]), edit.node});
            auto edited = MORVEK_TRY(collision->edited(list));
            m.terrain = MORVEK_TRY(std::move(edited).into_terrain());
        } else {
            std::vector<morvek_assets::terrain::editing::SurfaceEdit> list;
            list.reserve(edits.terrain.size());
            for (const Edit& edit : edits.terrain) list.push_back({edit.key[0], edit.key[1], edit.node});
            m.terrain = MORVEK_TRY(m.terrain.edited(list));
        }
    }
    // The map model is copied only when a floor is reshaped.
    if (std::any_of(edits.terrain.begin(), edits.terrain.end(), [](const Edit& e) { return e.geometry; })) {
        morvek_assets::stage::Parts parts = m.map_parts();
        for (const Edit& edit : edits.terrain) {
            if (!edit.geometry) continue;
            const uint64_t found = MORVEK_TRY(mesh::sculpt(parts, edit.original, edit.node, second_game));
            // Finding no pieces is an error when the shape changed. When it did not, sculpt
            // returns 0 without searching.
            if (found == 0 && !same_shape(edit.original, edit.node))
                return fail(format("Surface {} / {} has no matching visible floor. Clear \u2018Move visible terrain "
                                   "with collision\u2019 to edit this collision-only surface.",
                                   edit.key[0], edit.key[1]));
        }
        m.map = std::make_shared<const morvek_assets::stage::Parts>(std::move(parts));
    }
    m.stage.focus = edits.start;
    // Widening through int64_t keeps the sign: a facing of -1024 is stored as 2^64 - 1024, which
    // reads back as -1024.
    m.stage.aux = uint64_t(int64_t(edits.facing));
    m.enemies.edit().clear();
    for (const Actor& actor : edits.actors) {
        if (!actor.enabled || actor.story) continue;
        m.enemies.edit().push_back(actor.spawn);
        // Slots are numbered afresh because disabled and story characters leave gaps: of slots 0,
        // 1 and 2 with 1 disabled, the last becomes slot 1.
        m.enemies.edit().back().slot = uint32_t(m.enemies.size() - 1);
    }
    m.placements = edits.props;
    const size_t parts = m.object_parts().size();
    for (const auto& prop : edits.props)
        if (prop.part >= parts) return fail("Source scenery is unavailable on this disc");
    m.pickups.assign(edits.pickups.begin(), edits.pickups.end());
    // The source's other spawns, events and layouts are dropped, so that what the loaded stage
    // placed itself does not appear next to the record's characters and pickups.
    m.trial_setup.reset();
    m.orvan_terrain.reset();
    m.stage_enemies.clear();
    m.stage_pickups.clear();
    m.misc.edit().spawns.clear();
    m.stage_con.edit().clear();
    m.layout_bytes.edit().clear();
    m.story_actors.edit().clear();
    for (const Actor& actor : edits.actors)
        if (actor.enabled && actor.story)
            m.story_actors.edit().push_back(
                {actor.spawn.kind, actor.spawn.position, actor.spawn.facing, actor.spawn.think});
    m.layouts.reset();
    m.scripts.edit().events.clear();
    m.scripts.edit().cutscenes = MORVEK_TRY(morvek_assets::script::Cutscenes::parse(morvek_assets::Bytes{0xFF, 0xFF}));
    return m;
}

}  // namespace morvek_pc::level_editor::campaign
