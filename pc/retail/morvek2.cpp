/*
 * Replays a recording through a native World and stops at the first field that disagrees with the
 * RAM image the recording carries. Both check overloads go through admit, which tests edition and
 * coverage, and then replay, which runs compare_recording and puts the recording's name on its
 * error. compare_recording pulls observations from a Reader and lets their site drive a small
 * state machine: actor seed, build, begin, decision, end. state and its helpers do the comparing
 * and return the first difference as text, or nothing. The order of steps matters, since the World
 * is compared with RAM as it stands after the observation just read.
 */
#include "pc/retail/morvek2.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <variant>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/layout.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "core/morvek2/world/step.h"
#include "core/morvek2/world/world.h"
#include "pc/retail/debug_form.h"
#include "pc/startup/supported_build.h"

namespace morvek_pc::retail::morvek2 {

namespace m2 = morvek_core::morvek2;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_core::math::Vector3;
using observation::Ram;

namespace {

using debug_form::debug;

// Sites of the recording the check acts on.
constexpr uint32_t kActorsSite = 0x80064D3C;
constexpr uint32_t kSequenceSite = 0x80065314;
constexpr uint32_t kBeginSite = 0x80017280;
constexpr uint32_t kDecisionSite = 0x800173B8;
constexpr uint32_t kEndSite = 0x8006571C;
constexpr uint32_t kGameplayCaller = 0x8006570C;

// Where the World is built from.
constexpr uint32_t kHero = 0x8008E9BE;
constexpr uint32_t kPlayerRecord = 0x8008E9C4;
// An offset, not an address: build adds it to the pointer stored at kPlayerRecord.
constexpr uint32_t kLoadout = 0x150;
constexpr uint32_t kDifficulty = 0x8008E82E;
constexpr uint32_t kBudget = 0x8008E7D4;

// The compared state.
constexpr uint32_t kSequence = 0x8008E9BC;
constexpr uint32_t kMap = 0x8008E9C2;
constexpr uint32_t kTick = observation::kMorvek2ClockAddress;
constexpr uint32_t kEpoch = 0x800CEE68;
constexpr uint32_t kSeed = observation::kMorvek2SeedAddress;
constexpr uint32_t kActorCount = 0x8008E7D6;
constexpr uint32_t kActorTable = 0x800C2F58;
// Actor pointers are accepted from here up to, but not including, kActorsEnd. A null table entry
// falls below the range and is reported as an invalid actor.
constexpr uint32_t kFirstActor = 0x80010000;
constexpr uint32_t kActorsEnd = 0x801FFE00;
// Offsets from the pointer held at actor + 0x60. Bone b starts at 0x60 + 0x58 * b, so bone 2 lies
// at 0x60 + 0xB0 = 0x110.
constexpr uint32_t kBones = 0x60;
constexpr uint32_t kBoneRecord = 0x58;
constexpr uint32_t kCameraEye = 0x80094608;
constexpr uint32_t kCameraLook = 0x80094614;
constexpr uint32_t kCameraRoll = 0x80094620;
constexpr uint32_t kCameraMode = 0x8008EBC8;
constexpr uint32_t kCameraPrevious = 0x8008EBC0;
constexpr uint32_t kCameraDirection = 0x8008EBCC;
constexpr uint32_t kCameraSnap = 0x8008EBD0;
constexpr uint32_t kSlotCount = 0x8008E816;
// Slot s starts at kSlots + 0x30 * s, so slot 2 is at 0x800C309C.
constexpr uint32_t kSlots = 0x800C303C;
constexpr uint32_t kSlotRecord = 0x30;

// The retail floor word of a point without a floor.
constexpr int32_t kNoFloor = std::numeric_limits<int32_t>::min();

// The first difference, the line kept. Expressions and prefixes are put
// together only for a difference: a comparison visits thousands of fields.
class First {
public:
    First() = default;
    // The index only goes into the message; nothing is looked up with it.
    explicit First(size_t actor) : actor_(actor) {}

    // True means a difference, so callers chain calls with || and stop at the first one. Both
    // values must have the same type T, which is why call sites cast one side or the other.
    template <class T>
    [[gnu::always_inline]] bool field(std::string_view expression, const T& native, const T& retail) {
        if (native == retail) [[likely]]
            return false;
        differ(std::string(expression), debug(native), debug(retail));
        return true;
    }
    // `expression` with "[index]" and `rest` after it.
    template <class T>
    [[gnu::always_inline]] bool field(std::string_view expression, size_t index, std::string_view rest,
                                      const T& native, const T& retail) {
        if (native == retail) [[likely]]
            return false;
        differ(format("{}[{}]{}", expression, index, rest), debug(native), debug(retail));
        return true;
    }
    // Kept out of line so that the inlined comparisons carry no formatting code. It overwrites
    // line, so a caller has to return as soon as field gives true if the first difference is to
    // survive.
    [[gnu::noinline, gnu::cold]] void differ(const std::string& expression, const std::string& native,
                                             const std::string& retail) {
        line = actor_ ? format("actor {}: {}: native {}, retail {}", *actor_, expression, native, retail)
                      : format("{}: native {}, retail {}", expression, native, retail);
    }

    // Empty until a field has differed.
    std::optional<std::string> line;

private:
    std::optional<size_t> actor_;
};

// The slot's "contacts" against the bits of the retail word.
std::optional<std::string> contacts(const m2::collision::Slot& slot, uint64_t bits) {
    // Ascending slots below 64 are the retail bits exactly when their bits
    // agree: the JSON form is built only for a difference.
    uint64_t own = 0;
    // Stays true while the contacts seen so far are strictly ascending and below 64.
    bool plain = true;
    for (size_t i = 0; i < slot.contacts.size() && plain; ++i) {
        // Strict order also rules out duplicates, which would set one bit twice and pass as an
        // equal mask. The bound of 64 keeps the shift below defined. Contacts 1 and 3 give own = 2
        // + 8 = 10.
        plain = slot.contacts[i] < 64 && (i == 0 || slot.contacts[i - 1] < slot.contacts[i]);
        if (plain) own |= uint64_t(1) << slot.contacts[i];
    }
    // An empty list leaves own at 0 and plain true, so it matches a mask of 0.
    if (plain && own == bits) return std::nullopt;
    nlohmann::ordered_json native;
    try {
        native = morvek_assets::codec::to_json(slot).at("contacts");
    } catch (const nlohmann::json::exception& e) {
        // A failed conversion is reported as the difference instead of being thrown on to the
        // caller.
        return std::string(e.what());
    }
    // Turns the mask back into an ascending list for the message: 10 becomes [1,3].
    nlohmann::ordered_json retail = nlohmann::ordered_json::array();
    for (uint32_t b = 0; b < 64; ++b)
        if (bits >> b & 1) retail.push_back(b);
    if (native == retail) return std::nullopt;
    return format("slot.to_json()[\"contacts\"]: native {}, retail {}", native.dump(), retail.dump());
}

// Compares agent k with the retail record its table entry points to, returning at the first
// difference, so later fields go unreported. k must be below world.agents.size(), because the
// agent is indexed without a check; the loop in state keeps to that.
std::optional<std::string> actor_state(const m2::world::World& world, const Ram& ram, size_t k, bool initial) {
    const m2::ai::runtime::Agent& agent = world.agents[k];
    const m2::actor::Actor& actor = agent.actor;
    const uint32_t p = ram.word(kActorTable + 4 * uint32_t(k));
    // The pointer is checked before it is used as the base of the reads that follow.
    if (p < kFirstActor || p >= kActorsEnd) return format("Invalid actor {} address 0x{:x}", k, p);
    First f(k);
    const auto s16 = [&](uint32_t at) { return int16_t(ram.half(at)); };
    // The kind byte is widened without its sign, so 0xFF compares as 255 and not as -1. Position
    // and rotation are reached through pointers stored at +0x2C and +0x30, while previous and
    // velocity lie in the record itself.
    if (f.field("actor.kind", actor.kind, int16_t(ram.byte(p + 4))) ||
        f.field("actor.state as u8", uint8_t(actor.state.value()), ram.byte(p + 5)) ||
        f.field("actor.flags", actor.flags, ram.word(p)) || f.field("actor.health", actor.health, s16(p + 8)) ||
        f.field("actor.max_health", actor.max_health, s16(p + 0x0A)) ||
        f.field("actor.width", actor.dimensions[0], s16(p + 0x0C)) ||
        f.field("actor.height", actor.dimensions[1], s16(p + 0x0E)) ||
        f.field("actor.position", actor.position, ram.vector(ram.word(p + 0x2C))) ||
        f.field("actor.previous", actor.previous, ram.vector(p + 0x1C)) ||
        f.field("actor.rotation.to_array()", actor.rotation, ram.short_vector(ram.word(p + 0x30))) ||
        f.field("actor.velocity.to_array()", actor.velocity, ram.short_vector(p + 0x34)) ||
        f.field("actor.last_vertical_velocity", actor.fall_speed, s16(p + 0x16)) ||
        f.field("actor.motion.action", actor.motion.action, s16(p + 0x78)) ||
        f.field("actor.motion.frame", actor.motion.frame, s16(p + 0x7A)) ||
        f.field("actor.motion.loops", actor.motion.loops, s16(p + 0x7C)) ||
        f.field("actor.motion.mask", actor.motion.mask, ram.word(p + 0x80)))
        return f.line;
    // A clip pointer of 0 stands for no clip. Otherwise the halfword it points to is compared, not
    // the pointer.
    const uint32_t clip = ram.word(p + 0x84);
    if (f.field("actor.motion.clip", actor.motion.clip, clip == 0 ? std::nullopt : std::optional(s16(clip))))
        return f.line;

    // Instances are matched to agents by index, so a shorter instance list is reported here before
    // it is indexed.
    if (k >= world.instances.size()) return format("actor {}: no native instance", k);
    const m2::rig::Rig& rig = world.instances[k].rig;
    const auto& models = world.scene.models;
    // Base of the retail rig data: the root matrix sits at +8 and the bone records start at
    // kBones.
    const uint32_t r = ram.word(p + 0x60);
    constexpr std::string_view kRoot = "world.scene.models[world.instances[index].rig.root].local";
    if (rig.root >= models.size()) return format("actor {}: {}: no native scene model {}", k, kRoot, rig.root);
    if (f.field(kRoot, models[rig.root].local, ram.matrix(r + 8))) return f.line;
    const auto& rotations = actor.motion.pose.rotations;
    for (size_t b = 0; b < rig.joints.size(); ++b) {
        // A bone record begins with its matrix and has its rotation at +0x4C.
        const uint32_t bone = r + kBones + kBoneRecord * uint32_t(b);
        if (b >= rotations.size()) return format("actor {}: actor.motion.pose.rotation[{}]: no native bone", k, b);
        // The RAM value is decoded only when holds says no, and field then has the last word: if
        // the decoded values are equal after all, the loop goes on.
        if (!ram.holds(bone + 0x4C, rotations[b]) &&
            f.field("actor.motion.pose.rotation", b, "", rotations[b], ram.short_vector(bone + 0x4C)))
            return f.line;
        // Joints are indices into the scene's models, so bone b and its model usually have
        // different numbers; both appear in the messages.
        const size_t joint = rig.joints[b];
        if (joint >= models.size())
            return format("actor {}: world.scene.models[{}].local: no native scene model", k, joint);
        if (!ram.holds(bone, models[joint].local) &&
            f.field("world.scene.models", joint, ".local", models[joint].local, ram.matrix(bone)))
            return f.line;
    }

    if (!initial) {
        const m2::terrain::probe::Probe& t = actor.terrain;
        // A missing native floor is compared as the minimum int32, the retail word for the same
        // thing, so two absent floors match.
        if (f.field("actor.terrain.floor.unwrap_or(i32::MIN)", t.floor.value_or(kNoFloor),
                    int32_t(ram.word(p + 0x10C))) ||
            f.field("actor.terrain.height", t.height, int32_t(ram.word(p + 0x110))) ||
            f.field("actor.terrain.material", t.material, ram.half(p + 0x114)) ||
            f.field("actor.terrain.blocked", t.blocked, ram.half(p + 0x116)) ||
            f.field("actor.terrain.lower", t.lower, ram.half(p + 0x118)) ||
            f.field("actor.terrain.higher", t.higher, ram.half(p + 0x11A)))
            return f.line;
    }

    // Gathered into an array of the native type so that all counts are compared as one field; a
    // difference therefore prints both whole arrays.
    std::array<uint8_t, m2::inventory::kCounted> counts{};
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = ram.byte(p + 0x150 + uint32_t(i));
    if (f.field("actor.pad.held", actor.pad.held, ram.half(p + 0xF0)) ||
        f.field("actor.pad.previous", actor.pad.previous, ram.half(p + 0xF2)) ||
        f.field("actor.pad.time", actor.pad.time, s16(p + 0xF4)) ||
        f.field("actor.inventory.counts.as_slice()", actor.inventory.counts, counts))
        return f.line;

    // These fields are compared only while Patrol is the active behavior. The next index is
    // widened to int64 on both sides, so a retail halfword of -1 stays -1.
    if (std::holds_alternative<m2::ai::behavior::active::Patrol>(agent.behavior.active)) {
        const m2::ai::patrol::Patrol& patrol = agent.behavior.patrol;
        if (f.field("agent.behavior.patrol.next", int64_t(patrol.next), int64_t(s16(p + 0xD8))) ||
            f.field("agent.behavior.patrol.wait", patrol.wait, s16(p + 0xDA)) ||
            f.field("agent.behavior.patrol.turning", patrol.turning, ram.byte(p + 0x98)))
            return f.line;
    }
    return std::nullopt;
}

}  // namespace

// Goes from the clock through the global fields, the actors and the camera to the collision slots.
// A message names the earliest difference in that order, which need not be the cause of it.
std::optional<std::string> state(const m2::world::World& world, const Ram& ram, bool initial) {
    if (world.tick != ram.word(kTick)) return format("world.tick: native {}, retail {}", world.tick, ram.word(kTick));
    First f;
    if (f.field("world.sequence", world.sequence, ram.half(kSequence)) ||
        f.field("world.map", int64_t(world.area), int64_t(int16_t(ram.half(kMap)))) ||
        f.field("world.scene.epoch", world.scene.tick, ram.word(kEpoch)) ||
        f.field("world.random.seed", world.random.seed, ram.word(kSeed)) ||
        f.field("world.actors.len()", int64_t(world.agents.size()), int64_t(int16_t(ram.half(kActorCount)))))
        return f.line;
    // The actor counts have been found equal by now, so k stays within the retail count too.
    for (size_t k = 0; k < world.agents.size(); ++k)
        if (auto difference = actor_state(world, ram, k, initial)) return difference;
    const m2::camera::Camera& camera = world.camera;
    // Two neighbouring halfwords, joined so that they compare as one field with the native pair.
    const std::array<int16_t, 2> direction{int16_t(ram.half(kCameraDirection)),
                                           int16_t(ram.half(kCameraDirection + 2))};
    if (f.field("world.camera.eye", camera.eye, ram.vector(kCameraEye)) ||
        f.field("world.camera.look", camera.look, ram.vector(kCameraLook)) ||
        f.field("world.camera.roll", camera.roll, int32_t(ram.word(kCameraRoll))) ||
        f.field("world.camera.mode", camera.mode, int16_t(ram.half(kCameraMode))) ||
        f.field("world.camera.previous", camera.previous, int16_t(ram.half(kCameraPrevious))) ||
        f.field("world.camera.direction", camera.direction, direction) ||
        f.field("world.camera.snap", camera.snap, ram.half(kCameraSnap) != 0))
        return f.line;
    if (initial) return std::nullopt;
    const std::span<const m2::collision::Slot> slots = world.collision.live();
    if (f.field("world.collision.slots().len()", int64_t(slots.size()), int64_t(int16_t(ram.half(kSlotCount)))))
        return f.line;
    // The slot counts agree here, so s is valid on both sides.
    for (size_t s = 0; s < slots.size(); ++s) {
        const m2::collision::Slot& slot = slots[s];
        const uint32_t at = kSlots + kSlotRecord * uint32_t(s);
        if (f.field("slot.position", slot.position, ram.vector(at)) ||
            f.field("slot.offset.to_array()", slot.offset, ram.short_vector(at + 0x10)) ||
            f.field("slot.size.to_array()", slot.size, ram.short_vector(at + 0x18)) ||
            f.field("slot.flags", slot.flags, ram.half(at + 0x16)))
            return f.line;
        // The word at +0x24 holds contacts 0 to 31 and the one at +0x28 holds 32 to 63, so bit 1
        // of the second word is contact 33.
        const uint64_t bits = uint64_t(ram.word(at + 0x24)) | uint64_t(ram.word(at + 0x28)) << 32;
        if (auto difference = contacts(slot, bits)) return difference;
    }
    return std::nullopt;
}

namespace {

// Steps 1 and 2: the edition, then the coverage.
Status admit(const morvek_assets::disc::Disc& disc, Coverage coverage, uint64_t limit) {
    const auto edition = MORVEK_TRY(morvek_assets::morvek2::edition::detect(disc));
    if (edition != morvek_assets::morvek2::edition::Edition::Japan)
        return fail("The native M2 retail comparison requires the Japanese disc");
    if (coverage == Coverage::CompleteMissions)
        return fail("M2 retail checking currently covers bounded gameplay; use --scenario or an update limit");
    // compare_recording tests the limit only after an update has matched, so a limit of 0 would
    // still run one. Coverage other than Prefix does not use the limit.
    if (coverage == Coverage::Prefix && limit == 0) return fail("The update limit must be positive");
    return {};
}

// Keeps the assets beside the World created from them, because the begin, finish and mission calls
// take them again on every update.
struct Built {
    m2::world::assets::Assets assets;
    m2::world::World world;
};

// Step 5.
Result<Built> build(const morvek_assets::morvek2::DiscInput& input, const observation::Observation& o,
                    const Ram& ram, std::optional<uint32_t> actors_seed) {
    // Read as signed and later widened through int64, so 0xFFFF becomes -1 and then the largest
    // size_t, not 65535.
    const int16_t hero = int16_t(ram.half(kHero));
    const auto layout = MORVEK_TRY(morvek_assets::morvek2::layout::Layout::load(input, o.stage));
    auto assets = MORVEK_TRY(m2::world::assets::Assets::equipped(input, size_t(int64_t(hero)), layout, false));
    const auto loadout = MORVEK_TRY(ram.bytes(ram.word(kPlayerRecord) + kLoadout, m2::inventory::kCounted));
    // The seed comes from a patched observation at kActorsSite, which has to precede the sequence
    // boundary in the recording.
    if (!actors_seed) return fail("Missing native M2 actor initialization boundary");
    m2::inventory::Amounts amounts{};
    std::copy(loadout.begin(), loadout.end(), amounts.begin());
    m2::world::Start start;
    start.inventory = m2::inventory::Inventory::from_amounts(amounts);
    start.hero = size_t(int64_t(hero));
    // Creation runs from the seed recorded at the actor site, not from the one in the current
    // observation.
    start.seed = *actors_seed;
    start.difficulty = ram.byte(kDifficulty);
    auto world = MORVEK_TRY(m2::world::World::create(layout, start, assets));
    // Creation is over, so the generator is replaced by one with the seed recorded at this
    // boundary, and its call count restarts at 0. Without this the seed comparison in state would
    // see whatever creation left behind.
    world.random = morvek_core::random::Random(o.seed);
    world.random.calls = 0;
    // The scene's stamp is never 0.
    world.scene.tick = std::max<uint32_t>(ram.word(kEpoch), 1);
    // Takes each actor's floor over from RAM, with the minimum int32 becoming none, the reverse of
    // the value_or in actor_state.
    for (size_t k = 0; k < world.agents.size(); ++k) {
        const uint32_t p = ram.word(kActorTable + 4 * uint32_t(k));
        const int32_t floor = int32_t(ram.word(p + 0x10C));
        world.agents[k].actor.terrain.floor = floor == kNoFloor ? std::nullopt : std::optional(floor);
    }
    return Built{std::move(assets), std::move(world)};
}

// Display decision → clock advance.
uint8_t advance_of(std::optional<uint32_t> decision) {
    // No decision means no advance. Otherwise it is 1, plus 2 when bit 2 is set: decisions 0 and 1
    // give 1, while 5 and 6 give 3.
    if (!decision) return 0;
    return uint8_t(1 + ((*decision & 4) ? 2 : 0));
}

// Makes a single pass over the recording. An update opens at a begin, may take one decision and
// closes at an end, with a comparison at both ends of it.
Status compare_recording(const morvek_assets::morvek2::DiscInput& input, const std::filesystem::path& recording,
                         Coverage coverage, uint64_t limit) {
    auto reader = MORVEK_TRY(observation::Reader::morvek2(recording));
    // Empty until the first usable sequence boundary, and never rebuilt after that.
    std::optional<Built> built;
    std::optional<uint32_t> actors_seed;
    // True while an update has begun and not yet ended.
    bool pending = false;
    std::optional<uint32_t> decision;
    uint64_t matched = 0;
    // Indexed by clock advance, which advance_of keeps within 0 to 3.
    std::array<uint64_t, 4> advances{};
    // Follows pending, except when the Prefix limit ends the loop: that break leaves pending true
    // but this false.
    bool pending_display = false;
    bool trailing = false;
    Events events;

    for (;;) {
        const std::optional<observation::Observation> next = MORVEK_TRY(reader.next());
        if (!next) break;
        const observation::Observation& o = *next;
        // Refers to the reader's own image, which a later next call may patch, so values are read
        // from it within this pass of the loop.
        const Ram& ram = reader.ram();
        // Handled ahead of the build test because the seed has to be there before the World
        // exists. A later one replaces an earlier one.
        if (o.site == kActorsSite && o.patched) {
            actors_seed = o.seed;
            continue;
        }
        if (!built) {
            // Until the World exists, everything but a patched sequence boundary at clock 0 is
            // passed over. The observation that builds it then runs on into the chain below and
            // sets trailing as well.
            if (o.site != kSequenceSite || o.clock != 0 || !o.patched) continue;
            built = MORVEK_TRY(build(input, o, ram, actors_seed));
            if (auto difference = state(built->world, ram, true))
                return fail(format("Field {} initialization: {}", o.field, *difference));
            std::fprintf(stderr, "M2 sequence %u initialized at field %u seed %08x\n", unsigned(o.stage),
                         unsigned(o.field), unsigned(o.seed));
        }
        m2::world::World& world = built->world;
        if (o.site == kBeginSite) {
            // The same site reached from another caller does not open an update.
            if (o.caller != kGameplayCaller) continue;
            // An update may not open inside another one, and it needs a RAM patch of its own to be
            // compared with.
            if (pending || !o.patched) return fail("Invalid M2 update boundary");
            (void)MORVEK_TRY(world.begin_recorded_update(uint16_t(o.input), built->assets, events));
            if (auto difference = state(world, ram, false))
                return fail(format("Field {} clock {} before display: {}", o.field, o.clock, *difference));
            pending = true;
            // Drops any earlier decision, so that only one seen inside this update counts.
            decision.reset();
            pending_display = true;
        } else if (o.site == kDecisionSite) {
            // Decisions and ends outside an open update are ignored, for instance those after a
            // begin from another caller.
            if (!pending) continue;
            // One decision per update at most, and only values that advance_of is meant to map.
            if (decision || !(o.cadence == 0 || o.cadence == 1 || o.cadence == 5 || o.cadence == 6))
                return fail("Unsupported M2 display decision");
            decision = o.cadence;
        } else if (o.site == kEndSite) {
            if (!pending) continue;
            const uint8_t advance = advance_of(decision);
            // Checked before the World is finished, so a wrong decision is reported as such and
            // not as a field difference. At tick 10 a decision of 5 requires a recorded clock of
            // 13.
            if (uint32_t(world.tick + advance) != o.clock)
                return fail("M2 display decision disagrees with its clock advance");
            MORVEK_TRY(world.finish_recorded_update(built->assets, ram.byte(kBudget), advance));
            // Compared ahead of advance_mission, so what the mission step changes is first checked
            // at the next begin.
            if (auto difference = state(world, ram, false))
                return fail(format("Field {} clock {} after display: {}", o.field, o.clock, *difference));
            (void)MORVEK_TRY(world.advance_mission(built->assets));
            pending_display = false;
            trailing = false;
            ++matched;
            ++advances[advance];
            decision.reset();
            // Tested only after a whole update, so a Prefix run does not stop between a begin and
            // its end.
            if (coverage == Coverage::Prefix && matched >= limit) break;
            pending = false;
        } else if (o.site == kSequenceSite) {
            trailing = true;
        }
    }

    // A recording that completes no update is an error, not a summary with zeros.
    if (matched == 0) return fail("No native M2 gameplay updates validated");
    nlohmann::json summary;  // keys sorted
    // Written as an array by advance: updates that advanced 1, 1 and 3 give [0,2,0,1].
    summary["display_clock_advances"] = advances;
    summary["matched_updates"] = matched;
    summary["pending_display_boundary"] = pending_display;
    // Constant, because nothing after build copies RAM state into the World; the recording only
    // supplies the pad, the budget byte and the advance.
    summary["state_corrections_after_initialization"] = 0;
    summary["trailing_partial_update"] = trailing;
    std::string text;
    try {
        text = summary.dump();
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    std::cout << text << '\n';
    std::cout.flush();
    return {};
}

// Every refusal of what the recording holds names it once.
Status replay(const morvek_assets::morvek2::DiscInput& input, const std::filesystem::path& recording,
              Coverage coverage, uint64_t limit) {
    const Status compared = compare_recording(input, recording, coverage, limit);
    if (!compared.ok()) return fail(morvek_assets::named(recording, compared.error()));
    return {};
}

}  // namespace

Status check(const morvek_assets::morvek2::DiscInput& input, const std::filesystem::path& recording,
                      Coverage coverage, uint64_t limit) {
    // Runs before the recording is opened, so a wrong edition or coverage is reported without the
    // recording's name.
    MORVEK_TRY(admit(input.disc, coverage, limit));
    return replay(input, recording, coverage, limit);
}

Status check(const morvek_assets::disc::Disc& disc, const std::filesystem::path& recording,
                      Coverage coverage, uint64_t limit) {
    MORVEK_TRY(admit(disc, coverage, limit));
    auto profile = MORVEK_TRY(startup::morvek2_supported_build());
    // The temporary DiscInput lives until replay returns, which covers the whole comparison.
    return replay(morvek_assets::morvek2::DiscInput{disc, std::move(profile)}, recording, coverage, limit);
}

}  // namespace morvek_pc::retail::morvek2

// The move-control driver over the comparison's sink, compiled here once.
template struct morvek_core::morvek2::world::controls::Driver<morvek_pc::retail::morvek2::Events>;
