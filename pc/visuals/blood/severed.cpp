/*
 * Makes severed parts bleed, from the game's roster to falling drops. The sources are gathered
 * afresh from the actors, then emit_severed_sources turns them into points on the piece and the
 * stump, and those into drops in the list shared with other blood. What lasts between updates is a
 * counter per actor: it sets the rhythm, fades the flow and ends it. Points are held in part space
 * until the matrices place them in the world.
 */
#include "pc/visuals/blood/severed.h"

#include <algorithm>
#include <cmath>

#include "core/actor/actor.h"
#include "core/clock.h"
#include "core/game/game.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::blood::severed {

std::vector<interpolation::Part> Source::parts() const {
    std::vector<interpolation::Part> out{part};
    if (stump) out.push_back(*stump);
    return out;
}

// The mean vertex, seen from the part's origin, gives the direction. A mean of (0, -30, 40) has
// length 50 and yields (0, -0.6, 0.8). Summing in double limits the rounding over many vertices.
std::array<float, 3> cut_direction(const morvek_assets::model::Part& part) {
    constexpr std::array<float, 3> kDown{0.0f, -1.0f, 0.0f};
    std::array<double, 3> sum{};
    size_t count = 0;
    for (const auto& geometry : part.geometry)
        for (const auto& v : geometry.vertices) {
            for (size_t c = 0; c < 3; ++c) sum[c] += double(v[c]);
            ++count;
        }
    if (count == 0) return kDown;
    std::array<float, 3> mean{};
    for (size_t c = 0; c < 3; ++c) mean[c] = float(sum[c] / double(count));
    const float length = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
    const float inverse = 1.0f / length;
    // A zero length makes the inverse infinite and an overflowing one makes it zero; both fall
    // back to the default.
    if (!(length > 0.0f) || !std::isfinite(inverse) || !(inverse > 0.0f)) return kDown;
    return {mean[0] * inverse, mean[1] * inverse, mean[2] * inverse};
}

std::vector<Source> sources(const morvek_core::game::Game& game) {
    std::vector<Source> out;
    const auto& table = game.assets.character_models();
    for (size_t slot = 0; slot < game.roster.slots.size(); ++slot) {
        const morvek_core::actor::Actor* actor = game.roster.get(slot);
        if (!actor || !actor->severed) continue;
        const auto& cut = *actor->severed;
        const auto model = table.find(actor->drawn_mesh_kind);
        if (model == table.end()) continue;
        // The cut's index is used in two separate tables, the model's parts and the actor's own
        // model list, so both sizes are checked.
        if (cut.index >= model->second.size() || cut.index >= actor->models.size()) continue;
        const size_t k = size_t(cut.index);
        Source source;
        source.direction = cut_direction(model->second[k]);
        source.part = interpolation::part::Actor{actor->id, actor->models[k], actor->drawn_mesh_kind, false};
        // The piece is loose while it remembers the node it hung from.
        if (cut.parent) {
            const auto& pose = actor->motion.pose;
            // A pose too short drops the whole source, the piece included, not just its stump.
            if (k >= pose.translations.size() || k >= pose.rotations.size()) continue;
            source.stump = interpolation::part::Actor{actor->id, size_t(*cut.parent), actor->drawn_mesh_kind, false};
            source.joint = {game.math.rotate_yxz(pose.rotations[k]), pose.translations[k]};
        }
        // This key selects the bleeding counter, while the parts above are identified by the
        // actor's id.
        source.actor = actor->root_model;
        out.push_back(std::move(source));
    }
    return out;
}

}  // namespace morvek_pc::visuals::blood::severed

namespace morvek_pc::visuals::blood {

namespace {

using settings::blood::Style;

// Compared with the full drop list, so drops of other origins also use up this room.
constexpr size_t kSeveredRoom = 128;
constexpr uint16_t kSeveredLife = 90;

// One place that bleeds in this update. Offset and direction are in the space of `part`, and the
// direction need not have unit length.
struct Bleeding {
    interpolation::Part part;
    Point offset{};
    Point direction{};
    float fade = 0.0f;
    bool stump = false;
};

// R × p with R the matrix's rotation as floats.
Point rotate_by(const morvek_core::math::Matrix& m, const Point& p) {
    Point out{0.0f, 0.0f, 0.0f};
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = 0; b < 3; ++b) out[a] += float(m.rotation[a][b]) / 4096.0f * p[b];
    return out;
}

}  // namespace

void Blood::emit_severed_sources(std::span<const severed::Source> sources, const Matrices& matrices,
                                 const settings::blood::Blood& s) {
    log.add("emit_severed_sources", sources.size(), matrices.size());
    // Leaves before the counters are touched, so switching the effect off pauses the bleeding
    // where it was.
    if (s.amount == 0 || s.severed == 0 || s.severed_seconds == 0 || s.severed_style == Style::Off) return;
    const uint32_t length = uint32_t(std::min<uint16_t>(s.severed_seconds, 15)) * morvek_core::clock::kUpdatesPerSecond;
    const float strength = float(std::min<uint16_t>(s.severed, 200)) / 100.0f;
    const float amount = float(std::min<uint16_t>(s.amount, 200)) / 100.0f;
    // Forgets actors that are no longer a source. One that becomes a source again starts from
    // zero.
    std::erase_if(severed, [&](const auto& entry) {
        return std::none_of(sources.begin(), sources.end(),
                            [&](const severed::Source& source) { return source.actor == entry.first; });
    });
    std::vector<Bleeding> points;
    for (const severed::Source& source : sources) {
        uint16_t& c = severed.try_emplace(source.actor, uint16_t(0)).first->second;
        if (c >= length) continue;
        // The flow falls slowly at first and fast at the end: 1 at the start, 0.5 when three
        // quarters of the time has passed.
        const float fade = std::sqrt(1.0f - float(c) / float(length));
        // The piece bleeds one update in five, backwards along its direction. The stump bleeds
        // three updates in a row out of twelve, so at count 0 both do, at 10 only the piece and at
        // 12 only the stump.
        if (c % 5 == 0)
            points.push_back({source.part, {0.0f, 0.0f, 0.0f}, vec3::scale(source.direction, -1.0f), fade, false});
        if (c % 12 < 3 && source.stump) {
            // The joint carries the cut from the piece's space into the stump's, where the
            // direction is kept unreversed.
            points.push_back(
                {*source.stump, body::translation(source.joint), rotate_by(source.joint, source.direction), fade, true});
        }
        // Advances even when nothing bleeds in this update or the part has no matrix, so the time
        // runs on regardless.
        c = uint16_t(c + 1);
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const Bleeding& point = points[i];
        const size_t m = points.size() - i;
        const size_t free = drops.size() < kSeveredRoom ? kSeveredRoom - drops.size() : 0;
        // Divides the free room among the points still to come, rounded up: 10 free for 3 points
        // gives 4, then 3, then 3. It is worked out anew per point, so room one point leaves
        // unused passes to the later ones.
        const size_t share = (free + m - 1) / m;
        const auto found = matrices.find(point.part);
        if (found == matrices.end()) continue;
        const morvek_core::math::Matrix& matrix = found->second;
        const Point r_direction = rotate_by(matrix, point.direction);
        const float inverse = 1.0f / std::sqrt(vec3::dot(r_direction, r_direction));
        // A zero direction has no usable inverse length; the drops then get no push along the cut.
        const Point w = std::isfinite(inverse) && inverse > 0.0f ? vec3::scale(r_direction, inverse)
                                                                  : Point{0.0f, 0.0f, 0.0f};
        const float k = point.stump ? 3.0f : 1.0f;
        // Rounding up keeps a weak flow visible. At full settings and a fade of 0.5 the stump
        // wants 2 drops and the piece 1.
        const float wanted_f = std::ceil(k * strength * amount * point.fade);
        const size_t wanted = wanted_f > 0.0f ? size_t(wanted_f) : 0;
        const size_t n = std::min(share, wanted);
        if (n == 0) continue;
        const Point placed = vec3::add(rotate_by(matrix, point.offset), body::translation(matrix));
        // Starts 12 units out along the direction and 12 units up.
        const Point start = vec3::add(vec3::add(placed, vec3::scale(w, 12.0f)), Point{0.0f, -12.0f, 0.0f});
        for (size_t d = 0; d < n; ++d) {
            Point velocity;
            if (point.stump) {
                // Separate statements fix which draw serves which axis and the speed; reordering
                // them changes the spray produced by the same random state.
                const float u1 = uniform();
                const float u2 = uniform();
                const float u3 = uniform();
                const float u4 = uniform();
                const float speed = 90.0f + 45.0f * u4;
                const Point spread{45.0f * (u1 - 0.5f), 45.0f * (u2 - 0.5f), 45.0f * (u3 - 0.5f)};
                // The stump spurts upward, more weakly as it fades. The strength enters by its
                // square root because it already multiplies the number of drops.
                velocity = vec3::scale(vec3::sub(vec3::add(vec3::scale(w, 55.0f), spread), Point{0.0f, speed, 0.0f}),
                                       point.fade * std::sqrt(strength));
            } else {
                const float u1 = uniform();
                const float u2 = uniform();
                const float u3 = uniform();
                const Point spread{12.0f * (u1 - 0.5f), 12.0f * (u2 - 0.5f), 12.0f * (u3 - 0.5f)};
                // The piece drips downward with no fade in its speed; its fading shows in the
                // number of drops alone.
                velocity = vec3::add(vec3::add(vec3::scale(w, 8.0f), Point{0.0f, 8.0f, 0.0f}), spread);
            }
            drops.push_back({DropOrigin::Severed, start, start, velocity, kSeveredLife});
        }
    }
}

}  // namespace morvek_pc::visuals::blood
