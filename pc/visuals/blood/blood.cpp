/*
 * Keeps the blood state in line with its settings and hands it out to snapshots, sound and
 * drawing. A few predicates turn the settings group into yes or no answers for each source of
 * blood, and adopting a new group uses them to decide what is discarded. Gushes and severed
 * bleeding can be marked as stopped instead of erased, so their actors stay known. The remaining
 * functions build the surfaces blood can land on, or serve a host that drives wounds and gushes
 * step by step.
 */
#include "pc/visuals/blood/blood.h"

#include <algorithm>
#include <string>
#include <variant>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "pc/savestate/json.h"
#include "pc/visuals/blood/describe.h"
#include "pc/visuals/mesh/stage.h"

namespace morvek_pc::visuals::blood {

namespace {

using settings::blood::Style;

// The retail ground spots are kept, as marks or as sprites.
bool spots_kept(const settings::blood::Blood& s) {
    // The modern look keeps spots by itself, while the two retail looks do so just with
    // `retain_original`.
    return s.ground == Style::Modern || (retail_style(s.ground) && s.retain_original);
}

// One zero or one style set to off is enough to end gushing, including the style of the death
// blood itself.
bool gushing(const settings::blood::Blood& s) {
    return s.death != Style::Off && s.death_gush != 0 && s.gush_seconds != 0 && s.gush_style != Style::Off;
}

bool severed_bleeding(const settings::blood::Blood& s) {
    return s.severed_style != Style::Off && s.severed != 0 && s.severed_seconds != 0;
}

bool dripping(const settings::blood::Blood& s) { return s.drips != Style::Off && s.seconds != 0; }

// Filtering by origin lets one source be switched off while drops from the others keep falling.
void remove_drops(std::vector<Drop>& drops, DropOrigin origin) {
    std::erase_if(drops, [&](const Drop& d) { return d.origin == origin; });
}

// The entries are overwritten, not erased: `start_gush` leaves an existing entry alone, so a
// stopped actor does not begin to gush again.
void stop_gushes(std::map<uint64_t, gush::Gush>& gushes) {
    for (auto& [actor, gush] : gushes) gush = gush::Stopped{};
}

}  // namespace

void Configured::codec_write(morvek_assets::codec::Writer& w) const {
    savestate::json::serialize<settings::blood::Blood>(w, *this);
}

morvek_assets::Status Configured::codec_read(morvek_assets::codec::Reader& r) {
    *this = MORVEK_TRY(savestate::json::deserialize<settings::blood::Blood>(
        r, [](std::string_view text) -> morvek_assets::Result<settings::blood::Blood> {
            // Parsing and validation both come before the assignment, so text that cannot be read
            // leaves the present settings as they were.
            settings::blood::Blood group = MORVEK_TRY(morvek_assets::codec::read_json<settings::blood::Blood>(text));
            group.validate();
            return group;
        }));
    return {};
}

// An amount of zero outweighs every other option. `configure` resets the whole state when this is
// false.
bool active(const settings::blood::Blood& s) {
    if (s.amount == 0) return false;
    return spots_kept(s) ||
           (s.death != Style::Off && (s.death == Style::Modern || s.retain_original || s.player_death)) ||
           gushing(s) || severed_bleeding(s) || s.weapons || s.model_stains || dripping(s);
}

// Follows the order of the MORVEK_FIELDS list, with the marks going through their own capture, and
// stops at the first failure. A new field belongs in both places at the same position.
morvek_assets::Status Blood::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(last_tick));
    MORVEK_TRY(capture.value(health));
    MORVEK_TRY(capture.value(pending));
    MORVEK_TRY(capture.value(samples));
    MORVEK_TRY(marks.capture(capture));
    MORVEK_TRY(capture.value(billboards));
    MORVEK_TRY(capture.value(wounds));
    MORVEK_TRY(capture.value(gushes));
    MORVEK_TRY(capture.value(severed));
    MORVEK_TRY(capture.value(weapons));
    MORVEK_TRY(capture.value(drops));
    MORVEK_TRY(capture.value(runoff));
    MORVEK_TRY(capture.value(pools));
    MORVEK_TRY(capture.value(pooled));
    MORVEK_TRY(capture.value(seed));
    return capture.value(settings);
}

std::vector<surfaces::projected::Page> Blood::projected_pages() const {
    std::vector<surfaces::projected::Page> pages;
    pages.reserve(marks.pages.size());
    for (const storage::Page& page : marks.pages) pages.push_back({page.vertices, *page.sources});
    return pages;
}

void Blood::configure(const settings::blood::Blood& group) {
    if (group == settings) return;
    if (!active(group)) {
        // The log is carried across the reset, which would otherwise wipe it. The group is stored
        // afterwards, so repeating the call with it returns at once.
        CallLog kept = std::move(log);
        *this = Blood{};
        log = std::move(kept);
        settings = group;
        return;
    }
    // A reference, not a copy: the new group may be stored only after the last comparison below.
    const settings::blood::Blood& old = settings;
    const bool spots = group.ground != old.ground || group.conform_retained != old.conform_retained ||
                       group.retain_original != old.retain_original;
    const bool death =
        group.retain_original != old.retain_original || group.death_size != old.death_size || group.death != old.death;
    const bool player = group.player_death != old.player_death;
    // The samples lose their marked flag together with the spots, so none still counts as marked
    // for a spot that is gone.
    if (spots) {
        billboards.clear();
        for (std::optional<body::Sample>& sample : samples)
            if (sample) sample->marked = false;
    }
    // When only `player_death` changes, the player's stored pool goes and those of other bodies
    // stay. A kind that is neither ground nor model must be a death pool, or std::get throws.
    marks.retain_kind([&](const storage::Kind& kind) {
        if (std::holds_alternative<storage::kind::Ground>(kind)) return !spots;
        if (std::holds_alternative<storage::kind::Model>(kind)) return group.model_stains;
        const auto& pool = std::get<storage::kind::Death>(kind);
        return !death && !(player && pool.player);
    });
    if (death) {
        pools.clear();
        pooled.clear();
    } else if (player) {
        std::erase_if(pools, [](const auto& entry) {
            const auto* kind = std::get_if<storage::kind::Death>(&entry.second.kind);
            return kind && kind->player;
        });
        // The mapped value says whether the body is the player's, so other bodies remain noted as
        // having had their pool.
        std::erase_if(pooled, [](const auto& entry) { return entry.second; });
    }
    if (group.drips == Style::Off) {
        wounds.clear();
        remove_drops(drops, DropOrigin::Wound);
    }
    // Fatal hits wait on behalf of both model stains and drips, so they are forgotten only when
    // neither is wanted.
    if (!group.model_stains && !dripping(group)) pending.clear();
    if (!group.weapons || group.weapon_metal_only != old.weapon_metal_only) {
        remove_drops(drops, DropOrigin::Weapon);
        weapons.clear();
    }
    if (!gushing(group)) {
        gushes.clear();
        remove_drops(drops, DropOrigin::Gush);
    }
    // Unlike the gushes above, the actors keep their entries, so bleeding that was cut short stays
    // over if the option is turned on again.
    if (!severed_bleeding(group)) {
        for (auto& [actor, elapsed] : severed) elapsed = kSeveredStopped;
        remove_drops(drops, DropOrigin::Severed);
    }
    // Trails survive only while runoff is on, ground spots are kept and the way they are kept has
    // not changed.
    if (!(group.runoff && !spots && spots_kept(group))) runoff.clear();
    // Billboards and stored marks share one limit of at least 32, and billboards give way first.
    // With a limit of 100, 90 marks and 30 billboards lose the 20 oldest billboards; with 120
    // marks all billboards go and the marks are then trimmed.
    const size_t limit = std::max<size_t>(group.marks, 32);
    while (!billboards.empty() && billboards.size() + marks.count > limit) billboards.pop_front();
    marks.trim(limit);
    settings = group;
}

// The last update, health, samples, seed and settings are left alone, so the next update carries
// on instead of starting afresh.
void Blood::clear() {
    marks = {};
    billboards.clear();
    wounds.clear();
    pending.clear();
    drops.clear();
    runoff.clear();
    pools.clear();
    weapons.clear();
    stop_gushes(gushes);
    for (auto& [actor, elapsed] : severed) elapsed = kSeveredStopped;
}

void Blood::invalidate_models() {
    marks.retain_attached([](const Mark& m) { return !std::holds_alternative<storage::kind::Model>(m.kind); });
    wounds.clear();
    weapons.clear();
    stop_gushes(gushes);
}

// A state that has followed no update has an empty `last_tick`, which equals no number and so
// gives no requests.
std::vector<SoundRequest> Blood::sounds(uint64_t update) const {
    if (last_tick != update) return {};
    return sound_requests;
}

std::vector<render_mesh::Vertex> Blood::pool_vertices() const {
    std::vector<render_mesh::Vertex> out;
    for (const auto& [body, pool] : pools)
        for (const Patch& patch : pool.patches) out.insert(out.end(), patch.vertices.begin(), patch.vertices.end());
    return out;
}

morvek_assets::Result<Receivers> Receivers::build(const morvek_core::game::Game& game,
                                                  const render_mesh::ModelSet* models,
                                                  const surfaces::Surfaces& stage) {
    // The stage is borrowed by pointer and must outlive the result.
    Receivers out{&stage, {}};
    std::vector<render_mesh::Vertex> triangles;
    MORVEK_TRY(body::visit_stage_parts(game, [&](const interpolation::Part& key, render_mesh::Geometries geometries,
                                                 const morvek_core::math::Matrix& matrix) {
        // One scratch list serves all objects; without emptying it, each tree would also hold the
        // triangles of the objects before it.
        triangles.clear();
        render_mesh::append_geometry(triangles, geometries, matrix, models);
        out.list.push_back({key, matrix, surfaces::Surfaces::make(triangles)});
    }));
    return out;
}

void Blood::retain_gushes(const std::function<bool(uint64_t, const gush::Gush&)>& keep) {
    std::erase_if(gushes, [&](const auto& entry) { return !keep(entry.first, entry.second); });
    // Logged after the erasure, so the number is that of the gushes left.
    log.add("retain_gushes", gushes.size());
}

void Blood::start_gush(uint64_t actor, const interpolation::Part& part, const Point& offset) {
    log.add("start_gush", actor, describe::part(part), describe::vec(offset));
    gushes.try_emplace(actor, gush::Flowing{part, offset, 0});
}

std::vector<interpolation::Part> Blood::wound_parts() const {
    std::vector<interpolation::Part> parts;
    for (const wounds::Wound& wound : wounds) parts.push_back(wound.part);
    return parts;
}

}  // namespace morvek_pc::visuals::blood
