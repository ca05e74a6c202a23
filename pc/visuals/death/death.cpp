/*
 * Decides once for each death of the player whether another death motion is shown in place of the
 * game's, and poses the body for it update by update. Deaths::load gathers the clips to draw from.
 * Deaths::tick draws one, keeps the choice and its start in `death`, and writes the part matrices
 * and the blood to `frame`; the game is only read. A `death` without a motion is a marker that
 * this death has been dealt with, and it stays until the player has health or no clip, the root
 * model changes or the tick runs backwards.
 */
#include "pc/visuals/death/death.h"

#include <algorithm>
#include <array>

#include "assets/executable.h"
#include "assets/executable_tables.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/wrap.h"
#include "core/game/game.h"
#include "core/terrain.h"
#include "pc/sheathing/sheathing.h"

namespace morvek_pc::visuals::death {

namespace {

namespace exe = morvek_assets::executable;
namespace wrap = morvek_assets::wrap;
namespace part = interpolation::part;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::motion::Clip;
using morvek_core::actor::Actor;
using morvek_core::game::Game;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

// The character rows whose deaths are drawn from: both heroes and the
// three ninja rows.
constexpr std::array<int16_t, 5> kDeathRows = {0, 1, 32, 33, 34};
constexpr uint16_t kDeathState = 0x1100;
constexpr uint16_t kStealthDeathFirst = 0x1109, kStealthDeathLast = 0x110E;
constexpr int16_t kDeadStatus = 0x11;
constexpr uint16_t kUnsteadyGround = 0x010C;
constexpr uint16_t kSlideRefused = 0x04 | 0x08;
constexpr int32_t kLargestStep = 500;
constexpr uint16_t kProbeFlags = 1;
constexpr int16_t kFrameLimit = 0x7FFF;
constexpr uint64_t kPercent = 100;

// Clearing the lowest bit accepts both 0x1100 and 0x1101.
bool death_action(int16_t action) { return (uint16_t(action) & ~1u) == kDeathState; }

// Held in a stealth kill: the victim's deaths of the kill.
bool held_in_stealth_kill(const Actor& p) {
    const uint16_t a = uint16_t(p.motion.action);
    return a >= kStealthDeathFirst && a <= kStealthDeathLast;
}

// Asked only when a death is first seen. A cinematic or a stealth kill is tested again in later
// updates and then ends the replay; the other conditions are not.
bool eligible(const Game& game, const Actor& p) {
    return !game.cinematic.active && !held_in_stealth_kill(p) && !game.moveset.key.has_value() &&
           (p.kind == 0 || p.kind == 1) && p.status.number() == kDeadStatus && death_action(p.motion.action) &&
           p.map.height <= 0 && (p.map.attributes & kUnsteadyGround) == 0;
}

// A local matrix of the game's scene; the coordinates come from a game that
// may have been restored from a file.
Result<const Matrix*> local(const Game& game, size_t coordinate) {
    if (coordinate >= game.scene.models.size()) return fail(format("Missing scene coordinate {}", coordinate));
    return &game.scene.models[coordinate].local;
}

// Turns a scene coordinate back into an index of the player's parts, which is also the index into
// the posed matrices.
std::optional<size_t> part_of(const Actor& p, size_t coordinate) {
    const auto at = std::find(p.models.begin(), p.models.end(), coordinate);
    if (at == p.models.end()) return std::nullopt;
    return size_t(at - p.models.begin());
}

Result<Matrix> part_matrix(const std::vector<Matrix>& matrices, size_t index) {
    if (index >= matrices.size()) return fail(format("Missing player part {}", index));
    return matrices[index];
}

// The severed part and everything hanging from it keep the game's own
// placement instead of the replayed pose.
Status keep_severed(const Game& game, const Actor& p, std::vector<Matrix>& matrices) {
    // A negative index becomes a huge unsigned one and fails the bounds test. The caller has made
    // sure that `severed` is set.
    const size_t severed = size_t(p.severed->index);
    if (severed >= matrices.size() || severed >= p.models.size())
        return fail(format("Missing player part {}", severed));
    std::vector<bool> marked(p.models.size(), false);
    for (size_t i = 0; i < p.models.size(); ++i) {
        const size_t coordinate = p.models[i];
        if (i == severed) {
            marked[i] = true;
            // The severed part's local matrix is taken as its whole placement, with no parent
            // applied.
            matrices[i] = *MORVEK_TRY(local(game, coordinate));
            continue;
        }
        const Matrix* own = MORVEK_TRY(local(game, coordinate));
        const auto& parent = game.scene.models[coordinate].parent;
        if (!parent) continue;
        const auto j = part_of(p, *parent);
        // One forward pass is enough because a part is followed only when its parent has a lower
        // index and is already marked. With part 4 severed, part 5 on 4 and part 6 on 5 both move
        // with it, while part 2 keeps its replayed pose.
        if (!j || *j >= i || !marked[*j] || i >= matrices.size()) continue;
        marked[i] = true;
        matrices[i] = Matrix::compose(matrices[*j], *own);
    }
    return {};
}

// Where an attachment hangs: its local matrix carried up its parents to the
// first of the player's parts; none when the chain reaches none.
Result<std::optional<Matrix>> chained(const Game& game, const Actor& p, const std::vector<Matrix>& matrices,
                                      size_t coordinate) {
    Matrix m = *MORVEK_TRY(local(game, coordinate));
    // Read only after local() has shown the coordinate to be in range; the loop below keeps the
    // same order for each parent.
    std::optional<size_t> parent = game.scene.models[coordinate].parent;
    // A restored scene may hold a loop; a chain is never longer than the tree.
    for (size_t steps = 0; parent && steps < game.scene.models.size(); ++steps) {
        if (const auto k = part_of(p, *parent)) return std::optional<Matrix>(Matrix::compose(MORVEK_TRY(part_matrix(matrices, *k)), m));
        const Matrix* above = MORVEK_TRY(local(game, *parent));
        // Each parent goes on the left, so an attachment under a node under part 3 ends as part 3
        // times node times attachment.
        m = Matrix::compose(*above, m);
        parent = game.scene.models[*parent].parent;
    }
    // A chain that reaches no part gives no matrix, and place_parts then leaves the attachment out
    // of the frame.
    return std::optional<Matrix>();
}

Status place_parts(const Game& game, const Actor& p, const std::vector<Matrix>& matrices,
                   interpolation::Parts& parts) {
    // The renderers key a body's parts and attachments by its drawn model in
    // both passes, so the frame does the same.
    for (const bool presented : {false, true}) {
        const int16_t model = p.drawn_mesh_kind;
        // The clip's pose may have fewer matrices than the player has parts, or more; only the
        // indices present in both are placed.
        const size_t count = std::min(p.models.size(), matrices.size());
        for (size_t i = 0; i < count; ++i)
            parts.insert_or_assign(interpolation::Part{part::Actor{p.id, p.models[i], model, presented}}, matrices[i]);
        for (size_t slot = 0; slot < p.weapons.size(); ++slot) {
            const auto& weapon = p.weapons[slot];
            if (!weapon) continue;
            const interpolation::Part key{part::Actor{p.id, weapon->model, weapon->number, presented}};
            // A stowed weapon hangs from its mount's part of the replayed pose, not from its
            // parents in the game's scene.
            if (const auto mount = sheathing::stowed_mount(p, slot)) {
                parts.insert_or_assign(key, Matrix::compose(MORVEK_TRY(part_matrix(matrices, mount->part)), mount->matrix));
                continue;
            }
            if (const auto placed = MORVEK_TRY(chained(game, p, matrices, weapon->model)))
                parts.insert_or_assign(key, *placed);
        }
    }
    return {};
}

// The frame number of an elapsed count: the clip's first frame plus the
// count as a 16-bit sum, the largest on overflow, at most the last frame.
int16_t frame_number(const Clip& clip, uint64_t started, uint64_t tick) {
    const uint64_t elapsed = std::min<uint64_t>(tick - started, uint64_t(kFrameLimit));  // wraps as the record's u64
    // The first frame is read as a signed byte. With first frame 2, last frame 40 and start 100,
    // tick 110 gives frame 12, and tick 150 gives 52, held to 40.
    const int32_t sum = int32_t(int8_t(clip.sweep)) + int32_t(elapsed);
    const int16_t f = sum > kFrameLimit ? kFrameLimit : int16_t(sum);
    return std::min(f, clip.duration);
}

// The clip's own movement of one update, along the ground only.
Status slide(const Game& game, const Actor& p, const Clip& clip, Matrix& matrix) {
    // The direction comes from the actor's own heading, not from the replay matrix.
    const Vector3<int16_t> step = game.math.velocity(p.rotation[1], clip.forward_speed, clip.side_speed);
    if (p.definition >= game.assets.characters.size())
        return fail(format("Missing player character {}", p.definition));
    const int32_t distance = game.assets.characters[p.definition].parameters[3];
    morvek_core::terrain::Cursor cursor(game.assets.terrain);
    const Vector3<int32_t> at{wrap::add32(matrix.translation.x, step.x), matrix.translation.y,
                              wrap::add32(matrix.translation.z, step.z)};
    const auto probe = MORVEK_TRY(morvek_core::terrain::vector(game.assets.terrain, cursor, at, distance, kProbeFlags));
    // A refused step is no error: the body stays where it is for this update, and the next one
    // tries again.
    if (probe.level == morvek_core::terrain::kNoFloor || probe.walls != 0) return {};
    // Taken in 64 bits because the difference of two 32-bit heights can overflow. A floor 500
    // units away is accepted, one 501 away refused.
    const int64_t rise = int64_t(probe.level) - int64_t(at.y);
    if (rise > kLargestStep || rise < -kLargestStep || (probe.attributes & kSlideRefused)) return {};
    // The height snaps to the probed floor, so the body follows slopes and steps.
    matrix.translation = {at.x, probe.level, at.z};
    return {};
}

}  // namespace

Status Deaths::validate() const {
    // The index counts in `clips`, the replay's own list, not in the mission's clips. A marker
    // without a motion passes.
    if (death && death->motion && (!death->motion->clip || *death->motion->clip >= clips.size()))
        return fail("Invalid death replay state");
    return {};
}

Result<Deaths> Deaths::load(const morvek_assets::game::GameAssets& assets) {
    const auto main = MORVEK_TRY(exe::Executable::create(assets.main_executable()));
    const auto rows = MORVEK_TRY(main.characters_at(exe::kCharacterTableAddress));
    std::vector<Clip> pool = MORVEK_TRY(sheathing::motions(assets, kNinjaDeathMotions));
    std::vector<Clip> hero = MORVEK_TRY(sheathing::motions(assets, kHeroDeathMotions));
    // Joined so that one lookup serves hero and ninja rows alike.
    pool.insert(pool.end(), std::make_move_iterator(hero.begin()), std::make_move_iterator(hero.end()));
    Deaths deaths;
    for (const exe::Character& row : rows) {
        if (std::find(kDeathRows.begin(), kDeathRows.end(), row.kind) == kDeathRows.end()) continue;
        for (const auto& registration : row.motions) {
            if (!death_action(registration.action)) continue;
            // Rows may share a clip; keeping it once stops it from weighing more in the draw.
            if (sheathing::clip_of(deaths.clips, registration.clip)) continue;
            const Clip* found = sheathing::clip_of(pool, registration.clip);
            if (!found) return fail("Missing player/ninja death motion");
            // The order of insertion gives a stored clip index its meaning and decides which clip
            // a roll selects.
            deaths.clips.push_back(*found);
        }
    }
    return deaths;
}

void Deaths::reset() {
    death.reset();
    frame.reset();
}

Status Deaths::tick(const Game& game, uint16_t chance) {
    const Actor* player = game.roster.get(game.player);
    if (!player) return fail(format("Missing player actor {}", game.player));
    const Actor& p = *player;
    const uint64_t t = game.tick;
    // Clears the marker too, so the next death is drawn afresh.
    if (p.health != 0 || !p.motion.clip) {
        death.reset();
        frame.reset();
        return {};
    }
    // This index belongs to the mission's clips, while the replay motion's index belongs to
    // `clips`; the two must not be mixed.
    const size_t own_clip = *p.motion.clip;
    const auto& mission_clips = game.assets.clips();
    if (own_clip >= mission_clips.size()) return fail(format("Missing player clip {}", own_clip));
    // Another root model or a tick that ran backwards means the stored death is not the one at
    // hand.
    if (death && (death->root != uint64_t(p.root_model) || t < death->last_tick)) {
        death.reset();
        frame.reset();
    }
    if (death && death->clip != own_clip) {
        // Stop; the marker stays, so this death never replays again.
        death->motion.reset();
        frame.reset();
        death->last_tick = t;
        return {};
    }
    if (!death) {
        const Clip& playing = mission_clips[own_clip];
        // The clip the game is playing is left out, so a replay shows a different death. Ids are
        // compared because the two lists number their clips differently.
        std::vector<size_t> candidates;
        for (size_t i = 0; i < clips.size(); ++i)
            if (clips[i].id != playing.id) candidates.push_back(i);
        std::optional<size_t> chosen;
        if (eligible(game, p) && !candidates.empty()) {
            // One mix serves both choices. With a value of 1234, a chance of 50 and five
            // candidates, the roll is 34 and passes, and 12 % 5 picks candidate 2. A chance of 0
            // never passes; 100 or more does so for every roll.
            const uint64_t h = blood::replay_mix(game.random.seed, t);
            const uint64_t roll = h % kPercent;
            if (roll < std::min<uint64_t>(chance, kPercent)) chosen = candidates[(h / kPercent) % candidates.size()];
        }
        // The number of frames already behind the replay. If the game's motion has looped, a
        // chosen clip starts at its end: first frame 2 and last frame 40 give 38. Otherwise the
        // game's progress is carried over: count 5 with first frame 2 gives 2.
        int32_t offset = 0;
        if (p.motion.loops != 0)
            offset = chosen ? int32_t(clips[*chosen].duration) - int32_t(int8_t(clips[*chosen].sweep)) : 0;
        else
            offset = std::max(int32_t(p.motion.count) - int32_t(int8_t(playing.sweep)) - 1, 0);
        const int16_t o = int16_t(offset);
        Death d;
        // An offset larger than the tick would wrap below zero, so an offset of 38 at tick 10
        // starts at 0.
        d.started = o > 0 && uint64_t(o) > t ? 0 : t - uint64_t(int64_t(o));
        // Makes the play below see no new update, so the body is first shown where it died, before
        // any slide.
        d.last_tick = t;
        d.root = uint64_t(p.root_model);
        d.clip = own_clip;
        d.matrix = Matrix{game.math.rotate_yxz({p.rotation[0], p.rotation[1], p.rotation[2]}), p.position};
        // A death for which nothing was chosen is stored all the same, without a motion; otherwise
        // the roll would be repeated in each update.
        if (chosen) {
            d.motion = p.motion;
            d.motion->clip = *chosen;
            d.motion->mask = 0xFFFFFFFFu;
            d.blood = MORVEK_TRY(blood::Blood::create(game));
        }
        death = std::move(d);
    }
    // Play.
    Death& d = *death;
    if (held_in_stealth_kill(p) || game.cinematic.active) {
        // Dropping the motion is final for this death: nothing below sets it again.
        d.motion.reset();
        frame.reset();
        d.last_tick = t;
        return {};
    }
    const bool ticked = d.last_tick != t;
    // A second call in the same update must not move the blood on twice. Without a frame, as right
    // after the draw, it goes on and builds one.
    if (!ticked && frame) return {};
    d.last_tick = t;
    if (!d.motion) return {};
    auto& motion = *d.motion;
    if (!motion.clip || *motion.clip >= clips.size())
        return fail(format("Missing death clip {}", motion.clip ? *motion.clip : clips.size()));
    const Clip& k = clips[*motion.clip];
    const int16_t f = frame_number(k, d.started, t);
    motion.count = f;
    if (ticked && !d.rest) MORVEK_TRY(slide(game, p, k, d.matrix));
    const bool playing = f < k.duration;
    // Has to follow the slide, whose floor height it overrides while the game's own body is still
    // off the ground or moving vertically.
    if (!d.rest && (p.map.height > 0 || p.velocity[1] != 0)) d.matrix.translation.y = p.position.y;
    // Rest needs both the last frame and a body that has landed. From then on neither the slide
    // nor the height above changes the matrix.
    if (f == k.duration && p.map.height <= 0 && p.velocity[1] == 0 && !d.rest) d.rest = d.matrix;
    // Count and loops are both set before each play, so what the last play left in them does not
    // carry over.
    motion.loops = 0;
    (void)MORVEK_TRY(motion.play_sampled(clips, game.math.tables().motion_basis, true, morvek_core::motion::sample));
    std::vector<Matrix> matrices = motion.pose.matrices(game.math, d.matrix);
    // Comes after the pose, which would overwrite it, and before the parts and the blood read the
    // matrices.
    if (p.severed) MORVEK_TRY(keep_severed(game, p, matrices));
    // Bleeds on frames with bit 4 set, so on 4 to 7, 12 to 15 and so on in bursts of four, and not
    // on the last frame.
    const bool emit = playing && (f & 4) != 0;
    // Built aside and moved in at the end, so an error on the way leaves the earlier frame in
    // place.
    interpolation::Frame next;
    MORVEK_TRY(place_parts(game, p, matrices, next.parts));
    next.view = game.view;
    if (d.blood) {
        // The blood follows matrix 1, and a clip may pose fewer parts than the player has.
        if (matrices.size() < 2) return fail("Missing player part 1");
        next.presented = MORVEK_TRY(d.blood->tick(game, matrices[1], emit, d.matrix, d.rest.has_value()));
    }
    frame = std::move(next);
    return {};
}

}  // namespace morvek_pc::visuals::death
