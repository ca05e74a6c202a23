/*
 * Loads and extends the data for one hero in one area, and compares and serialises it. `equipped`
 * reads the registry, applies the forced edits, then uses the edited records to choose the rigs
 * and weapon models to read, so that order matters; the remaining tables follow. `load_actor` adds
 * another kind later through the same `add_models` step, after filling in the clips that kind
 * needs. Loaders stop at the first failure and pass it up as a `Result` or `Status`. Equality and
 * `capture` are written out by hand, so a new field has to be added to both.
 */
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/spline_basis.h"

#include <algorithm>
#include <set>

#include "assets/checkpoint.h"
#include "assets/format.h"
#include "assets/morvek2/audio.h"
#include "assets/morvek2/commands.h"
#include "assets/morvek2/math.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/weapons.h"

namespace morvek_core::morvek2::world::assets {

namespace m2 = morvek_assets::morvek2;
using morvek_assets::fail;

MORVEK_VALUE_DEFINE(Assets)

bool Assets::operator==(const Assets& other) const {
    // Comparing the maps directly would compare the `shared_ptr` addresses. This walks both in key
    // order and compares the models themselves: the same pointer matches at once, two nulls match,
    // and a null against a model does not.
    const auto same_imports = [&] {
        return std::equal(imported_models.begin(), imported_models.end(), other.imported_models.begin(),
                          other.imported_models.end(), [](const auto& a, const auto& b) {
                              return a.first == b.first &&
                                     (a.second == b.second || (a.second && b.second && *a.second == *b.second));
                          });
    };
    return campaign == other.campaign && ambience_interval == other.ambience_interval && items == other.items &&
           sprites == other.sprites && effect_rules == other.effect_rules && camera_tables == other.camera_tables &&
           hero == other.hero && sequence == other.sequence && draw_distance == other.draw_distance &&
           resources == other.resources && cast == other.cast && level == other.level && rigs == other.rigs &&
           weapon_models == other.weapon_models && weapon_textures == other.weapon_textures && same_imports() &&
           model_sources == other.model_sources && imported_part_names == other.imported_part_names &&
           texture_scrolls == other.texture_scrolls && pickups == other.pickups && loot == other.loot &&
           collision_rules == other.collision_rules && combat_rules == other.combat_rules &&
           spline_basis == other.spline_basis;
}

namespace {

using Rigs = std::map<std::string, morvek_assets::Frozen<m2::characters::Rig>>;
using WeaponModels = std::map<std::string, std::vector<morvek_assets::model::Part>>;

// The first record of the kind, for an edit.
m2::registry::Actor* record_of(m2::registry::Registry& registry, int16_t kind) {
    // Only the first match is edited; a later record of the same kind keeps its values. The result
    // points into `registry.actors`, so it must not be held across a change to that container.
    const auto found = std::find_if(registry.actors.begin(), registry.actors.end(),
                                    [&](const m2::registry::Actor& a) { return a.kind == kind; });
    return found == registry.actors.end() ? nullptr : &*found;
}

// The record's rig and the models of its weapon parts that are not there
// yet, each name read once.
Status add_models(const m2::DiscInput& input, const m2::registry::Actor& record, const m2::weapons::Weapons& weapons,
                  Rigs& rigs, WeaponModels& models) {
    // The check has to come first because the argument of `emplace` is evaluated regardless:
    // without it a known rig would be read from the disc again and then dropped.
    if (!rigs.contains(record.model)) rigs.emplace(record.model, MORVEK_TRY(m2::characters::rig(input, record.model)));
    for (const m2::weapons::Part& part : weapons.parts_of(record.weapon())) {
        // A part may have no model, and several records can share one weapon model; both cases are
        // skipped before any read. Models added before a failing one stay in the map.
        if (!part.model || models.contains(*part.model)) continue;
        models.emplace(*part.model, MORVEK_TRY(m2::weapons::model(input, *part.model)));
    }
    return {};
}

// The four edits the game makes to the registry before anything reads it.
Status force_edits(m2::registry::Registry& registry, size_t hero, size_t map, size_t sequence, bool alternate) {
    // Applies from sequence 94 on, so 93 leaves the weapon as loaded. Each edit here fails when
    // its record is absent instead of carrying on without the change.
    if (hero == 0 && sequence >= 94) {
        m2::registry::Actor* vendaryo = record_of(registry, 0);
        if (vendaryo == nullptr) return fail("Missing Morvek 2 Vendaryo definition");
        vendaryo->set_weapon(0x1000);
    }
    const bool lower_castle = map == 12 || map == 13;
    // On map 13 hero 2 gets "bren2_m", on map 14 "bren2", and on map 11 the model from the
    // registry.
    if (hero == 2 && map >= 12) {
        m2::registry::Actor* brennomar = record_of(registry, 2);
        if (brennomar == nullptr) return fail("Missing Morvek 2 Brennomar definition");
        brennomar->model = lower_castle ? "bren2_m" : "bren2";
    }
    if (map == 12) {
        m2::registry::Actor* story = record_of(registry, 101);
        if (story == nullptr) return fail("Missing Morvek 2 story actor");
        story->model = kStoryModel;
    }
    // Must stay after the map edit above, since both write the model of hero 2: with `alternate`
    // on map 13, "bren2_m" is set first and "brena_m" replaces it.
    if (alternate) {
        m2::registry::Actor* own = record_of(registry, static_cast<int16_t>(hero));
        if (own == nullptr) return fail("Missing Morvek 2 hero definition");
        own->set_skill(5);
        own->model = hero == 0 ? "venda" : hero == 1 ? "quiraa" : lower_castle ? "brena_m" : "brena";
    }
    return {};
}

// The cast makes a negative value print as its 16-bit pattern: -1 becomes 0xffff.
std::string hex(int16_t value) { return morvek_assets::format("0x{:x}", static_cast<uint16_t>(value)); }

}  // namespace

Result<SplineBasis> basis_rows(const morvek_assets::Bytes& bytes) {
    SplineBasis basis{};
    // 33 rows of 4 weights at 2 bytes each make 264 bytes; any other length is refused, which
    // keeps the reads below in bounds.
    if (bytes.size() != sizeof(basis)) return fail("Invalid Morvek 2 spline basis");
    // Weights are stored row by row, low byte first. For i = 5, bytes 10 and 11 go to row 1,
    // weight 1; bytes FF FF give -1 after the signed cast.
    for (size_t i = 0; i < basis.size() * 4; ++i)
        basis[i / 4][i % 4] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return basis;
}

Result<Assets> Assets::equipped(const m2::DiscInput& input, size_t hero, const m2::layout::Layout& layout,
                                bool alternate) {
    // `hero` later indexes the cast groups and is also used as an actor kind, so it is bounded
    // before anything is loaded.
    if (hero > 2) return fail("Invalid Morvek 2 hero");
    const size_t map = layout.map;
    Assets a;
    a.combat_rules = MORVEK_TRY(m2::combat::Rules::load(input));
    m2::registry::Registry registry = MORVEK_TRY(m2::registry::Registry::load(input));
    // Has to run before the loop over `kinds`, which reads rigs and weapon models by the names and
    // weapons found in the records.
    MORVEK_TRY(force_edits(registry, hero, map, layout.sequence, alternate));
    m2::weapons::Weapons weapons = MORVEK_TRY(m2::weapons::Weapons::load(input));

    if (map >= registry.casts.size()) return fail("Invalid Morvek 2 cast");
    const std::vector<int16_t>& cast = registry.casts[map].groups[hero];
    // The hero's kind number equals its index and is loaded first. A kind that appears twice costs
    // no second read, because `add_models` skips names already held.
    std::vector<int16_t> kinds{static_cast<int16_t>(hero)};
    kinds.insert(kinds.end(), cast.begin(), cast.end());
    for (int16_t kind : kinds) {
        const m2::registry::Actor* record = registry.actor(kind);
        if (record == nullptr) return fail("Missing Morvek 2 actor definition");
        // Kept as a `Status` instead of going through MORVEK_TRY, because on map 12 the error may
        // be replaced before it is returned.
        Status added = add_models(input, *record, weapons, a.rigs, a.weapon_models);
        if (!added.ok()) {
            // The stand-in name finds no model on a retail disc: say what is missing.
            if (map == 12 && record->model == kStoryModel) return fail(std::string(kNoStoryModel));
            return std::move(added).take_error();
        }
    }

    a.level = MORVEK_TRY(m2::level::Level::japanese_scene(input, static_cast<uint32_t>(map),
                                                          static_cast<uint32_t>(layout.sequence), false));
    a.items = MORVEK_TRY(m2::items::Items::load(input));
    a.campaign = MORVEK_TRY(m2::campaign::Campaign::load(input));
    a.ambience_interval = MORVEK_TRY(m2::audio::interval(input, static_cast<uint32_t>(map)));
    a.sprites = MORVEK_TRY(m2::effects::Sprites::load(input));
    a.effect_rules = MORVEK_TRY(m2::effects::Rules::load(input));
    a.camera_tables = MORVEK_TRY(m2::camera::Tables::load(input));
    // `cast` is a reference into the local `registry`, so it must be copied before that registry
    // is moved into `resources` below.
    a.cast = cast;
    auto clips = MORVEK_TRY(m2::motions::for_map(input, static_cast<uint32_t>(hero), static_cast<uint32_t>(map)));
    m2::commands::Commands commands = MORVEK_TRY(m2::commands::Commands::load(input));
    auto tables = std::make_shared<const morvek_assets::executable::MathTables>(
        MORVEK_TRY(m2::math::math_tables(input)));
    a.weapon_textures = MORVEK_TRY(m2::weapons::textures(input));
    a.loot = MORVEK_TRY(m2::loot::Loot::load(input));
    a.collision_rules = MORVEK_TRY(m2::collision::Rules::load(input));
    a.spline_basis = MORVEK_TRY(basis_rows(MORVEK_TRY(m2::motions::spline_basis(input))));

    a.resources.registry = std::move(registry);
    a.resources.clips = std::make_shared<const m2::motions::Clips>(std::move(clips));
    a.resources.weapons = std::move(weapons);
    a.resources.commands = std::move(commands);
    a.resources.math = MORVEK_TRY(math::Math::create(std::move(tables)));
    a.hero = hero;
    a.sequence = layout.sequence;
    // The distance is held both here and in the level. `import_stage` likewise writes both, so
    // code that changes one should change the other.
    a.draw_distance = a.level.draw_distance;
    return a;
}

Status Assets::load_actor(const m2::DiscInput& input, int16_t kind) {
    const m2::registry::Actor* found = resources.registry.actor(kind);
    if (found == nullptr) return fail("Unknown Morvek 2 actor definition");
    // A copy: the registry may not outlive a later edit of this value.
    const m2::registry::Actor record = *found;

    // Looks at `resources.clips` afresh on each call, so the second call below sees the clips
    // added in between. The set drops ids that several registrations share.
    const auto missing = [&] {
        std::set<int16_t> ids;
        for (const m2::registry::Registration& r : record.motions)
            if (!resources.clips->contains(r.clip)) ids.insert(r.clip);
        return ids;
    };
    if (std::set<int16_t> wanted = missing(); !wanted.empty()) {
        m2::motions::Clips loaded = MORVEK_TRY(m2::motions::collect(input, std::move(wanted)));
        if (!loaded.empty()) {
            // The clip table is shared and const, so it is copied, extended and swapped in whole;
            // other holders of the old table keep it unchanged. When nothing was loaded, the copy
            // is avoided.
            auto clips = std::make_shared<m2::motions::Clips>(*resources.clips);
            for (auto& [id, clip] : loaded) clips->insert_or_assign(id, std::move(clip));
            resources.clips = std::move(clips);
        }
    }
    // `collect` can succeed without supplying every requested id, so the check is repeated. This
    // comes before rigs and weapon models are touched, though clips that were found stay in
    // `resources`.
    if (const std::set<int16_t> still = missing(); !still.empty()) {
        // Sorting the strings gives text order, not numeric order: 0x10 is listed before 0x9.
        std::set<std::string> names;
        for (int16_t id : still) names.insert(hex(id));
        std::string message = record.model + " (" + hex(kind) + ") is unavailable: the Japanese disc omits animation clips ";
        bool first = true;
        for (const std::string& name : names) {
            if (!first) message += ", ";
            message += name;
            first = false;
        }
        return fail(message);
    }
    // Weapons come from the table `equipped` stored, so this works only on a value that has
    // already been loaded.
    return add_models(input, record, resources.weapons, rigs, weapon_models);
}

Status Assets::capture(morvek_assets::checkpoint::Capture& c) const {
    // The order of these calls is the layout of the written data and follows the field order in
    // the struct; moving one changes that layout.
    MORVEK_TRY(c.value(campaign));
    MORVEK_TRY(c.value(ambience_interval));
    MORVEK_TRY(items.capture(c));
    MORVEK_TRY(c.shared(sprites.vram));
    MORVEK_TRY(c.value(sprites.effects));
    MORVEK_TRY(c.value(sprites.objects));
    MORVEK_TRY(c.value(sprites.items));
    MORVEK_TRY(c.value(effect_rules));
    MORVEK_TRY(c.value(camera_tables));
    MORVEK_TRY(c.value(hero));
    MORVEK_TRY(c.value(sequence));
    MORVEK_TRY(c.value(draw_distance));
    MORVEK_TRY(resources.capture(c));
    MORVEK_TRY(c.value(cast));
    MORVEK_TRY(level.capture(c));
    // The count goes ahead of the entries so that their number is known from the data. The rig's
    // parts and image are then handed over as shared members, not as plain values.
    MORVEK_TRY(c.value(rigs.size()));
    for (const auto& [name, rig] : rigs) {
        MORVEK_TRY(c.value(name));
        MORVEK_TRY(c.shared(rig.member(&m2::characters::Rig::parts)));
        MORVEK_TRY(c.shared(rig.member(&m2::characters::Rig::vram)));
    }
    MORVEK_TRY(c.shared(weapon_models));
    MORVEK_TRY(c.shared(weapon_textures));
    MORVEK_TRY(c.value(imported_models.size()));
    for (const auto& [name, model] : imported_models) {
        // Equality accepts null models, but here one is an error, checked before its name or
        // contents are written. The count and any earlier entries have already gone out by then.
        if (model == nullptr) return fail("Missing Morvek 2 imported model " + name);
        MORVEK_TRY(c.value(name));
        MORVEK_TRY(c.shared_arc(model));
    }
    MORVEK_TRY(c.value(model_sources));
    MORVEK_TRY(c.value(imported_part_names));
    MORVEK_TRY(c.value(texture_scrolls));
    MORVEK_TRY(c.value(pickups));
    MORVEK_TRY(c.value(loot));
    MORVEK_TRY(c.value(collision_rules));
    MORVEK_TRY(c.value(combat_rules));
    return c.value(spline_basis);
}

}  // namespace morvek_core::morvek2::world::assets
