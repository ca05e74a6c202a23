/*
 * Fits an appearance with its own joint offsets to the pose the game draws the player in.
 * `offsets` gives the shift of each scene node, while `transforms` gives a whole matrix for each
 * appearance part through `retarget`. Both start from `player`, which gathers the actor as drawn,
 * its matrices and the game's model parts, or nothing if one is lacking. `attached_severed_pose`
 * works out where a severed part would sit if it still hung from its parent. The game itself is
 * only read.
 */
#include "pc/visuals/appearance/presentation.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/game/game.h"
#include "pc/visuals/appearance/fitting.h"

namespace morvek_pc::visuals::appearance {

namespace {

namespace fit = fitting;
using morvek_core::math::Matrix;
// Up to this many parts, `retarget` solves in an array on the stack and allocates only its result.
constexpr size_t kStackParts = 32;

// The model parent of part k by the parent-list rule, inline: no list.
std::optional<size_t> model_parent(std::span<const morvek_assets::model::Part> parts, size_t k) {
    // A part names its parent by number, not by index: if parts 0 and 1 are numbered 10 and 20 and
    // part 1 has parent 10, the answer is 0. A negative parent marks a root.
    if (k >= parts.size() || parts[k].parent < 0) return std::nullopt;
    for (size_t j = 0; j < parts.size(); ++j)
        if (parts[j].number == parts[k].parent) return j;
    return std::nullopt;
}

fit::Float3 floats(const morvek_assets::model::Short3& v) { return {float(v[0]), float(v[1]), float(v[2])}; }

// These parents are indices already. A part past the list counts as a root.
std::optional<size_t> body_parent(const Appearance& appearance, size_t k) {
    return k < appearance.parents.size() ? appearance.parents[k] : std::nullopt;
}

// The player's drawn form and what its fitting reads, when a restored game
// holds them all.
struct Player {
    // Either the game's own actor or a re-posed copy held here, so it must live as long as
    // anything read from it.
    RenderedActor actor;
    std::vector<Matrix> matrices;
    // Points into the game's assets and is valid only while they are.
    const std::vector<morvek_assets::model::Part>* parts = nullptr;
};

std::optional<Player> player(const morvek_core::game::Game& game, bool presented, const interpolation::Frame* frame) {
    const morvek_core::actor::Actor* own = game.roster.get(game.player);
    if (!own) return std::nullopt;
    Player out{rendered_actor(game, *own, presented), {}, nullptr};
    const auto& models = game.assets.character_models();
    const auto model = models.find(out.actor->drawn_mesh_kind);
    const auto& nodes = out.actor->models;
    // The first node is checked here because `transforms` indexes the scene with it unchecked.
    if (model == models.end() || nodes.empty() || nodes.front() >= game.scene.models.size()) return std::nullopt;
    out.parts = &model->second;
    out.matrices = rendered_matrices(*out.actor, presented, frame);
    return out;
}

}  // namespace

// Maps a scene node to the shift that moves the game's part to where the appearance has it. A node
// that could not be worked out has no entry, which is not the same as a zero shift.
PartOffsets offsets(const Appearance& appearance, const morvek_core::game::Game& game, bool presented,
                    const interpolation::Frame* frame) {
    const std::optional<Player> p = player(game, presented, frame);
    if (!p) return {};
    const morvek_core::actor::Actor& actor = *p->actor;
    const auto& parts = *p->parts;
    const auto& scene = game.scene.models;
    // Every list indexed by part below is at least this long.
    const size_t n = std::min({appearance.parts.size(), parts.size(), p->matrices.size(), actor.models.size()});
    const auto node = [&](size_t i) { return actor.models[i]; };
    PartOffsets out;
    // A part may be listed before its parent, so the walk repeats; n passes are enough for the
    // longest possible chain.
    for (size_t pass = 0; pass < n; ++pass)
        for (size_t i = 0; i < n; ++i) {
            // An entry in `out` also marks the node as done, so it is not computed again in later
            // passes.
            if (node(i) >= scene.size() || out.contains(node(i))) continue;
            // The severed piece stays where the game put it, and parts hanging from it start from
            // that zero.
            if (actor.severed && actor.severed->index == i) {
                out[node(i)] = {0, 0, 0};
                continue;
            }
            const fit::Float3 body = floats(appearance.parts[i].offset);
            const fit::Float3 own = floats(parts[i].offset);
            const std::optional<size_t> parent = body_parent(appearance, i);
            if (!parent) {
                const Matrix& local = scene[node(i)].local;
                fit::Float3 d = fit::minus(body, own);
                const float g = own[1];
                // The root's current height is scaled by the ratio of the two bodies' heights, and
                // this is the difference. With own height 100, body height 120 and a current
                // height of 50, the shift is 20 × 0.5 = 10.
                if (g != 0.0f) d = {0.0f, (body[1] - g) * (float(local.translation.y) / g), 0.0f};
                // Undoing the node's local rotation leaves the rotation of the frame it sits in,
                // which turns the shift into the space of the drawn matrices.
                const fit::Float9 turn =
                    fit::multiply(fit::rotation_of(p->matrices[i]), fit::inverse(fit::rotation_of(local)));
                out[node(i)] = fit::times(turn, d);
                continue;
            }
            if (*parent >= n || node(*parent) >= scene.size()) continue;
            // A child waits until its parent has a shift, then adds the difference of the joint
            // offsets turned by the parent's rotation. Below a parent that never gets one, the
            // child gets none either.
            const auto from = out.find(node(*parent));
            if (from == out.end()) continue;
            out[node(i)] = fit::plus(from->second, fit::times(fit::rotation_of(p->matrices[*parent]),
                                                              fit::minus(body, own)));
        }
    // Held objects ride with the part their node hangs from.
    for (const auto& weapon : actor.weapons) {
        // Runs after the parts, since it copies their finished shifts.
        if (!weapon || weapon->model >= scene.size()) continue;
        const std::optional<size_t> holder = scene[weapon->model].parent;
        if (!holder) continue;
        if (const auto found = out.find(*holder); found != out.end()) out[weapon->model] = found->second;
    }
    return out;
}

std::optional<std::vector<Matrix>> transforms(const Appearance& appearance, const morvek_core::game::Game& game,
                                              bool presented, const interpolation::Frame* frame) {
    // Nothing is returned when there is no pose to follow, so the caller can tell this from an
    // appearance without parts.
    const std::optional<Player> p = player(game, presented, frame);
    if (!p || p->matrices.empty()) return std::nullopt;
    const morvek_core::actor::Actor& actor = *p->actor;
    const Matrix& anchor = game.scene.models[actor.models.front()].local;
    std::optional<size_t> severed;
    if (actor.severed) severed = size_t(actor.severed->index);
    return retarget(appearance, *p->parts, p->matrices, anchor, severed);
}

// Keeps the pose's rotations and replaces the lengths: each part takes its rotation relative to
// the game model's parent, then its own joint offset under the appearance's parent. The result has
// one matrix per appearance part, whatever the length of `matrices`.
std::vector<Matrix> retarget(const Appearance& appearance, std::span<const morvek_assets::model::Part> model_parts,
                             std::span<const Matrix> matrices, const Matrix& anchor, std::optional<size_t> severed) {
    if (matrices.empty()) return {};
    // An index past the matrices is dropped, as the severed part's matrix is read by it below.
    if (severed && *severed >= matrices.size()) severed.reset();
    const size_t n = appearance.parts.size();
    std::array<std::optional<fit::Transform>, kStackParts> stack;
    std::vector<std::optional<fit::Transform>> heap(n > kStackParts ? n : 0);
    const std::span<std::optional<fit::Transform>> solved =
        n > kStackParts ? std::span(heap) : std::span(stack.data(), n);

    const fit::Transform a = fit::of(anchor);
    // The first matrix with the anchor taken back out, which leaves the frame the whole body
    // stands in. Roots are composed onto it.
    const fit::Transform base = fit::compose(fit::of(matrices[0]), fit::inverse(a));
    const fit::Float9 base_back = fit::inverse(base.rotation);
    const float g = model_parts.empty() ? 0.0f : float(model_parts[0].offset[1]);
    // Each pass solves at least one more part of a chain. If part 0 hangs from 1 and 1 from 2, the
    // passes solve 2, then 1, then 0.
    for (size_t pass = 0; pass < n; ++pass)
        for (size_t k = 0; k < n; ++k) {
            if (solved[k]) continue;
            // The severed piece stays where the game moved it.
            if (severed == k) {
                solved[k] = fit::of(matrices[k]);
                continue;
            }
            const std::optional<size_t> parent = body_parent(appearance, k);
            if (parent && (*parent >= n || !solved[*parent])) continue;
            const fit::Transform& frame = parent ? *solved[*parent] : base;
            fit::Transform local;
            // A part the game's pose has no matrix for keeps the rotation a new transform starts
            // with and follows its parent.
            if (k < matrices.size()) {
                const fit::Float9 own = fit::rotation_of(matrices[k]);
                // The parent is looked up in the game's model, because the rotation was posed
                // against that one, even where the appearance hangs the part elsewhere.
                const std::optional<size_t> q = model_parent(model_parts, k);
                local.rotation = q && *q < matrices.size()
                                     ? fit::multiply(fit::inverse(fit::rotation_of(matrices[*q])), own)
                                     : fit::multiply(base_back, own);
            }
            // For the first part the height is replaced below: anchor height 50, model height 100
            // and an offset of 120 give 0.5 × 120 = 60.
            local.translation = floats(appearance.parts[k].offset);
            // The first part's height above the base scales with the two
            // first parts' heights; the division first.
            if (k == 0 && g != 0.0f)
                local.translation = {a.translation[0], (a.translation[1] / g) * local.translation[1],
                                     a.translation[2]};
            solved[k] = fit::compose(frame, local);
        }
    // A part left unsolved (a cycle no built appearance has) stays at the
    // identity.
    std::vector<Matrix> out(n);
    for (size_t k = 0; k < n; ++k)
        if (solved[k]) out[k] = fit::to_matrix(*solved[k]);
    return out;
}

RenderedActor rendered_actor(const morvek_core::game::Game& game, const morvek_core::actor::Actor& actor,
                             bool presented) {
    RenderedActor out;
    // Set before anything can fail, so the result always has an actor. It points at the caller's,
    // which must outlive it.
    out.borrowed = &actor;
    // Only an unpresented actor in a normal drawing step can use its stored pose; otherwise a
    // clone is posed anew and the game's actor stays untouched.
    if (!presented && game.drawing.step == morvek_core::drawing::Step::Normal) return out;
    morvek_core::actor::Actor copy = actor.clone();
    // An actor that cannot be re-posed is drawn by no walk; its own pose
    // stands.
    if (copy.initialize_rendered(game.scene, game.math).ok()) out.owned = std::move(copy);
    return out;
}

std::vector<morvek_core::math::Matrix> rendered_matrices(const morvek_core::actor::Actor& actor, bool presented,
                                                         const interpolation::Frame* frame) {
    // A copy, so interpolation does not write into the actor. The actor must have its part
    // matrices set.
    std::vector<morvek_core::math::Matrix> out = *actor.part_matrices;
    if (!frame) return out;
    // Matrices past the node list have no node to be looked up by and stay as they are.
    for (size_t i = 0; i < out.size() && i < actor.models.size(); ++i)
        out[i] = interpolation::Frame::transform(
            frame, interpolation::part::Actor{actor.id, actor.models[i], actor.drawn_mesh_kind, presented},
            out[i]);
    return out;
}

std::optional<skin::Pose::Severed> attached_severed_pose(const morvek_core::game::Game& game,
                                                         const morvek_core::actor::Actor& actor,
                                                         std::span<const morvek_assets::model::Part> parts,
                                                         std::span<const morvek_core::math::Matrix> matrices) {
    namespace w = morvek_assets::wrap;
    if (!actor.severed) return std::nullopt;
    const uint64_t s = actor.severed->index;
    // A root has no parent to be attached to.
    if (s >= parts.size() || parts[s].parent < 0) return std::nullopt;
    // Its parent: the first part carrying the parent number.
    const auto parent = std::find_if(parts.begin(), parts.end(), [&](const morvek_assets::model::Part& part) {
        return part.number == parts[s].parent;
    });
    if (parent == parts.end()) return std::nullopt;
    const size_t p = size_t(parent - parts.begin());
    // A restored state may name a model, a pose or matrices shorter than
    // the severed part: nothing can be attached.
    const auto& models = game.assets.character_models();
    const auto model = models.find(actor.drawn_mesh_kind);
    const auto& pose = actor.motion.pose;
    // The part index must fit the game's model and both pose lists, while the parent index must
    // fit the matrices passed in, which follow the order of `parts`.
    if (model == models.end() || s >= model->second.size() || s >= pose.rotations.size() ||
        s >= pose.translations.size() || p >= matrices.size())
        return std::nullopt;
    // Posed by the actor's own model pose, its joint moved from the model's
    // offset to the drawn part's.
    morvek_core::math::Matrix local;
    local.rotation = game.math.rotate_yxz(pose.rotations[s]);
    const auto& drawn = parts[s].offset;
    const auto& own = model->second[s].offset;
    const auto& t = pose.translations[s];
    // The model's joint offset is taken out of the posed translation and the drawn part's put in:
    // −40 with drawn −30 and own −25 gives −45.
    local.translation = {w::sub32(w::add32(t.x, drawn[0]), own[0]), w::sub32(w::add32(t.y, drawn[1]), own[1]),
                         w::sub32(w::add32(t.z, drawn[2]), own[2])};
    return skin::Pose::Severed{size_t(s), morvek_core::math::Matrix::compose(matrices[p], local)};
}

}  // namespace morvek_pc::visuals::appearance
