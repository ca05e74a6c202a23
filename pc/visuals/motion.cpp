/*
 * Simulates damped springs that make hair, cloth and equipment trail behind moving model parts,
 * and bends vertices by the result. Each tick turns the visited parts into anchor inputs, and
 * update advances one spring for each part and rule slot. sample blends the last two spring
 * offsets for a moment between ticks, and a Deformation made from those offsets and the part's
 * matrix moves the vertices. A rule's index in its bound list is also its spring's slot and its
 * offset's index, so the list's order has to stay the same along the whole path.
 */
#include "pc/visuals/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/json_read.h"
#include "core/clock.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/mesh/model_set.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::motion {

using morvek_assets::Status;
using vec3::add;
using vec3::dot;
using vec3::normalised_or_zero;
using vec3::scale;
using vec3::sub;
using vec3::Vec;

namespace {

// The keys the motion walks and draws: the main view draws the actors it
// shows with their own keys.
constexpr bool kPresented = false;

// Rule numbers beyond this are refused: no model is that large, and a
// pack's numbers go into every displaced vertex.
constexpr float kRuleRange = 100000.0f;
constexpr size_t kMaxMaterials = 64;
constexpr float kMaxLimit = 100.0f;

// An anchor moving farther than this in one tick was cut or teleported.
constexpr float kJump = 2000.0f;
// Anchor accelerations beyond this (units/s²) are clamped to it.
constexpr float kMaxAcceleration = 100000.0f;
// Four substeps of 1/120 second advance a spring by 1/30 second for each update.
constexpr int kSubsteps = 4;
constexpr float kSubstepRate = 120.0f;  // per second

float length(const Vec& v) { return std::sqrt(dot(v, v)); }

// Scaled to length `limit`.
Vec with_length(const Vec& v, float limit) { return scale(v, limit / length(v)); }

bool enabled(Kind kind, const settings::motion::Motion& s) {
    switch (kind) {
        case Kind::Hair: return s.hair;
        case Kind::Cloth: return s.cloth;
        case Kind::Equipment: return s.equipment;
    }
    return false;
}

// A part whose rotation's determinant is this small is drawn undeformed.
constexpr float kSingular = 1e-4f;
// The smallest denominator of the normal's correction: a fold of the
// surface must not blow the normal up.
constexpr float kFloor = 0.25f;

vec3::Rows rows_of(const morvek_core::math::Matrix& m) {
    vec3::Rows r;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) r[i][j] = float(m.rotation[i][j]) / 4096.0f;
    return r;
}

bool finite(const Vec& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

Status Rule::validate() const {
    const auto invalid = [] {
        return morvek_assets::fail("Invalid secondary-motion axis, interval, displacement limit or material list");
    };
    for (const float n : {axis[0], axis[1], axis[2], anchor[0], anchor[1], anchor[2], start, end, limit})
        if (!std::isfinite(n) || std::fabs(n) > kRuleRange) return invalid();
    const float axis_length = length(axis);
    // The axis is used as given and not normalised later, so its length must be within one percent
    // of 1.
    if (axis_length < 0.99f || axis_length > 1.01f) return invalid();
    const float range = end - start;
    // Requires end to lie at least 1 past start, which also keeps the division by the range in
    // Deformation::vertex away from zero.
    if (!(range >= 1.0f)) return invalid();
    // A range of 20 allows a limit of 5. The blend curve is steepest at 1.5 / range, so the
    // displacement changes by at most about 0.375 per unit along the axis and the surface does not
    // fold over itself.
    if (!(limit <= 0.25f * range)) return invalid();
    if (!(limit > 0.0f) || limit > kMaxLimit) return invalid();
    if (materials.size() > kMaxMaterials) return invalid();
    return {};
}

std::optional<BoundRule> BoundRule::create(const Rule& rule, std::span<const models::Material> materials) {
    // A rule that names no materials applies to all of them, stored as an absent list. One that
    // names materials and matches none yields no rule at all.
    if (rule.materials.empty()) return BoundRule{rule, std::nullopt};
    // Holds one-based numbers. Walking the materials in order leaves them ascending, as affects
    // needs: matching the first and third gives 1, 3.
    std::vector<uint32_t> matched;
    for (size_t i = 0; i < materials.size(); ++i)
        if (std::find(rule.materials.begin(), rule.materials.end(), materials[i].identity) != rule.materials.end())
            matched.push_back(uint32_t(i + 1));
    if (matched.empty()) return std::nullopt;
    return BoundRule{rule, std::move(matched)};
}

bool BoundRule::affects(uint32_t material) const {
    return !materials || std::binary_search(materials->begin(), materials->end(), material);
}

std::optional<Deformation> Deformation::create(std::span<const BoundRule> rules, const Offsets& offsets,
                                               const morvek_core::math::Matrix& matrix) {
    const vec3::Rows r = rows_of(matrix);
    const vec3::Rows c = vec3::cofactors(r);
    const float det = vec3::determinant(r, c);
    // Division by the determinant follows, so a nearly flat matrix yields no deformation; the
    // negated test refuses a NaN as well.
    if (!(std::fabs(det) > kSingular)) return std::nullopt;
    Deformation out;
    out.rules.assign(rules.begin(), rules.begin() + ptrdiff_t(std::min(rules.size(), kSlots)));
    out.offsets = offsets;
    // The inverse is the transposed cofactor matrix over the determinant.
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) out.inverse[i][j] = c[j][i] / det;
    out.translation = {float(matrix.translation.x), float(matrix.translation.y), float(matrix.translation.z)};
    return out;
}

bool Deformation::vertex(render_mesh::Vertex& v) const {
    Vec p = v.position;
    Vec n = v.normal;
    const Vec from = sub(p, translation);
    // Found once from the undeformed position, so each rule weighs the original point while the
    // displacements add up in p.
    const Vec local{dot(inverse[0], from), dot(inverse[1], from), dot(inverse[2], from)};
    const size_t count = std::min(rules.size(), kSlots);
    for (size_t i = 0; i < count; ++i) {
        // a. A NaN component is not zero.
        const Vec& d = offsets[i];
        const BoundRule& bound = rules[i];
        if ((d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) || !bound.affects(v.material)) continue;
        const Rule& rule = bound.rule;
        // b.
        const float projection = dot(local, rule.axis);
        // c.
        const float distance = rule.absolute ? std::fabs(projection) : projection;
        // With absolute set, a point at -5 along the axis weighs like one at 5. The weight then
        // grows towards the negative side, so its slope has to change sign.
        const float direction = rule.absolute && std::signbit(projection) ? -1.0f : 1.0f;
        // d.
        const float range = rule.end - rule.start;
        // From start 10 to end 30, a distance of 15 gives w = 0.25, and the smooth curve below
        // moves the vertex by 0.15625 of the offset. Points before start stay put and points past
        // end take all of it.
        const float w = std::clamp((distance - rule.start) / range, 0.0f, 1.0f);
        // e.
        const Vec slope = scale(rule.axis, 6.0f * w * (1.0f - w) / range * direction);
        // The slope is in model space while offsets are in world space; combining the rows of the
        // inverse, which is multiplying by its transpose, carries it over.
        const Vec g = add(add(scale(inverse[0], slope[0]), scale(inverse[1], slope[1])), scale(inverse[2], slope[2]));
        // f.
        p = add(p, scale(d, w * w * (3.0f - 2.0f * w)));
        // g. Sherman–Morrison, the denominator floored.
        float denominator = 1.0f + dot(g, d);
        // A NaN also lands on the floor because of the negated comparison.
        if (!(denominator >= kFloor)) denominator = kFloor;
        n = sub(n, scale(g, dot(n, d) / denominator));
    }
    v.position = p;
    const float reciprocal = 1.0f / std::sqrt(dot(n, n));
    // A zero normal gives an infinite reciprocal and ends as zero with a false result. The
    // position has been updated regardless.
    const bool unit = reciprocal > 0.0f && std::isfinite(reciprocal);
    v.normal = unit ? scale(n, reciprocal) : Vec{0, 0, 0};
    return unit;
}

Rules rules(const pack::Pack& pack, bool use_pack) {
    // The document is the program's own; a test reads it.
    auto parsed = morvek_assets::codec::read_json<Rules>(builtin_rules());
    // If the built-in rules fail to parse, the set starts empty and only pack rules can fill it.
    Rules out = parsed.ok() ? std::move(*parsed) : Rules{};
    // A pack's entry replaces the whole list under its key; the two lists are not merged.
    if (use_pack)
        for (const auto& [key, list] : pack.motion) out.insert_or_assign(key, list);
    return out;
}

// --- Springs ---------------------------------------------------------------------------

bool active(const settings::motion::Motion& s) { return s.strength != 0 && (s.hair || s.cloth || s.equipment); }

void Input::append(std::vector<Input>& inputs, const interpolation::Part& part, models::Identity identity,
                   const morvek_core::math::Matrix& matrix, std::span<const BoundRule> rules,
                   const settings::motion::Motion& settings) {
    const vec3::Rows rows = rows_of(matrix);
    const Vec translation{float(matrix.translation.x), float(matrix.translation.y), float(matrix.translation.z)};
    const size_t count = std::min(rules.size(), kSlots);
    for (size_t slot = 0; slot < count; ++slot) {
        const Rule& rule = rules[slot].rule;
        // A disabled kind is skipped without renumbering, so later rules keep the slot that
        // matches their place in the list.
        if (!enabled(rule.kind, settings)) continue;
        const Vec anchor{dot(rows[0], rule.anchor), dot(rows[1], rule.anchor), dot(rows[2], rule.anchor)};
        // Strength is a percentage of the rule's limit: a limit of 8 at strength 50 becomes 4.
        inputs.push_back({part, slot, identity, add(anchor, translation),
                          rule.limit * float(settings.strength) / 100.0f});
    }
}

Status Motion::validate() const {
    const auto invalid = [] { return morvek_assets::fail("Invalid secondary motion in savestate"); };
    // Restored state must fit the same bounds that update keeps, since slots index fixed arrays
    // and a non-finite value would spread through later steps.
    if (springs.size() > kMaxSprings) return invalid();
    for (const auto& [key, spring] : springs) {
        if (key.second >= kSlots) return invalid();
        for (const Vec* v :
             {&spring.anchor, &spring.anchor_velocity, &spring.velocity, &spring.previous, &spring.current})
            if (!finite(*v)) return invalid();
    }
    return {};
}

void Motion::tick(const morvek_core::game::Game& game, const render_mesh::ModelSet& models,
                  const interpolation::Frame* frame, const settings::motion::Motion& s) {
    std::vector<Input> inputs;
    if (active(s)) {
        appearance::visit_parts(game, kPresented, &models, frame,
                                [&](const interpolation::Part& key, render_mesh::Geometries geometries,
                                    const morvek_core::math::Matrix& matrix) {
                                    const models::Identity identity = models::identity(geometries);
                                    const auto rules = models.motion_rules(identity);
                                    if (rules && !rules->empty())
                                        Input::append(inputs, key, identity, matrix, *rules, s);
                                });
    }
    // Runs even when motion is off: the empty input list then makes update drop every spring.
    update(game.tick, inputs, s);
}

void Motion::update(uint64_t tick, std::span<const Input> all, const settings::motion::Motion& s) {
    settings = s;
    // Inputs past the cap are ignored, which keeps the spring count within what validate accepts.
    const std::span<const Input> inputs = all.first(std::min(all.size(), kMaxSprings));
    std::vector<Key> keys;
    keys.reserve(inputs.size());
    for (const Input& input : inputs) keys.emplace_back(input.part, input.slot);
    std::sort(keys.begin(), keys.end());
    // Springs without an input are removed before the repeated-tick check, so a second call for
    // one tick still prunes but does not advance anything.
    std::erase_if(springs, [&](const auto& entry) { return !std::binary_search(keys.begin(), keys.end(), entry.first); });
    if (last_tick == tick) return;
    // Going from tick 10 to 11 continues the springs; 10 to 13, or backwards, clears them. The
    // largest tick is ruled out because adding 1 would wrap to 0.
    const bool follows = last_tick && *last_tick != std::numeric_limits<uint64_t>::max() && tick == *last_tick + 1;
    if (!follows) springs.clear();
    last_tick = tick;
    // Wind time comes from the tick count, not a clock, so the same ticks and inputs give the same
    // sway.
    const double seconds = double(tick) / morvek_core::clock::kUpdatesPerSecond;
    const float omega = 6.0f + 0.08f * float(s.response);
    const float omega2 = omega * omega;
    // Critical damping would be twice omega, so this is a ratio of 0.7: springs settle quickly
    // with a slight overshoot. A response of 50 gives omega 10 and damping 14.
    const float damping = 1.4f * omega;
    for (const Input& input : inputs) {
        // a.
        const double phase = 0.001 * (double(input.anchor[0]) + double(input.anchor[2]));
        const float sx = float(std::sin(1.3 * seconds + phase));
        const float cz = float(std::cos(0.9 * seconds + phase));
        // b.
        auto [at, created] = springs.try_emplace(Key{input.part, input.slot});
        Spring& spring = at->second;
        // A new spring starts at its input's anchor, so the movement measured below is zero and
        // does not look like a jump.
        if (created) {
            spring.identity = input.identity;
            spring.anchor = input.anchor;
        }
        // c.
        const Vec moved = sub(input.anchor, spring.anchor);
        // Another model under the same key, or a jump, puts the spring back to rest and skips this
        // tick's step; otherwise the leap would be taken for a huge acceleration.
        if (spring.identity != input.identity || dot(moved, moved) > kJump * kJump) {
            spring = Spring{input.identity, input.anchor, {}, {}, {}, {}};
            continue;
        }
        // d.
        const Vec va = scale(moved, float(morvek_core::clock::kUpdatesPerSecond));
        // Needs the velocity stored by the previous tick, so it must be computed before that field
        // is overwritten.
        Vec aa = scale(sub(va, spring.anchor_velocity), float(morvek_core::clock::kUpdatesPerSecond));
        spring.anchor = input.anchor;
        spring.anchor_velocity = va;
        // e.
        const float limit = input.limit;
        // The limit can shrink between ticks when strength is lowered. Clamping before previous is
        // saved keeps both ends of the blend in sample within the new limit.
        if (length(spring.current) > limit) spring.current = with_length(spring.current, limit);
        spring.previous = spring.current;
        // f.
        const float amplitude = limit * float(s.wind) / 400.0f;
        // Scaling by omega squared cancels the spring's stiffness, so a steady wind would settle
        // at the amplitude whatever the response. A limit of 8 with wind 100 gives 2.
        const Vec wind = scale(Vec{sx * amplitude, 0.0f, cz * amplitude}, omega2);
        // g.
        if (dot(aa, aa) > kMaxAcceleration * kMaxAcceleration) aa = with_length(aa, kMaxAcceleration);
        // Subtracting the anchor's acceleration makes the offset trail behind the movement.
        const Vec force = sub(wind, scale(aa, 0.08f));
        // h.
        Vec d = spring.current;
        Vec v = spring.velocity;
        for (int step = 0; step < kSubsteps; ++step) {
            const Vec pull = sub(sub(force, scale(d, omega2)), scale(v, damping));
            // Velocity is updated first and the position then uses the new value, which keeps an
            // oscillating spring steadier than using the old one.
            v = add(v, scale(pull, 1.0f / kSubstepRate));
            d = add(d, scale(v, 1.0f / kSubstepRate));
            if (dot(d, d) > limit * limit) {
                d = with_length(d, limit);
                const Vec n = normalised_or_zero(d);
                // Only the outward part of the velocity is removed at the limit, so the spring can
                // still slide along it or swing back.
                const float outward = std::max(0.0f, dot(v, n));
                v = sub(v, scale(n, outward));
            }
        }
        // i.
        spring.current = d;
        spring.velocity = v;
    }
}

Poses Motion::sample(float t) const {
    // A blend factor that is not finite shows the latest state.
    if (!std::isfinite(t)) t = 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    Poses poses;
    auto pose = poses.end();
    for (const auto& [key, spring] : springs) {
        // The springs are ordered by part and then slot, so one part's springs are adjacent and a
        // new pose is needed only when the part changes. Slots without a spring keep a zero
        // offset.
        if (pose == poses.end() || pose->first != key.first)
            pose = poses.try_emplace(poses.end(), key.first, Pose{{}, spring.identity});
        if (key.second >= kSlots) continue;
        pose->second.offsets[key.second] = add(scale(spring.previous, 1.0f - t), scale(spring.current, t));
    }
    return poses;
}

bool Motion::current(uint64_t tick, const settings::motion::Motion& s) const {
    return last_tick == tick && settings == s;
}

// Gives existing springs the identities of the given model set without touching their motion.
// Otherwise update would reset them for a changed identity, and Meshes::deformation would refuse
// their poses.
void Motion::rebind(const morvek_core::game::Game& game, const render_mesh::ModelSet& models,
                    const interpolation::Frame* frame) {
    if (springs.empty()) return;
    appearance::visit_parts_filtered(
        game, kPresented, &models, frame, nullptr,
        [&](const interpolation::Part& key, render_mesh::Geometries geometries, const morvek_core::math::Matrix&) {
            const models::Identity identity = models::identity(geometries);
            // Starts at the part's lowest slot and stops at the next part.
            for (auto at = springs.lower_bound(Key{key, 0}); at != springs.end() && at->first.first == key; ++at)
                at->second.identity = identity;
        });
}

void Motion::rebind_inputs(std::span<const Input> inputs) {
    // Inputs without a spring are passed over; none is created here.
    for (const Input& input : inputs)
        if (const auto found = springs.find(Key{input.part, input.slot}); found != springs.end())
            found->second.identity = input.identity;
}

}  // namespace morvek_pc::visuals::motion
