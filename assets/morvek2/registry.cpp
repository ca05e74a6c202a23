/*
 * Decodes the character tables held in the game module and answers lookups on the result. Loading
 * goes from the disc to an open volume, then to the module's bytes, which parse reads at the
 * edition's offsets. The lists end at a marker that must come within a fixed number of entries,
 * and references between tables are checked once both sides are read. Lookups then search the
 * decoded lists in order, with imported weapon events, replaced as a set, going ahead of the
 * module's timing in weapon_frame.
 */
#include "assets/morvek2/registry.h"

#include <algorithm>
#include <set>

#include "assets/checkpoint.h"
#include "assets/morvek2/names.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::registry {

namespace {

constexpr size_t kMotionEntrySize = 8;
constexpr size_t kTimingEntrySize = 4;
constexpr size_t kActorEntrySize = 24;
constexpr size_t kCastRecordSize = 2 * kCastGroups * kCastSlots;

// A module offset from a console pointer stored in the module.
Result<uint64_t> pointer_offset(ByteSpan entry, size_t at, uint32_t base) {
    const uint32_t pointer = load_u32_le(entry.data() + at);
    // Without this test the unsigned subtraction would wrap to a huge offset. The upper bound is
    // left to the slice made by whoever reads there. A base of 0x1000 and a pointer of 0x1234 give
    // 0x234.
    if (pointer < base) return fail("Invalid Morvek 2 character pointer");
    return uint64_t(pointer - base);
}

// The whole field must lie in the module even when the name is shorter, and the zero must fall
// inside it, so a name has at most kNameBytes − 1 characters. The check inside is qualified
// because this function hides the one of the same name.
Result<std::string> model_name(ByteSpan module, uint64_t offset) {
    const ByteSpan field = MORVEK_TRY(slice(module, offset, kNameBytes));
    const auto end = std::find(field.begin(), field.end(), uint8_t(0));
    if (end == field.end()) return fail("Unterminated Morvek 2 model name");
    std::string name(field.begin(), end);
    if (!morvek2::model_name(name)) return fail("Invalid Morvek 2 model name");
    return name;
}

// Groups start at a fixed stride wherever their −1 falls, and what follows the −1 is ignored. One
// slot is needed for it, so a group holds at most kCastSlots − 1 kinds. The kinds are not checked
// here, as the actors are not yet known.
Result<Cast> cast(ByteSpan module, uint64_t offset) {
    Cast record;
    for (size_t g = 0; g < kCastGroups; ++g) {
        const ByteSpan group = MORVEK_TRY(slice(module, offset + 2 * kCastSlots * g, 2 * kCastSlots));
        size_t slot = 0;
        for (; slot < kCastSlots; ++slot) {
            const int16_t kind = load_i16_le(group.data() + 2 * slot);
            if (kind == -1) break;
            record.groups[g].push_back(kind);
        }
        if (slot == kCastSlots) return fail("Unterminated Morvek 2 map cast");
    }
    return record;
}

}  // namespace

Result<std::vector<Registration>> motions(ByteSpan module, uint64_t offset) {
    std::vector<Registration> list;
    for (size_t i = 0; i < kMaxMotionEntries; ++i) {
        const ByteSpan entry = MORVEK_TRY(slice(module, offset + kMotionEntrySize * i, kMotionEntrySize));
        const int16_t motion = load_i16_le(entry.data());
        // The end marker is tested before the sign, since −1 would otherwise be refused as
        // negative. The second half of the end entry is not looked at.
        if (motion == -1) return list;
        const int16_t clip = load_i16_le(entry.data() + 2);
        if (motion < 0 || clip < 0) return fail("Invalid Morvek 2 motion registration");
        list.push_back({motion, clip});
    }
    return fail("Unterminated Morvek 2 motion registry");
}

Result<std::vector<Timing>> weapon_timing(ByteSpan module, uint64_t offset) {
    std::vector<Timing> list;
    for (size_t i = 0; i < kMaxTimingEntries; ++i) {
        const ByteSpan entry = MORVEK_TRY(slice(module, offset + kTimingEntrySize * i, kTimingEntrySize));
        const int16_t motion = load_i16_le(entry.data());
        if (motion == -1) return list;
        const int16_t frame = load_i16_le(entry.data() + 2);
        // A motion may have one timing only; the registration lists, by contrast, keep repeats and
        // let the first answer.
        const bool repeated = std::any_of(list.begin(), list.end(), [&](const Timing& t) { return t.first == motion; });
        if (motion < 0 || frame < 0 || repeated) return fail("Invalid Morvek 2 weapon animation timing");
        list.push_back({motion, frame});
    }
    return fail("Unterminated Morvek 2 weapon animation timing");
}

Status Registry::validate() const {
    if (casts.size() != kMaps) return fail("Invalid Morvek 2 map cast count");
    return {};
}

Result<Registry> Registry::parse(ByteSpan module, edition::Edition edition) {
    const edition::Addresses addresses = edition::addresses(edition);
    const auto [actor_table, shared_list, cast_table] = addresses.registry_offsets;
    Registry registry;
    registry.edition = edition;

    // Qualified because inside a member function the plain name means the registry's own motions
    // field.
    registry.motions = MORVEK_TRY(registry::motions(module, shared_list));
    registry.weapon_timing = MORVEK_TRY(registry::weapon_timing(module, uint64_t(actor_table) - kTimingBeforeActors));
    registry.casts.reserve(kMaps);
    for (size_t map = 0; map < kMaps; ++map)
        registry.casts.push_back(MORVEK_TRY(cast(module, cast_table + kCastRecordSize * map)));

    // Collects the kinds seen, first to refuse a repeat and later to check the casts.
    std::set<uint16_t> kinds;
    bool ended = false;
    for (size_t i = 0; i < kMaxActorEntries && !ended; ++i) {
        const ByteSpan entry = MORVEK_TRY(slice(module, actor_table + kActorEntrySize * i, kActorEntrySize));
        const uint16_t kind = load_u16_le(entry.data());
        if (kind == 0xFFFF) {
            ended = true;
            break;
        }
        // The range test runs first, so a kind out of range is not inserted; a failed insert means
        // the kind was already listed.
        if (kind >= kKinds || !kinds.insert(kind).second) return fail("Invalid or duplicate Morvek 2 actor kind");
        Actor actor;
        actor.kind = int16_t(kind);
        actor.model = MORVEK_TRY(model_name(module, MORVEK_TRY(pointer_offset(entry, 4, addresses.module_base))));
        actor.value_2 = load_i16_le(entry.data() + 2);
        actor.value_12 = load_i16_le(entry.data() + 12);
        actor.value_14 = load_i16_le(entry.data() + 14);
        actor.value_16 = load_i16_le(entry.data() + 16);
        actor.value_18 = load_i16_le(entry.data() + 18);
        actor.motions = MORVEK_TRY(registry::motions(module, MORVEK_TRY(pointer_offset(entry, 8, addresses.module_base))));
        registry.actors.push_back(std::move(actor));
    }
    if (!ended) return fail("Unterminated Morvek 2 actor registry");

    // The casts were read before the actors, so their kinds can be checked only now. The sign is
    // tested before the cast to unsigned, which would turn −2 into 65534.
    for (const Cast& c : registry.casts)
        for (const auto& group : c.groups)
            for (int16_t kind : group)
                if (kind < 0 || !kinds.count(uint16_t(kind))) return fail("Unknown actor in Morvek 2 map cast");

    registry.stealth = MORVEK_TRY(stealth::read(module, edition));
    return registry;
}

Result<Registry> Registry::load(const DiscInput& input) {
    const volume::Volume opened = MORVEK_TRY(volume::Volume::open(input));
    return read(opened);
}

// Takes a volume already open, so a caller that has one need not open it again; the edition comes
// from that volume.
Result<Registry> Registry::read(const volume::Volume& volume) {
    const Bytes module = MORVEK_TRY(volume.game_module());
    return parse(module, volume.edition());
}

// The pointer refers into the actors vector and is valid until that vector changes; null means the
// kind is not listed.
const Actor* Registry::actor(int16_t kind) const {
    const auto it = std::find_if(actors.begin(), actors.end(), [&](const Actor& a) { return a.kind == kind; });
    return it == actors.end() ? nullptr : &*it;
}

// The actor's own list is searched before the shared one, so its entry overrides a shared entry
// for the same motion. An unknown kind gets nothing, even for a motion the shared list has.
std::optional<int16_t> Registry::clip(int16_t kind, int16_t motion) const {
    const Actor* found = actor(kind);
    if (!found) return std::nullopt;
    for (const auto* list : {&found->motions, &motions})
        for (const Registration& r : *list)
            if (r.motion == motion) return r.clip;
    return std::nullopt;
}

// An imported event wins and its frame is returned unscaled. A listed frame is scaled by five
// sixths for Europe, truncating: 20 gives 100 / 6, or 16. An unlisted motion takes a third of the
// fallback, so 20 gives 6.
int16_t Registry::weapon_frame(int16_t motion, int16_t fallback) const {
    if (const auto it = imported_weapon_events.find(motion); it != imported_weapon_events.end())
        return it->second.frame;
    for (const auto& [listed, frame] : weapon_timing)
        if (listed == motion) return edition == edition::Edition::Europe ? int16_t(5 * int32_t(frame) / 6) : frame;
    return int16_t(fallback / 3);
}

// Gives the listed frame as stored in either edition and does not consult imported events.
int16_t Registry::weapon_frame_30hz(int16_t motion, int16_t fallback) const {
    for (const auto& [listed, frame] : weapon_timing)
        if (listed == motion) return frame;
    return int16_t(fallback / 3);
}

// Three answers: 2 when the motion has no imported event, otherwise 1 or 0 for an event with or
// without sound.
uint8_t Registry::imported_weapon_sound(int16_t motion) const {
    const auto it = imported_weapon_events.find(motion);
    if (it == imported_weapon_events.end()) return 2;
    return it->second.sound ? 1 : 0;
}

// The old set is dropped first, so an empty list removes all imported events. If a motion repeats,
// its last event stays.
void Registry::replace_imported_weapon_events(
    const std::vector<std::pair<int16_t, weapon::WeaponTransition>>& events) {
    imported_weapon_events.clear();
    for (const auto& [motion, event] : events) imported_weapon_events[motion] = event;
}

Status Registry::capture(checkpoint::Capture& capture) const { return capture.value(*this); }

}  // namespace morvek_assets::morvek2::registry
