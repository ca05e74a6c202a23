/*
 * Keeps the live effects in one vector ordered by age and steps them once a frame. An update looks
 * at an entry for a contact to report, then lets that entry advance and append its drawings to the
 * frame, and drops it from the pool once it says it has finished. Everything published goes
 * through the caller's frame, while the scene, the terrain cursor and the sprite rotations are
 * shared by the entries that take them. The pieces of a broken object are also launched and moved
 * here, as one pool entry that probes the floor for itself.
 */
#include "core/morvek2/effects.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::effects {

using morvek_assets::Result;

// New entries go in only at the back, so the first match from the front is the oldest. The failure
// comes before anything is erased, which leaves a pool full of ribbons unchanged.
Status Effects::insert(Effect effect) {
    if (effects.size() >= kPoolCapacity) {
        const auto replaceable = std::find_if(effects.begin(), effects.end(), [](const Effect& e) {
            return !std::holds_alternative<ribbon::Ribbon>(e);
        });
        if (replaceable == effects.end()) return morvek_assets::fail("Morvek 2 effect pool has no replaceable entry");
        effects.erase(replaceable);
    }
    effects.push_back(std::move(effect));
    return {};
}

namespace {

// Splash sprites are placed this far above the surface they report.
constexpr int32_t kSplashRise = 60;
constexpr uint8_t kLargeSpark = 16;

// What an entry reports on its first frame, judged before it moves.
std::optional<Contact> contact_of(const Effect& effect) {
    if (const auto* s = std::get_if<sprites::Sprites>(&effect)) {
        if (!s->contact) return std::nullopt;
        // One particle at age 0 is enough, so a group whose particles reach 0 on different frames
        // reports on each of those frames.
        const bool starts = std::any_of(s->particles.begin(), s->particles.end(),
                                        [](const sprites::Particle& p) { return p.age == 0; });
        if (!starts) return std::nullopt;
        // Up is -y, so adding the rise brings the sprite's origin back down to the surface: an
        // origin at y -1060 reports -1000.
        if (*s->contact == ContactKind::Splash)
            return contact::Splash{{s->origin.x, morvek_assets::wrap::add32(s->origin.y, kSplashRise), s->origin.z},
                                   s->size[0][0]};
        return contact::Spark{s->origin, !s->frames.empty() && s->frames.front().sprite == kLargeSpark};
    }
    if (const auto* p = std::get_if<points::Points>(&effect)) {
        if (p->contact == ContactKind::Spark && p->age == 0) return contact::Spark{p->origin, false};
        return std::nullopt;
    }
    if (const auto* r = std::get_if<water::Ripple>(&effect)) {
        // A ripple attached to a node is never reported.
        if (r->age == 0 && !r->node) return contact::Ripple{r->position, r->speed};
    }
    return std::nullopt;
}

}  // namespace

namespace debris {

namespace w = morvek_assets::wrap;

// The low three bits of k pick the side on x, y and z: k = 5 gives sx 1, sy -1, sz 1. Pieces start
// a quarter of the extent from the centre, so an extent of 400 from x 0 puts them at 100 and 300.
Debris Debris::thrown(const environment::Debris& record, int32_t tall) {
    Debris out;
    out.model = record.model;
    out.half = tall / 2;
    out.gravity = record.gravity;
    out.lifetime = record.age > 0 ? record.age : kPlainFrames;
    const math::Vector3<int32_t> centre{w::add32(record.position.x, record.extent.x / 2),
                                        w::add32(record.position.y, record.extent.y / 2),
                                        w::add32(record.position.z, record.extent.z / 2)};
    const int32_t sideways = std::min(int32_t(record.speed) * kSpread, kMostSideways);
    for (size_t k = 0; k < kPieces; ++k) {
        const int32_t sx = (k & 1) ? 1 : -1, sy = (k & 2) ? 1 : -1, sz = (k & 4) ? 1 : -1;
        Piece& piece = out.pieces[k];
        piece.position = {w::add32(centre.x, sx * (record.extent.x / 4)), w::add32(centre.y, sy * (record.extent.y / 4)),
                          w::add32(centre.z, sz * (record.extent.z / 4))};
        // The upper pieces fly higher; up is -y.
        piece.velocity = {(record.velocity.x >> kLaunchShift) + sx * sideways,
                          (record.velocity.y >> kLaunchShift) - (sy < 0 ? sideways : 0),
                          (record.velocity.z >> kLaunchShift) + sz * sideways};
    }
    return out;
}

Result<bool> Debris::update(const morvek_assets::morvek2::collision::Collision& collision,
                            std::vector<Drawing>& drawings) {
    // Tested before the age moves on, so a lifetime of 30 draws 30 frames and the next call ends
    // the entry.
    if (age >= lifetime) return false;
    age = w::add32(age, 1);
    for (size_t k = 0; k < kPieces; ++k) {
        Piece& piece = pieces[k];
        if (!piece.resting) {
            // Must read the same bits of k as the launch did, so that a piece tumbles towards the
            // side it was thrown to.
            const int16_t sx = (k & 1) ? 1 : -1, sz = (k & 4) ? 1 : -1;
            piece.velocity.y = w::add32(piece.velocity.y, gravity);
            piece.position = {w::add32(piece.position.x, piece.velocity.x), w::add32(piece.position.y, piece.velocity.y),
                              w::add32(piece.position.z, piece.velocity.z)};
            piece.angles.x = w::add16(piece.angles.x, int16_t(sz * kTumble));
            piece.angles.z = w::add16(piece.angles.z, int16_t(-sx * kTumble));
            // A cursor of its own keeps these probes from moving the one the other effects share.
            terrain::Cursor own;
            const math::Vector3<int32_t> top{piece.position.x, w::sub32(piece.position.y, half), piece.position.z};
            const auto floor = MORVEK_TRY(terrain::level(collision, own, top, terrain::Lookup::Fresh));
            // A rising piece cannot land. With half 50 and a floor at 1000, a centre at 960
            // reaches 1010 and is set back to 950. The sum is taken in 64 bits so it cannot
            // overflow.
            if (floor && piece.velocity.y >= 0 && int64_t(piece.position.y) + half >= *floor) {
                piece.position.y = w::sub32(*floor, half);
                piece.velocity = {};
                piece.resting = true;
            }
        }
        drawings.push_back({model, piece.position, piece.angles});
    }
    return true;
}

}  // namespace debris

Result<Frame> Effects::update(scene::Scene& scene, const visibility::View& view,
                              const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor,
                              const math::Math& math) {
    Frame frame;
    MORVEK_TRY(update_into(frame, scene, view, collision, cursor, math));
    return frame;
}

Status Effects::update_into(Frame& frame, scene::Scene& scene, const visibility::View& view,
                            const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor,
                            const math::Math& math) {
    frame.clear();
    for (size_t i = 0; i < effects.size();) {
        Effect& effect = effects[i];
        // Has to come before the visit: the entry's own update moves its age on, and contacts are
        // recognised by age 0.
        if (auto c = contact_of(effect)) frame.contacts.push_back(*c);
        Result<bool> alive = std::visit(
            [&](auto& e) -> Result<bool> {
                using T = std::decay_t<decltype(e)>;
                // Types not named in this chain fall to the last branch, which now serves Paper
                // and Leaves; a new effect type with other arguments needs its own branch.
                if constexpr (std::is_same_v<T, sprites::Sprites>)
                    return e.update(scene, view, rotations, frame.sprites, frame.emitters);
                else if constexpr (std::is_same_v<T, points::Points>)
                    return e.update(scene, view, frame.points);
                else if constexpr (std::is_same_v<T, blood::Blood>)
                    return e.update(scene, view, collision, cursor, frame);
                else if constexpr (std::is_same_v<T, blood::Pool> || std::is_same_v<T, water::Ripple>)
                    return e.update(frame.quads);
                else if constexpr (std::is_same_v<T, ribbon::Ribbon>)
                    return e.update(frame.ribbons);
                else if constexpr (std::is_same_v<T, debris::Debris>)
                    return e.update(collision, frame.pieces);
                else
                    return e.update(math, frame.quads);
            },
            effect);
        // On a failure this returns with the entry still in the pool. After an erase the index
        // stays, because the next entry has moved into its place; erasing also keeps the age order
        // that eviction relies on.
        if (!MORVEK_TRY(std::move(alive)))
            effects.erase(effects.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    return {};
}

}  // namespace morvek_core::morvek2::effects
