// Draw preparation of a drawn actor: the world matrices of its parts and of
// the weapons in its hands, and the packet bytes the console would build for
// them and for its blade trails. Also the enemies' sight scaled by the
// player's sheathing settings.
#include <algorithm>
#include <utility>

#include "assets/stage/mission_assets.h"
#include "core/actor/actor.h"
#include "core/drawing.h"
#include "core/packets.h"
#include "core/scene_world.h"
#include "core/visibility.h"

namespace morvek_core::actor {

using morvek_assets::fail;

namespace {

// The weapon slots in hand; 2 and 3 are carried and not drawn.
constexpr std::array<size_t, 3> kDrawnWeapons = {0, 1, 4};
constexpr uint32_t kMaskBits = 32;
// Parts whose frames are found before they are counted: a whole body.
constexpr size_t kBatch = 32;

}  // namespace

Status Actor::prepare_draw(scene::Scene& scene, const Matrix& view, bool check, drawing::Drawing& record,
                           const MissionAssets& assets, packets::CountMemo* counts) {
    // Uncounted, the frames, the mask and the weapons' offsets are found all
    // the same, and the count's tables are left as they were.
    const bool counting = record.counted();
    if (!counting) counts = nullptr;
    if (counts) counts->use(assets.models, assets.weapons.models, view, scene.tick);
    // Parts are counted afresh, never remembered: a part's own count is
    // almost never met again once its body moved, and with the count taken
    // once a second a whole body's remembered total cost more than it saved.
    const auto count = [&view](const packets::Geometry& g, const Matrix& world, bool far) {
        return packets::draw_tmd(g, math::matrix::compose(view, world), far);
    };
    // The weapons in hand with their frames, found in slot order.
    std::array<const packets::Geometry*, kDrawnWeapons.size()> held_geometry;
    std::array<const Matrix*, kDrawnWeapons.size()> held_frame;
    size_t held_count = 0;
    const auto hold_weapons = [&]() -> Status {
        const auto& weapon_models = *assets.weapons.models;
        for (const size_t slot : kDrawnWeapons) {
            auto& held = weapons[slot];
            if (!held) continue;
            held->offset = MORVEK_TRY(scene.world(held->model));
            const auto geometry = weapon_models.find(held->number);
            if (geometry == weapon_models.end() || geometry->second.empty()) continue;
            held_geometry[held_count] = &geometry->second.front();
            held_frame[held_count++] = &held->offset;
        }
        return {};
    };
    bool fog = draw_fog;
    record.far = fog;
    bool body = true;
    if (check) {
        const auto seen = MORVEK_TRY(visibility::model(scene, view, root_model));
        if (seen.class_ == visibility::Class::Hidden) {
            render_mask = 0;
            drawn_mesh_kind = mesh_kind;
            body = false;
        } else {
            fog = seen.class_ == visibility::Class::Far;
            record.far = fog;
        }
    }

    Status in_hand;
    if (body) {
        render_mask = 0;
        drawn_mesh_kind = mesh_kind;
        const auto& bodies = assets.character_models();
        const auto found = bodies.find(mesh_kind);
        if (found == bodies.end()) return fail("Missing actor model");
        const auto& parts = found->second;
        if (part_matrices->size() < models.size()) part_matrices.edit().resize(models.size());
        // The scene models of the parts and the weapons asked for together:
        // read in turn, each frame would wait for its own.
        const auto fetch = [&scene](size_t m) {
            if (m >= scene.models.size()) return;
            const auto* at = reinterpret_cast<const char*>(&std::as_const(scene.models)[m]);
            for (size_t line = 0; line < sizeof(scene::Model); line += 64) __builtin_prefetch(at + line);
            __builtin_prefetch(at + sizeof(scene::Model) - 1);
        };
        for (const size_t m : models) fetch(m);
        for (const size_t slot : kDrawnWeapons)
            if (weapons[slot]) fetch(weapons[slot]->model);
        // The parts' frames first, then their counts. A frame's error comes
        // after the counts before it; a count fails only on geometry made in
        // code, never on a disc's, so the frames found past a failing count
        // change nothing that is kept.
        std::array<size_t, kBatch> counted;
        size_t n = 0;
        const auto count_parts = [&]() -> Status {
            if (!counting) {
                n = 0;
                return {};
            }
            if (counts) {
                record.bytes += MORVEK_TRY(counts->parts_tmd(parts, {counted.data(), n}, *part_matrices, view, fog));
                n = 0;
                return {};
            }
            for (size_t k = 0; k < n; ++k) {
                const size_t i = counted[k];
                record.bytes += MORVEK_TRY(count(parts[i].geometry.front(), (*part_matrices)[i], fog));
            }
            n = 0;
            return {};
        };
        // Where a long chain's walk leaves a frame; each is copied out
        // before the next part's walk, so one serves them all.
        Matrix walked;
        for (size_t i = 0; i < models.size(); ++i) {
            const size_t m = models[i];
            if (m < scene.models.size() && (std::as_const(scene.models)[m].flags & visibility::option::kHidden)) continue;
            // The frame read where the scene keeps it, not copied out
            // through a result.
            auto world = scene::world_in_place(scene, m, walked);
            if (!world.ok()) {
                MORVEK_TRY(count_parts());
                return std::move(world).take_error();
            }
            // Kept where it did not move, so that the matrices' stamp
            // holds for a body standing still. Compared and copied from
            // where the scene keeps it: a copy made on the stack first is
            // only stored and read back.
            const Matrix& frame = **world;
            if (!((*part_matrices)[i] == frame)) part_matrices.edit()[i] = frame;
            if (i < kMaskBits) render_mask |= 1u << i;
            // Listed for the count only on an update that counts.
            if (counting && i < parts.size() && !parts[i].geometry.empty()) {
                if (n == counted.size()) MORVEK_TRY(count_parts());
                counted[n++] = i;
            }
        }
        // The weapons' frames come next, found before the body is counted
        // (counting reads no frame). A frame that fails leaves the body and
        // the weapons before it counted, as counting each in turn would.
        in_hand = hold_weapons();
        MORVEK_TRY(count_parts());
    } else {
        in_hand = hold_weapons();
    }
    // A weapon whose frame fails comes after the counts of those before it.
    for (size_t k = 0; counting && k < held_count; ++k)
        record.bytes += MORVEK_TRY(count(*held_geometry[k], *held_frame[k], fog));
    MORVEK_TRY(std::move(in_hand));

    if (trails[0] || trails[1])
        for (auto& trail : trails.edit())
            if (trail) record.bytes += MORVEK_TRY(trail->draw(scene, view, true));
    return {};
}

uint16_t Actor::sight_percent(uint16_t percent) const {
    const auto settings = sheathed_settings();
    if (!settings) return percent;
    return uint16_t(std::min<uint32_t>(uint32_t(percent) * settings->visibility / 100, 400));
}

}  // namespace morvek_core::actor
