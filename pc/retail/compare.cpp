/*
 * Compares a native Game with a retail RAM image and gathers the mismatches as text. state()
 * drives the pass: game-wide fields first, then the fields compared only while the clock is above
 * 0, then actors in roster order and items in table order. The helpers read retail values through
 * Retail, convert them to the native field's type and hand both sides to Lines, which keeps what
 * differs. Helpers for an actor or an item add bare lines, and the loop around them puts the index
 * in front afterwards with mark() and prefix().
 */
#include "pc/retail/compare.h"

#include <array>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "assets/format.h"
#include "core/game/game.h"
#include "pc/retail/debug_form.h"

namespace morvek_pc::retail::compare {

namespace {

using morvek_assets::format;
using morvek_core::game::Game;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;
using observation::Ram;

// Retail addresses of the compared state.
constexpr uint32_t kClock = 0x800976B0;
constexpr uint32_t kSeed = 0x800C79E0;
constexpr uint32_t kArmorWorn = 0x800979A2;
constexpr uint32_t kActorCount = 0x80097724;
constexpr uint32_t kStatistics = 0x80097C6C;  // criticals; found at +2, then murders, friend hits, ...
constexpr uint32_t kSmoothing = 0x80089F10;
constexpr uint32_t kCameraPosition = 0x800B8080;
constexpr uint32_t kCameraReference = 0x800B808C;
constexpr uint32_t kCameraTarget = 0x80089EF0;
constexpr uint32_t kCameraView = 0x800C6520;
constexpr uint32_t kCameraMode = 0x80089F04;
constexpr uint32_t kCameraDirection = 0x80089F08;
constexpr uint32_t kRawBudget = 0x80097F40;
constexpr uint32_t kBudget = 0x80097F44;
constexpr uint32_t kActionHalt = 0x800979B8;
constexpr uint32_t kFound = 0x80097C6E;
constexpr uint32_t kAlert = 0x800979C0;
constexpr uint32_t kStrain = 0x800979C4;
constexpr uint32_t kAttackClock = 0x800979BC;
constexpr uint32_t kDeathIndex = 0x800979DE;
constexpr uint32_t kHudSelected = 0x80097B1E;
constexpr uint32_t kHudCursor = 0x80097B20;
constexpr uint32_t kStrainPhase = 0x80097F68;
constexpr uint32_t kEventsTime = 0x80097C64;
constexpr uint32_t kPacketPointer = 0x800C6578;
// Packet buffers of 0x10000 bytes lie back to back from here; running_fields uses the buffer index
// to find the start of the current one.
constexpr uint32_t kPacketBuffers = 0x80098040;
constexpr uint32_t kPacketBuffer = 0x10000;
constexpr uint32_t kBufferIndex = 0x800976A4;
constexpr uint32_t kSampledBytes = 0x800976B8;
constexpr uint32_t kCollisionCount = 0x800976EC;
constexpr uint32_t kCollisionSlots = 0x800BC10C;
constexpr uint32_t kCollisionRecord = 0x78;
// The compared contact bytes begin at 0x24 in a collision record, so they end at 0x74, inside its
// 0x78 bytes.
constexpr size_t kContactBytes = 80;
constexpr uint32_t kActorTable = 0x800BE7B8;
constexpr uint32_t kTerrainBase = 0x800976E4;
constexpr uint32_t kSecondTerrainBase = 0x800976E8;  // kind 0x85's own map
constexpr int16_t kSecondMapKind = 0x85;
constexpr uint16_t kUncompared = 0x80;  // attribute bit: coordinates not compared
constexpr uint32_t kItemTable = 0x800BFBB0;
constexpr uint32_t kItemRecord = 0x58;
// The owner word expected for an item without an owner. It differs from 0, which item_fields
// expects when the owner isn't in the live list.
constexpr uint32_t kNoOwner = 1;

// item_fields indexes kProcedures with the behaviour variant's index, so a new variant needs its
// address at the same position. This checks only the number of entries, not their order.
static_assert(kProcedures.size() == morvek_core::items::state::kBehaviors);

using debug_form::debug;

// An ordered list of mismatch lines. A caller notes mark() before a group of comparisons and calls
// prefix() after it, before the next group starts; otherwise lines would get the wrong index.
class Lines {
public:
    // The test inline, the line out of the way: nearly every field is equal.
    template <class T>
    [[gnu::always_inline]] void field(std::string_view expression, const T& native, const T& retail) {
        // Both sides share one T, so callers cast to a common type first; an int16_t against an
        // int32_t would not compile.
        if (native == retail) [[likely]]
            return;
        differ(expression, native, retail);
    }
    template <class T>
    [[gnu::noinline, gnu::cold]] void differ(std::string_view expression, const T& native, const T& retail) {
        // The text is built before add() looks at the limit, so lines past the 30th are still
        // formatted and then dropped.
        add(format("{}: native {}, retail {}", expression, debug(native), debug(retail)));
    }
    void add(std::string line) {
        // Once the limit is reached the size stays put, so a later group's mark() equals the size
        // and prefix() has nothing to do.
        if (lines_.size() < kMaxLines) lines_.push_back(std::move(line));
    }
    // A position rather than an iterator, since push_back may move the storage.
    size_t mark() const { return lines_.size(); }
    // Puts the prefix `make` gives before every line added since `from`;
    // made only when there is one.
    template <class Make>
    void prefix(size_t from, const Make& make) {
        // Without this return, make() would build a string for each actor and item that matches.
        if (from == lines_.size()) return;
        const std::string prefix = make();
        for (size_t i = from; i < lines_.size(); ++i) lines_[i] = prefix + lines_[i];
    }
    std::optional<std::string> text() const {
        if (lines_.empty()) return std::nullopt;
        std::string out;
        // The newline goes between lines only: two lines give "a\nb" with nothing after the last.
        for (size_t i = 0; i < lines_.size(); ++i) out += (i ? "\n" : "") + lines_[i];
        return out;
    }

private:
    std::vector<std::string> lines_;
};

// Reads at retail addresses with the conversions of the comparison.
struct Retail {
    // Held by reference, so a Retail must not outlive the image it reads.
    const Ram& ram;
    // The halfword is reinterpreted as signed: 0xFFFF reads as -1.
    int16_t i16(uint32_t a) const { return int16_t(ram.half(a)); }
    int32_t i32(uint32_t a) const { return int32_t(ram.word(a)); }
    // A signed 16-bit value widened with its sign to a native size.
    uint64_t size(uint32_t a) const { return uint64_t(int64_t(i16(a))); }
    std::array<int16_t, 3> s3(uint32_t a) const { return {i16(a), i16(a + 2), i16(a + 4)}; }
    Vector3<int32_t> v3(uint32_t a) const { return ram.vector(a); }
};

// These fields are compared whatever the clock says, unlike those of running_fields.
void game_fields(Lines& out, const Game& game, const Retail& r) {
    out.field("game.clock", game.clock, r.i32(kClock));
    out.field("game.random.seed", game.random.seed, r.ram.word(kSeed));
    // Any nonzero halfword counts as worn; which armour it is isn't compared here.
    out.field("game.combat.armor", game.combat.armor, r.ram.half(kArmorWorn) != 0);
    // size() extends the sign, so a retail count of 0xFFFF becomes 2^64 - 1 and is reported as
    // such, not as 65535.
    out.field("game.roster.order.len()", uint64_t(game.roster.live.size()), r.size(kActorCount));
    const auto& s = game.statistics;
    // The halfword at +2 is passed over here; running_fields compares it as
    // game.intelligence.found.
    out.field("game.statistics.criticals", s.criticals, r.i16(kStatistics));
    out.field("game.statistics.murders", s.murders, r.i16(kStatistics + 4));
    out.field("game.statistics.friend_hits", s.friend_hits, r.i16(kStatistics + 6));
    out.field("game.statistics.bosses", s.bosses, r.i16(kStatistics + 8));
    out.field("game.statistics.enemies", s.enemies, r.i16(kStatistics + 10));
    out.field("game.statistics.citizens", s.citizens, r.i16(kStatistics + 12));
}

// The order must follow the six retail halfwords read at kSmoothing, or unrelated values would be
// paired.
std::array<int16_t, 6> smoothing_words(const morvek_core::camera::Smooth& s) {
    return {s.shift, s.acceleration, s.speed, s.before[0], s.before[1], s.before[2]};
}

// Spelled out so that the comparison doesn't rest on the enum's own values: the retail halfword is
// 0 for Off, 1 for Nearby and -1 (0xFFFF) for All.
int16_t halt_number(morvek_core::ai::Halt halt) {
    switch (halt) {
        case morvek_core::ai::Halt::Off: return 0;
        case morvek_core::ai::Halt::Nearby: return 1;
        case morvek_core::ai::Halt::All: return -1;
    }
    // Reached only if halt holds a value outside the three cases.
    return 0;
}

// Called only while the native clock is above 0, so at a mission boundary, where it is 0,
// differences in camera, HUD, intelligence and collision give no lines.
void running_fields(Lines& out, const Game& game, const Retail& r) {
    const auto& camera = game.camera;
    const auto& smoothing = camera.smoothing_state();
    std::array<std::array<int16_t, 6>, 2> retail_smoothing{};
    // Two records 0x10 bytes apart, with the first 12 bytes of each compared. For k = 1 and j = 2
    // the address is 0x80089F10 + 0x10 + 4 = 0x80089F24.
    for (uint32_t k = 0; k < 2; ++k)
        for (uint32_t j = 0; j < 6; ++j) retail_smoothing[k][j] = r.i16(kSmoothing + 0x10 * k + 2 * j);
    // Both records form one field, so a single differing halfword prints all twelve values of each
    // side.
    out.field("game.camera.smoothing_state()",
              std::array<std::array<int16_t, 6>, 2>{smoothing_words(smoothing[0]), smoothing_words(smoothing[1])},
              retail_smoothing);
    out.field("game.camera.position", camera.position, r.v3(kCameraPosition));
    out.field("game.camera.reference", camera.reference, r.v3(kCameraReference));
    out.field("game.camera.target", camera.target, r.v3(kCameraTarget));
    out.field("game.camera.view", camera.view, r.ram.matrix(kCameraView));
    out.field("game.camera.mode.source_id()", uint32_t(camera.mode), r.ram.word(kCameraMode));
    out.field("game.camera.direction", camera.direction,
              std::array<int16_t, 2>{r.i16(kCameraDirection), r.i16(kCameraDirection + 2)});
    out.field("game.activation.raw_budget", game.activation.raw_budget, r.i16(kRawBudget));
    out.field("game.activation.budget", game.activation.budget, r.i16(kBudget));
    const auto& ai = game.intelligence;
    out.field("game.intelligence.action_halt.source_id()", halt_number(ai.action_halt), r.i16(kActionHalt));
    out.field("game.intelligence.found", ai.found, r.i16(kFound));
    out.field("game.intelligence.alert", ai.alert, r.i32(kAlert));
    out.field("game.intelligence.strain", ai.strain, r.i32(kStrain));
    out.field("game.intelligence.attack_clock", ai.attack_clock, r.i32(kAttackClock));
    out.field("game.intelligence.death_index", uint64_t(ai.death_index), r.size(kDeathIndex));
    // With nothing selected the retail halfword must be -1.
    const int16_t selected = game.hud.selected ? int16_t(*game.hud.selected) : int16_t(-1);
    out.field("game.hud.selected.map_or(-1, |kind| kind as i16)", selected, r.i16(kHudSelected));
    out.field("game.hud.cursor", uint64_t(game.hud.cursor), r.size(kHudCursor));
    out.field("game.hud.strain_phase", game.hud.strain_phase, r.ram.half(kStrainPhase));
    out.field("game.events.time", game.events.time, r.i32(kEventsTime));
    // The bytes used so far in the current packet buffer. With buffer index 1 and a packet pointer
    // of 0x800A8140, taking off 0x80098040 and then 0x10000 leaves 0x100, or 256 bytes.
    const uint32_t packets =
        r.ram.word(kPacketPointer) - kPacketBuffers - kPacketBuffer * uint32_t(r.ram.half(kBufferIndex));
    out.field("game.drawing.bytes", game.drawing.bytes, packets);
    out.field("game.drawing.sampled_bytes", game.drawing.sampled, r.ram.word(kSampledBytes));
    out.field("game.collision.len", uint64_t(game.collision.used), r.size(kCollisionCount));

    // The native count, held within the native array, decides how many slots are compared. A
    // different retail count has its own line above and doesn't change the loop.
    for (size_t i = 0; i < game.collision.used && i < game.collision.slots.size(); ++i) {
        const auto& slot = game.collision.slots[i];
        const uint32_t b = kCollisionSlots + kCollisionRecord * uint32_t(i);
        out.field("slot.position", slot.position, r.v3(b));
        out.field("slot.offset", slot.offset, r.s3(b + 0x10));
        out.field("slot.size", slot.extent, r.s3(b + 0x18));
        out.field("slot.count", slot.contact_count, int32_t(r.i16(b + 0x16)));
        out.field("slot.class", slot.kind, r.i16(b + 0x1E));
        // Read in place; a list is made only for a line.
        if (slot.contacts.size() != kContactBytes || !r.ram.same(b + 0x24, slot.contacts)) {
            // This list has 80 entries whatever the native length, so a native list of another
            // length is a difference even if its bytes agree.
            std::vector<uint8_t> results(kContactBytes);
            for (uint32_t k = 0; k < kContactBytes; ++k) results[k] = r.ram.byte(b + 0x24 + k);
            out.field("slot.results.as_slice()", slot.contacts, results);
        }
    }
}

// Compares the model frames of one actor, root first and then its parts. `record` is the address
// of the retail actor record: the word at 0x58 points to the root's frame, and the word at 0x68 of
// that points to a table of part pointers.
void coordinates(Lines& out, const Game& game, const morvek_core::actor::Actor& actor, uint32_t record,
                 const Retail& r) {
    const auto& models = game.scene.models;
    const uint32_t root = r.ram.word(record + 0x58);
    const uint32_t parts = r.ram.word(root + 0x68);
    const auto pair = [&](size_t native, uint32_t d) {
        // A native index outside the model list is passed over without a line.
        if (native >= models.size()) return;
        const auto& model = models[native];
        out.field("coordinate.local", model.local, r.ram.matrix(d + 4));
        const uint32_t flags = r.ram.word(d);
        // The native stamp 0 is the retail flags word 0: the cached frame is stale.
        out.field("coordinate.flags == 0", model.tick == 0, flags == 0);
        // Only the retail flags decide whether the cached matrices are compared. If they are
        // nonzero while the native stamp is 0, the line above has already reported the
        // disagreement.
        if (flags != 0) out.field("coordinate.cached", model.world, r.ram.matrix(d + 0x24));
    };
    pair(actor.root_model, root);
    // The native part list sets how many retail pointers are read, four bytes apart.
    for (size_t k = 0; k < actor.models.size(); ++k) pair(actor.models[k], r.ram.word(parts + 4 * uint32_t(k)));
}

// Pairs actors by position: entry i of the live list with pointer i of the retail table. The loop
// follows the native count, so a surplus retail actor shows up only in the count compared by
// game_fields.
void actors(Lines& out, const Game& game, const Retail& r) {
    const bool running = game.clock > 0;
    for (size_t i = 0; i < game.roster.live.size(); ++i) {
        const auto* actor = game.roster.get(game.roster.live[i]);
        // A missing actor is passed over while i still advances, so the later ones stay paired
        // with their own table entries.
        if (!actor) continue;
        const size_t from = out.mark();
        const uint32_t a = r.ram.word(kActorTable + 4 * uint32_t(i));
        out.field("actor.kind", actor->kind, r.i16(a));
        out.field("actor.status.source_id()", uint16_t(actor->status.number()), r.ram.half(a + 2));
        out.field("actor.attribute", actor->attribute, r.ram.half(a + 4));
        out.field("actor.health", actor->health, r.i16(a + 8));
        // Position and rotation lie behind pointers at 0x38 and 0x3C, as the motion fields do at
        // 0x5C, while velocity and previous are stored in the record itself.
        out.field("actor.position", actor->position, r.v3(r.ram.word(a + 0x38)));
        out.field("actor.rotation", actor->rotation, r.s3(r.ram.word(a + 0x3C)));
        out.field("actor.velocity", actor->velocity, r.s3(a + 0x40));
        out.field("actor.previous", actor->previous, r.v3(a + 0x48));
        const uint32_t m = r.ram.word(a + 0x5C);
        out.field("actor.motion.action", actor->motion.action, r.i16(m));
        out.field("actor.motion.count", actor->motion.count, r.i16(m + 2));
        out.field("actor.motion.loops", actor->motion.loops, r.i16(m + 4));
        const auto& map = actor->map;
        out.field("actor.map.level", map.level, r.i32(a + 0x20));
        out.field("actor.map.height", map.height, r.i32(a + 0x24));
        out.field("actor.map.attribute", map.attributes, r.ram.half(a + 0x28));
        out.field("actor.map.vector", map.walls, r.ram.byte(a + 0x2C));
        out.field("actor.map.angle_low", map.lower, r.ram.byte(a + 0x2E));
        out.field("actor.map.angle_high", map.higher, r.ram.byte(a + 0x2F));
        const uint32_t area = r.ram.word(a + 0x30);
        const uint32_t second = r.ram.word(kSecondTerrainBase);
        // Retail keeps the area and row as pointers, the native map as offsets from the start of
        // the terrain. An actor of kind 0x85 can be on either map, so its area pointer decides: at
        // or above the second map's start it is measured from there.
        const uint32_t base =
            actor->kind == kSecondMapKind && area >= second ? second : r.ram.word(kTerrainBase);
        // Subtracted in 32 bits and widened afterwards: a pointer 0x10 below the base gives
        // 0xFFFFFFF0, not a negative number.
        out.field("actor.map.area", map.node, uint64_t(area - base));
        // Rows are 16 bytes long, so a pointer 0x230 past the base is row 0x23.
        out.field("actor.map.row", map.row, uint64_t((r.ram.word(a + 0x34) - base) >> 4));
        out.field("actor.pad.held", actor->pad.held, r.ram.half(a + 0x10));
        out.field("actor.pad.previous", actor->pad.previous, r.ram.half(a + 0x12));
        out.field("actor.pad.trigger", actor->pad.trigger, r.ram.half(a + 0x14));
        out.field("actor.pad.time", actor->pad.time, r.i16(a + 0x16));
        out.field("actor.pad.stream", actor->pad.stream,
                  std::array<uint16_t, 4>{r.ram.half(a + 0x18), r.ram.half(a + 0x1A), r.ram.half(a + 0x1C),
                                          r.ram.half(a + 0x1E)});
        out.field("actor.pad.hold_counter", actor->pad.hold_counter, r.ram.word(a + 0xB0));
        // Compared in place and copied only for a mismatch line. The 25 bytes run from 0xB4 to
        // 0xCC, right up to the aiming byte at 0xCD.
        if (!r.ram.same(a + 0xB4, actor->inventory)) {
            std::array<uint8_t, 25> inventory{};
            for (uint32_t k = 0; k < inventory.size(); ++k) inventory[k] = r.ram.byte(a + 0xB4 + k);
            out.field("actor.inventory.as_slice()", actor->inventory, inventory);
        }
        // Compared as a byte, not as zero or nonzero: a retail 2 is a difference even when the
        // native flag is set.
        out.field("actor.aiming as u8", uint8_t(actor->aiming ? 1 : 0), r.ram.byte(a + 0xCD));
        out.field("actor.brain.chase", actor->brain.chase, std::array<int32_t, 2>{r.i32(a + 0x80), r.i32(a + 0x84)});
        const auto& brain = actor->brain;
        out.field("[actor.brain.mode, actor.brain.flag, actor.brain.count, actor.brain.timer]",
                  std::array<uint8_t, 4>{brain.mode, brain.flag, brain.count, brain.timer},
                  std::array<uint8_t, 4>{r.ram.byte(a + 0x88), r.ram.byte(a + 0x89), r.ram.byte(a + 0x8A),
                                         r.ram.byte(a + 0x8B)});
        // The attribute tested is the native one; a difference from retail has been reported
        // above.
        if (running && (actor->attribute & kUncompared) == 0) coordinates(out, game, *actor, a, r);
        // Runs after coordinates(), so its lines get the index too. The cast makes a kind of -1
        // print as ffff.
        out.prefix(from, [&] { return format("actor {} (kind {:x}): ", i, uint16_t(actor->kind)); });
    }
}

// Gives the same Some(...) or None form as debug(), with a name inside. The value serves as an
// index into the names, so it must be the processor's position in that list.
std::string processor_text(const std::optional<morvek_core::items::Processor>& p) {
    if (!p) return "None";
    return format("Some({})", enum_names(*p)[size_t(*p)]);
}

// `j` is the address of the retail item record. These bytes overlap an arc's start point at 0x20
// to 0x2B, so this must not be called for an item in an arc.
void rolling(Lines& out, const morvek_core::items::Item& item, uint32_t j, const Retail& r) {
    out.field("item.rolling.velocity", item.rolling.velocity, r.s3(j + 0x24));
    out.field("item.rolling.status.source_id()", uint8_t(item.rolling.status), r.ram.byte(j + 0x2A));
}

// The caller passes the address because the offset of the count depends on the processor: 0x2C,
// 0x38, 0x4C or 0x50.
void count_at(Lines& out, const morvek_core::items::Item& item, uint32_t at, const Retail& r) {
    out.field("item.count", item.count, r.ram.byte(at));
}

// The native variant chooses which layout is read. If retail is in the other one, the first line
// says so, and the lines after it show retail bytes read in the native layout.
void flight(Lines& out, const morvek_core::items::Item& item, uint32_t j, const Retail& r) {
    const bool ground = item.flight.is_rolling();
    out.field("item.flight.is_rolling()", ground, r.ram.word(j + 0x48) != 0);
    if (const auto* arc = std::get_if<morvek_core::items::flight::Arc>(&item.flight.value)) {
        out.field("arc.start", arc->start, r.v3(j + 0x20));
        out.field("arc.end", arc->end, r.v3(j + 0x2C));
        out.field("arc.control", arc->control, r.v3(j + 0x38));
        out.field("arc.count", arc->count, r.ram.byte(j + 0x44));
        out.field("arc.total.get()", arc->total, r.ram.byte(j + 0x45));
    } else {
        rolling(out, item, j, r);
    }
}

// Compares one item slot with the retail record at the same index: first the procedure, then the
// fields common to used slots, then those of its processor. A differing procedure doesn't end the
// comparison, so the lines after it may only be consequences.
void item_fields(Lines& out, const Game& game, const morvek_core::items::Item& item, size_t index, const Retail& r) {
    namespace state = morvek_core::items::state;
    using morvek_core::items::Processor;
    const uint32_t j = kItemTable + kItemRecord * uint32_t(index);
    const size_t variant = item.behavior.value.index();
    out.field("procedure", kProcedures[variant], r.ram.word(j + 0x0C));
    // An empty native slot needs only a retail procedure of 0; the rest of the record isn't
    // compared.
    if (variant == 0) return;

    // An owner outside the roster order has no retail pointer: it compares as 0.
    uint32_t owner = kNoOwner;
    if (const auto slot = item.owner()) {
        owner = 0;
        const auto& order = game.roster.live;
        // The owner's place in the live list picks its retail pointer: an owner at place 2 must
        // match the word at 0x800BE7B8 + 8 = 0x800BE7C0.
        for (size_t p = 0; p < order.size(); ++p)
            if (order[p] == *slot) owner = r.ram.word(kActorTable + 4 * uint32_t(p));
    }
    out.field("owner", owner, r.ram.word(j));
    out.field("item.kind.index()", uint32_t(item.kind), r.ram.word(j + 0x08));
    out.field("item.source_mode() as u32", uint32_t(item.source_mode()), r.ram.word(j + 0x54));
    const auto& body = item.collision;
    out.field("item.collision.size", uint16_t(body.size), r.ram.half(j + 0x1C));
    // For a body of size 0 the class, pause and offset are left out; only the size itself has to
    // agree.
    if (body.size != 0) {
        out.field("item.collision.class as i32", int32_t(body.class_), r.i32(j + 0x14));
        out.field("item.collision.paused", body.paused, r.ram.word(j + 0x18) != 0);
        out.field("item.collision.offset_y", body.offset_y, r.i16(j + 0x1E));
    }
    // A model index outside the scene's list means that no frame is compared. The matrix starts 4
    // bytes in, after the flags word, as in coordinates().
    if (item.model < game.scene.models.size())
        out.field("game.scene.models[item.model].local", game.scene.models[item.model].local,
                  r.ram.matrix(r.ram.word(j + 0x10) + 4));

    const auto processor = item.processor();
    if (!processor) return;
    // The record's bytes from 0x20 on are laid out by processor, so an offset holds only within
    // its own case: 0x20 is an arc's start, a gun's target, a napalm velocity or the charm's
    // remaining time.
    switch (*processor) {
        case Processor::Pickup:
        case Processor::Smoke:
        case Processor::Fire:
        case Processor::Mine:
        case Processor::Decoy:
            rolling(out, item, j, r);
            count_at(out, item, j + 0x2C, r);
            break;
        case Processor::Caltrops:
        case Processor::Dog: rolling(out, item, j, r); break;
        case Processor::Poison:
            rolling(out, item, j, r);
            out.field("item.poison.remaining", item.poison.remaining, r.i16(j + 0x34));
            break;
        case Processor::Shuriken:
        case Processor::Darts:
            flight(out, item, j, r);
            count_at(out, item, j + 0x50, r);
            break;
        case Processor::Arrow:
            flight(out, item, j, r);
            count_at(out, item, j + 0x4C, r);
            break;
        case Processor::Gun:
            // The target is compared only in the two Aimed phases; in another phase a gun adds
            // nothing to the common fields.
            if (const auto* gun = item.behavior.get<state::Used<state::Gun>>()) {
                if (const auto* p0 = std::get_if<state::gun::Aimed<0>>(&gun->phase))
                    out.field("target", p0->target, r.v3(j + 0x20));
                else if (const auto* p1 = std::get_if<state::gun::Aimed<1>>(&gun->phase))
                    out.field("target", p1->target, r.v3(j + 0x20));
            }
            break;
        case Processor::Napalm:
        case Processor::Sleep:
            out.field("item.napalm.velocity", item.napalm.velocity, r.s3(j + 0x20));
            // With source mode 0 or 1 the count byte is not compared.
            if (item.source_mode() >= 2) out.field("item.napalm.count", item.napalm.count, r.ram.byte(j + 0x28));
            break;
        case Processor::Charm:
            // The remaining time belongs to the Protecting phase, so a charm in another phase has
            // nothing more to compare.
            if (const auto* charm = item.behavior.get<state::Used<state::Charm>>())
                if (const auto* on = std::get_if<state::charm::Protecting>(&charm->phase))
                    out.field("item.charm_remaining()", on->remaining, r.ram.half(j + 0x20));
            break;
        case Processor::Lightning:
            out.field("item.lightning.start", item.lightning.start, r.v3(j + 0x20));
            out.field("item.lightning.rotation", item.lightning.rotation, r.s3(j + 0x30));
            count_at(out, item, j + 0x38, r);
            break;
        // Other processors are held to the common fields above only.
        default: break;
    }
}

}  // namespace

std::optional<std::string> state(const Game& game, const Ram& ram) {
    Lines out;
    const Retail r{ram};
    game_fields(out, game, r);
    // The native clock decides here and in actors(); if retail disagrees, game_fields has already
    // reported it.
    if (game.clock > 0) running_fields(out, game, r);
    actors(out, game, r);
    const auto& items = game.items.items;
    // Empty slots are visited too, because slot i stands for retail record i. An item present on
    // one side only thus appears as a procedure difference.
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t from = out.mark();
        item_fields(out, game, items[i], i, r);
        out.prefix(from, [&] { return format("item {} ({}): ", i, processor_text(items[i].processor())); });
    }
    return out.text();
}

}  // namespace morvek_pc::retail::compare
