/*
 * Keeps a bounded history of what recent ticks did to bodies and surfaces, together with its
 * binary form. For each tick, record stores the contacts and passes the blood quads on; the blood
 * history compares them with the marks it already follows and turns the differences into numbered
 * events, which readers fetch by the last number they saw. The player's corpse and the gunshots
 * are recorded by separate calls, but a break in the tick sequence clears them too.
 */
#include "pc/morvek2/native/contact.h"

#include <algorithm>

#include "assets/codec.h"
#include "core/morvek2/world/world.h"

namespace morvek_pc::morvek2::native::contact {

namespace codec = morvek_assets::codec;
namespace surface = morvek_core::morvek2::effects::surface;

namespace {

// Queues have the binary form of a list.
template <class T>
void write_queue(codec::Writer& w, const std::deque<T>& queue) {
    w.varint(queue.size());
    for (const T& entry : queue) codec::write(w, entry);
}

// Goes through a vector because the entries were written in the list form; the queue is touched
// only after the whole list has been read.
template <class T>
Status read_queue(codec::Reader& r, std::deque<T>& queue) {
    std::vector<T> entries;
    MORVEK_TRY(codec::read(r, entries));
    queue.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    return {};
}

}  // namespace

namespace blood {

namespace {

// Takes the cross product of the sides from corner 0 to corners 1 and 2; a zero length means no
// area. Corners (0,0,0), (10,0,0) and (20,0,0) lie on one line and are degenerate. The fourth
// corner is not examined.
bool degenerate(const Quad& q) {
    const auto side = [&](size_t corner, size_t axis) {
        return float(q.corners[corner][axis]) - float(q.corners[0][axis]);
    };
    const float ax = side(1, 0), ay = side(1, 1), az = side(1, 2);
    const float bx = side(2, 0), by = side(2, 1), bz = side(2, 2);
    const float cx = ay * bz - az * by;
    const float cy = az * bx - ax * bz;
    const float cz = ax * by - ay * bx;
    return cx * cx + cy * cy + cz * cz == 0.0f;
}

bool recorded(const Quad& q) {
    const bool marked = q.mark == surface::Mark::Splat || q.mark == surface::Mark::Pool;
    return !q.node && marked && q.blend != surface::Blend::Mode3 && !q.secondary && !degenerate(q);
}

// The quad as the history keeps it: world-space, first list.
Quad kept(const Quad& q) {
    Quad out = q;
    out.node.reset();
    out.secondary = false;
    return out;
}

constexpr std::array<uint8_t, 3> kFullShade = {128, 128, 128};

}  // namespace

void History::codec_write(codec::Writer& w) const {
    codec::write(w, pending);
    write_queue(w, marks);
    codec::write(w, sequence);
}

Status History::codec_read(codec::Reader& r) {
    // Read into a fresh object, so a failure part way leaves the present history unchanged.
    History read;
    MORVEK_TRY(codec::read(r, read.pending));
    MORVEK_TRY(read_queue(r, read.marks));
    MORVEK_TRY(codec::read(r, read.sequence));
    *this = std::move(read);
    return {};
}

// Expects the complete set of quads for the tick, since a mark that is missing from it counts as
// finished. Events are gathered first and numbered at the end.
void History::record(std::span<const Quad> quads) {
    std::set<Key> seen;
    std::vector<std::tuple<uint64_t, Phase, Quad>> events;
    for (const Quad& quad : quads) {
        if (!recorded(quad)) continue;
        const Key key{quad.position.x, quad.position.y, quad.position.z, quad.sprite};
        // Position and sprite identify a mark. A second quad with the same key in one tick is
        // ignored.
        if (!seen.insert(key).second) continue;
        auto found = pending.find(key);
        if (found == pending.end()) {
            // The id equals the sequence number that the Appeared event gets in the last loop:
            // with sequence 40 and two events gathered, the id is 43 and the event becomes number
            // 43. The loop has to keep counting one per event for this to hold.
            const uint64_t id = sequence + events.size() + 1;
            found = pending.emplace(key, Pending{id, kept(quad), false}).first;
            events.emplace_back(id, Phase::Appeared, kept(quad));
        }
        Pending& p = found->second;
        const bool pool = quad.mark == surface::Mark::Pool;
        // A pool that has just appeared is compared with its own copy, so it does not also report
        // growth in the same tick.
        if (pool && quad.blend == surface::Blend::Mode1 && quad.corners != p.quad.corners) {
            Quad grown = kept(quad);
            grown.mark = surface::Mark::Pool;
            events.emplace_back(p.id, Phase::Grown, grown);
        }
        // The first tick in Mode2 settles the mark, using the quad stored before this tick's
        // update but in Mode1 and at full shade. The settled flag keeps later Mode2 ticks from
        // repeating the event.
        if (quad.blend == surface::Blend::Mode2 && !p.settled) {
            Quad full = p.quad;
            full.blend = surface::Blend::Mode1;
            full.colour = kFullShade;
            events.emplace_back(p.id, Phase::Settled, full);
            p.settled = true;
        }
        // Has to come after the comparisons above, which need the previous quad.
        p.quad = kept(quad);
    }
    for (auto it = pending.begin(); it != pending.end();) {
        if (seen.contains(it->first)) {
            ++it;
            continue;
        }
        // A mark that vanishes without having settled is settled with its last quad. Its entry is
        // then dropped, so the same key seen later gets a new id.
        if (!it->second.settled) events.emplace_back(it->second.id, Phase::Settled, it->second.quad);
        it = pending.erase(it);
    }
    for (auto& [id, phase, quad] : events) {
        ++sequence;
        marks.emplace_back(sequence, id, phase, std::move(quad));
        // The oldest events go first, so a reader that falls too far behind misses them.
        if (marks.size() > kMarkEvents) marks.pop_front();
    }
}

// Sequence numbers ascend through the queue, which allows a binary search. The bound is exclusive:
// with 40 to 43 held, since(41) gives 42 and 43.
History::Events History::since(uint64_t after) const {
    const auto later = [](uint64_t s, const Event& e) { return s < std::get<0>(e); };
    return {std::upper_bound(marks.begin(), marks.end(), after, later), marks.end()};
}

std::vector<std::tuple<uint64_t, Phase, Quad>> History::pools() const {
    std::vector<std::tuple<uint64_t, Phase, Quad>> out;
    for (const auto& [key, p] : pending)
        if (p.quad.mark == surface::Mark::Pool) out.emplace_back(p.id, p.settled ? Phase::Settled : Phase::Grown, p.quad);
    return out;
}

// The sequence is left alone, so later events still have higher numbers than a reader has seen and
// ids are not used again.
void History::reset() {
    pending.clear();
    marks.clear();
}

}  // namespace blood

Status Gunshot::validate() const {
    if (flag > 2) return codec::bad_byte("gunshot flag", flag);
    return {};
}

void History::codec_write(codec::Writer& w) const {
    write_queue(w, contacts);
    codec::write(w, blood);
    codec::write(w, corpse);
    codec::write(w, wounds);
    codec::write(w, melee);
    write_queue(w, gunshots);
}

Status History::codec_read(codec::Reader& r) {
    History read;
    MORVEK_TRY(read_queue(r, read.contacts));
    MORVEK_TRY(codec::read(r, read.blood));
    MORVEK_TRY(codec::read(r, read.corpse));
    MORVEK_TRY(codec::read(r, read.wounds));
    MORVEK_TRY(codec::read(r, read.melee));
    MORVEK_TRY(read_queue(r, read.gunshots));
    *this = std::move(read);
    return {};
}

// A tick that is no longer held and a tick without contacts both give an empty list.
std::vector<Contact> History::events(uint64_t tick) const {
    const auto found = std::ranges::find(contacts, tick, [](const auto& entry) { return entry.first; });
    return found == contacts.end() ? std::vector<Contact>{} : found->second;
}

void History::record(uint64_t tick, const morvek_core::morvek2::effects::Frame& frame) {
    // Ticks have to follow one another: after 100, only 101 continues the history, while 100 again
    // or 103 clears it. Gunshots or a corpse recorded for the new tick before this call would be
    // cleared as well. Wounds and melee are kept.
    if (!contacts.empty() && tick != contacts.back().first + 1) {
        contacts.clear();
        blood.reset();
        corpse.reset();
        gunshots.clear();
    }
    if (contacts.size() >= kContactTicks) contacts.pop_front();
    contacts.emplace_back(tick, frame.contacts);
    // Called even when there are no quads, because their absence is what settles the remaining
    // marks.
    blood.record(frame.quads);
}

namespace {

constexpr uint16_t kCorpseInWater = 0x0B08;
constexpr uint16_t kSinkingCorpse = 0x0B0A;
constexpr uint16_t kFirstPoolDeath = 0x0B01;
constexpr uint16_t kLastPoolDeath = 0x0B05;
// Motion-flag bits 9 to 11 of a body the pool never forms under.
constexpr uint32_t kNoPoolBits = 0x0E00;
// Matches only when bit 9 is set and bits 10 and 11 are clear: 0x0200 rules the pool out, 0x0600
// does not.
constexpr uint32_t kNoPool = 0x0200;
// Areas whose deaths leave no pool.
constexpr size_t kFirstArea = 0;
constexpr size_t kPoollessArea = 12;

bool lying_dead(const morvek_core::morvek2::actor::Actor& player) {
    const uint16_t motion = uint16_t(player.motion.action);
    return player.health <= 0 && player.state == morvek_core::morvek2::actor::State::Dead && player.lies_still() &&
           motion != kCorpseInWater && motion != kSinkingCorpse && (player.motion.mask & kNoPoolBits) != kNoPool;
}

}  // namespace

void History::record_player(const morvek_core::morvek2::world::World& world) {
    const size_t index = world.player_id;
    // A player who is missing or no longer lying dead clears the corpse, so the next death is
    // recorded afresh.
    if (index >= world.agents.size() || !lying_dead(world.agents[index].actor)) {
        corpse.reset();
        return;
    }
    // An existing corpse keeps its first tick and position for as long as the body lies there.
    if (corpse || index >= world.instances.size()) return;
    const auto& player = world.agents[index].actor;
    const auto& joints = world.instances[index].rig.joints;
    if (joints.size() <= 1) return;
    // The world frames are cached in the scene, which the game's logic reads:
    // the walk runs on a copy, once per death.
    auto scene = world.scene;
    const auto matrix = scene.world(joints[0]);
    // No corpse is stored without a matrix, so the next call tries again.
    if (!matrix) return;
    // The body's own height when no floor lies under it.
    const int32_t ground = player.terrain.floor.value_or(matrix->translation.y);
    const uint16_t motion = uint16_t(player.motion.action);
    // The corpse is stored for each such death; the flag tells whether a pool belongs to it.
    // Motion 0x0B03 sets it in area 5 but not in area 12, and 0x0B06 sets it nowhere.
    corpse = Corpse{
        .tick = world.tick,
        .position = {matrix->translation.x, ground, matrix->translation.z},
        .flag = motion >= kFirstPoolDeath && motion <= kLastPoolDeath && world.area != kFirstArea &&
                world.area != kPoollessArea,
    };
}

void History::record_gunshots(uint64_t tick, std::span<const Gunshot> shots) {
    // The first comparison keeps the unsigned subtraction from wrapping when an entry is later
    // than this tick. A shot exactly kGunshotTicks old is still kept.
    std::erase_if(gunshots, [&](const auto& entry) { return tick > entry.first && tick - entry.first > kGunshotTicks; });
    for (const Gunshot& shot : shots) {
        // Makes room before adding, so a burst larger than the limit keeps its last shots.
        if (gunshots.size() >= kGunshots) gunshots.pop_front();
        gunshots.emplace_back(tick, shot);
    }
}

}  // namespace morvek_pc::morvek2::native::contact
