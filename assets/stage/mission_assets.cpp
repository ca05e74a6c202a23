/*
 * Gives a mission record its comparison, consistency checks, layout switch, triangle count and
 * rewind capture. Large parts sit behind shared pointers that may be unset, so most of the code
 * reads them through accessors that substitute an empty value. Comparison tries pointer identity
 * before content, which keeps it cheap for copies that still share their parts. Capture instead
 * hands over the pointers themselves.
 */
#include "assets/stage/mission_assets.h"

#include <algorithm>
#include <utility>

#include "assets/checkpoint.h"
#include "assets/format.h"
#include "assets/shared.h"

namespace morvek_assets::stage {

namespace {

template <class T>
const T& or_empty(const std::shared_ptr<const T>& p) {
    // One instance per type that lives until the program ends, so the returned reference is valid
    // for an unset pointer too. Otherwise it lasts only as long as the shared object, and must not
    // be kept across a replacement of that pointer.
    static const T empty;
    return p ? *p : empty;
}

// Unset shared parts read as empty.
template <class T>
bool same_parts(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return a == b || or_empty(a) == or_empty(b);
}

// The map's values are pointers, so a plain == would compare addresses and call equal voices
// different. Keys and contents are compared pairwise instead; both maps iterate in key order, and
// passing both ends makes a difference in size count as unequal.
bool same_voice_sets(const std::shared_ptr<const VoiceSets>& a, const std::shared_ptr<const VoiceSets>& b) {
    if (a == b) return true;
    const VoiceSets& x = or_empty(a);
    const VoiceSets& y = or_empty(b);
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) {
        return p.first == q.first && same_content(p.second, q.second);
    });
}

bool same_sandbox(const std::optional<std::shared_ptr<const texture::Vram>>& a,
                  const std::optional<std::shared_ptr<const texture::Vram>>& b) {
    // An absent image differs from a present one, even if that one is unset or empty; two present
    // images compare like the other shared parts.
    if (a.has_value() != b.has_value()) return false;
    return !a || same_parts(*a, *b);
}

// Triangles of a part's geometry: per face its corner count minus 2.
uint64_t triangles(const model::Part& part) {
    // A face with four corners adds 2. The arithmetic is unsigned, so a face with one corner
    // lowers the total by 1 modulo 2^64.
    uint64_t n = 0;
    for (const auto& geometry : part.geometry)
        for (const auto& face : geometry.faces) n = n + uint64_t(face.corners.size()) - 2;
    return n;
}

}  // namespace

// These references point into the shared part, so fetch them again after an import replaces it.
const Parts& MissionAssets::map_parts() const { return or_empty(map); }
const Parts& MissionAssets::object_parts() const { return or_empty(objects); }
const CharacterModels& MissionAssets::character_models() const { return or_empty(models); }
const Clips& MissionAssets::clips() const { return or_empty(motions); }
const ImportedModels& MissionAssets::imported_model_records() const { return or_empty(imported_models); }
const NumberedModels& MissionAssets::numbered_models() const { return or_empty(item_models); }

MORVEK_VALUE_DEFINE(MissionAssets)

bool MissionAssets::operator==(const MissionAssets& other) const {
    const MissionAssets& o = other;
    // The fields are listed by hand: a new one must be added here, or records that differ in it
    // compare equal. The same goes for capture.
    return trial_setup == o.trial_setup && misc == o.misc && stage == o.stage && same_parts(map, o.map) &&
           map_image == o.map_image && map_placement == o.map_placement && same_parts(objects, o.objects) &&
           object_names == o.object_names && placements == o.placements && terrain == o.terrain &&
           orvan_terrain == o.orvan_terrain && vram == o.vram && same_sandbox(sandbox_vram, o.sandbox_vram) &&
           images == o.images && characters == o.characters && same_parts(models, o.models) &&
           same_parts(imported_models, o.imported_models) && imported_voices == o.imported_voices &&
           same_voice_sets(voice_sets, o.voice_sets) && same_parts(motions, o.motions) &&
           registrations == o.registrations && weapons == o.weapons && death_events == o.death_events &&
           same_parts(item_models, o.item_models) && enemies == o.enemies && stage_enemies == o.stage_enemies &&
           stage_pickups == o.stage_pickups && pickups == o.pickups && hero_stage_kind == o.hero_stage_kind &&
           stage_kinds == o.stage_kinds && reinforcements == o.reinforcements && story_actors == o.story_actors &&
           stage_con == o.stage_con && layout_bytes == o.layout_bytes && layout == o.layout &&
           layouts == o.layouts && scripts == o.scripts && font == o.font && tanka_images == o.tanka_images;
}

// Part numbers are indexes, so with 3 object models a placement of part 3 is refused. The same
// count then bounds the check of the misc tables.
Status MissionAssets::validate() const {
    const size_t parts = object_parts().size();
    for (const auto& placement : placements)
        if (placement.part >= parts) return fail("CON object outside MAD archive");
    MORVEK_TRY(check_items());
    return misc->check_models(parts);
}

Status MissionAssets::check_items() const {
    for (const uint32_t number : kItemModels)
        if (!numbered_models().contains(number)) return fail(format("Mission lacks item model {}", number));
    // The sight's picture is index 52, so 52 pictures are too few and 53 are enough.
    if (images.size() <= kSightPicture)
        return fail(format("Mission holds {} pictures, fewer than the aiming sight's 53", images.size()));
    return {};
}

// Takes the layout by value and moves its contents out, so a caller passing one from a list it
// keeps passes a copy. The four members must change together, as they describe the same file.
void MissionAssets::select_layout(Layout chosen) {
    layout = chosen.index;
    layout_bytes = std::move(chosen.bytes);
    enemies = std::move(chosen.enemies);
    pickups = std::move(chosen.pickups);
}

uint64_t MissionAssets::triangle_count() const {
    uint64_t n = 0;
    // Scenery counts once and objects once per placement: 100 scenery triangles and a 12-triangle
    // object placed twice give 124.
    for (const auto& part : map_parts()) n += triangles(part);
    const Parts& parts = object_parts();
    // A record built by hand may place what it lacks; validate refuses it.
    for (const auto& placement : placements)
        if (placement.part < parts.size()) n += triangles(parts[placement.part]);
    return n;
}

// Writes in declaration order, which must be kept when fields are added or moved. A failing step
// returns at once, with the earlier fields already handed to the capture.
Status MissionAssets::capture(checkpoint::Capture& c) const {
    MORVEK_TRY(c.value(trial_setup));
    MORVEK_TRY(c.value(misc));
    MORVEK_TRY(c.value(stage));
    // The pointer is passed as it is, not through map_parts(), because sharing works on the
    // object's identity.
    MORVEK_TRY(c.shared_arc(map));
    MORVEK_TRY(c.value(map_image));
    MORVEK_TRY(c.value(map_placement));
    MORVEK_TRY(c.shared_arc(objects));
    MORVEK_TRY(c.value(object_names));
    MORVEK_TRY(c.value(placements));
    MORVEK_TRY(c.shared(terrain));
    MORVEK_TRY(c.shared(orvan_terrain));
    MORVEK_TRY(vram.capture(c));
    // The flag comes first because the image is written only when present; without it, the two
    // forms could not be told apart.
    MORVEK_TRY(c.value(sandbox_vram.has_value()));
    if (sandbox_vram) MORVEK_TRY(c.shared_arc(*sandbox_vram));
    MORVEK_TRY(c.value(images));
    MORVEK_TRY(c.value(characters));
    MORVEK_TRY(c.shared_arc(models));
    MORVEK_TRY(c.shared_arc(imported_models));
    MORVEK_TRY(c.value(imported_voices));
    MORVEK_TRY(c.shared_arc(voice_sets));
    MORVEK_TRY(c.shared_arc(motions));
    MORVEK_TRY(c.value(registrations));
    MORVEK_TRY(weapons.capture(c));
    MORVEK_TRY(c.value(death_events));
    MORVEK_TRY(c.shared_arc(item_models));
    MORVEK_TRY(c.value(enemies));
    MORVEK_TRY(c.value(stage_enemies));
    MORVEK_TRY(c.value(stage_pickups));
    MORVEK_TRY(c.value(pickups));
    MORVEK_TRY(c.value(hero_stage_kind));
    MORVEK_TRY(c.value(stage_kinds));
    MORVEK_TRY(c.value(reinforcements));
    MORVEK_TRY(c.value(story_actors));
    MORVEK_TRY(c.value(stage_con));
    MORVEK_TRY(c.value(layout_bytes));
    MORVEK_TRY(c.value(layout));
    MORVEK_TRY(c.value(layouts));
    MORVEK_TRY(c.value(scripts));
    MORVEK_TRY(c.value(font));
    MORVEK_TRY(c.value(tanka_images));
    return {};
}

}  // namespace morvek_assets::stage
