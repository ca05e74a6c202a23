/*
 * Turns a hero and map, or an actor kind, into decoded sound data. A bank's file name is built
 * from a letter and the map, read from the volume's stage folder and parsed. For voices, the
 * registry decides which bank and program speak for a kind; the kinds are then grouped by bank so
 * that a bank is parsed once and all its voices are cut from it. Ambience intervals come from the
 * verified executable instead, at an address that depends on the edition.
 */
#include "assets/morvek2/audio.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::audio {

namespace {

using morvek_assets::executable::Executable;
using morvek_assets::audio::voice::Dialect;

bool ascii_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The hero indexes the initials unchecked, so callers keep it below kHeroes: sound_bank tests it,
// and voice_source yields no larger one.
Result<Bank> stage_bank(const volume::Volume& volume, uint32_t hero, uint32_t map) {
    const Bytes bytes = MORVEK_TRY(volume.read(kStageFolder, bank_name(motions::kHeroInitials[hero], map)));
    return Bank::parse(bytes);
}

// (hero, map) of a bank.
using BankKey = std::pair<uint32_t, uint32_t>;
// (kind, program), in the order the actors were met.
using Entries = std::vector<std::pair<int16_t, size_t>>;

// The bank and program that voice a kind, or none.
std::optional<std::pair<BankKey, size_t>> voice_source(const registry::Registry& registry, int16_t kind) {
    // Negative kinds go first, since the cast to uint32_t below would turn them into huge hero
    // numbers.
    if (kind < 0) return std::nullopt;
    if (kind < int16_t(kHeroes)) return std::pair{BankKey{uint32_t(kind), 0}, kHeroVoiceProgram};
    // The registry may list fewer maps than kMaps, and any beyond kMaps are not searched.
    const size_t maps = std::min<size_t>(registry.casts.size(), kMaps);
    // Maps form the outer loop, so a lower map beats a lower hero: a kind cast for hero 2 on map 3
    // and for hero 0 on map 5 is voiced from bank (2, 3).
    for (size_t map = 0; map < maps; ++map) {
        const auto& groups = registry.casts[map].groups;
        for (uint32_t hero = 0; hero < kHeroes; ++hero) {
            const auto& list = groups[hero];
            // The position in the list selects the program: a kind in third place has index 2 and
            // speaks program 5 + 2 = 7.
            const auto found = std::find(list.begin(), list.end(), kind);
            if (found != list.end())
                return std::pair{BankKey{hero, uint32_t(map)}, kCastVoiceProgram + size_t(found - list.begin())};
        }
    }
    return std::nullopt;
}

}  // namespace

std::string bank_name(char letter, uint32_t map) { return format("{}_E_{:02}.vab", letter, map); }

Result<int16_t> interval_at(const Executable& exe, edition::Edition edition, uint32_t map) {
    // Entries are two bytes wide, so map 5 is read 10 bytes into the table. The map is not checked
    // here; Audio::load and interval both do so first.
    const ByteSpan bytes = MORVEK_TRY(exe.bytes(edition::addresses(edition).audio_table + 2 * map, 2));
    return load_i16_le(bytes.data());
}

Result<Audio> Audio::load(const DiscInput& input, uint32_t hero, uint32_t map) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    // This must come before the hero is added to an address and the map goes into a file name.
    if (verified.edition != edition::Edition::Japan || hero >= kHeroes || map >= kMaps)
        return fail("Native Morvek 2 audio requires a Japanese campaign cast");
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    const ByteSpan letter = MORVEK_TRY(exe.bytes(kBankLetters + hero, 1));
    // The byte becomes part of a file name, so anything but an ASCII letter stops the load before
    // the volume is opened.
    if (!ascii_letter(letter[0])) return fail("Invalid Morvek 2 sound bank prefix");

    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    // stage_bank is not used here because it takes the built-in initial, while this name needs the
    // letter just read.
    const Bytes bytes = MORVEK_TRY(volume.read(kStageFolder, bank_name(char(letter[0]), map)));
    Audio out;
    out.bank = MORVEK_TRY(Bank::parse(bytes));
    out.interval = MORVEK_TRY(interval_at(exe, verified.edition, map));
    return out;
}

Result<Bank> sound_bank(const DiscInput& input, uint32_t hero, uint32_t map) {
    if (hero >= kHeroes || map >= kMaps) return fail("Invalid Morvek 2 sound bank");
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    return stage_bank(volume, hero, map);
}

Result<Bank> menu(const DiscInput& input) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes bytes = MORVEK_TRY(volume.read(kMenuFolder, kMenuBank));
    return Bank::parse(bytes);
}

Result<int16_t> interval(const DiscInput& input, uint32_t map) {
    if (map >= kMaps) return fail("Invalid Morvek 2 ambience map");
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    return interval_at(exe, verified.edition, map);
}

Result<Voices> voices_for(const DiscInput& input, const registry::Registry& registry,
                          std::span<const int16_t> kinds) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));

    // The set drops repeated kinds; a kind that no actor has simply produces no entry.
    const std::set<int16_t> wanted(kinds.begin(), kinds.end());
    std::map<BankKey, Entries> banks;
    // Entries follow the actors and not the wanted set, so two actors of one kind add two entries
    // to the same bank.
    for (const registry::Actor& actor : registry.actors) {
        if (!wanted.contains(actor.kind)) continue;
        const auto source = voice_source(registry, actor.kind);
        // A kind without a source is left out of the result and is not an error, so callers must
        // expect missing keys.
        if (source) banks[source->first].emplace_back(actor.kind, source->second);
    }

    Voices out;
    for (const auto& [key, entries] : banks) {
        const Bank bank = MORVEK_TRY(stage_bank(volume, key.first, key.second));
        for (const auto& [kind, program] : entries) {
            // One failed extraction, like one unreadable bank, fails the whole call; no partial
            // map is returned.
            VoiceSet voice = MORVEK_TRY(VoiceSet::extract(bank, program, Dialect::Morvek2));
            out[kind] = std::make_shared<const VoiceSet>(std::move(voice));
        }
    }
    return out;
}

Result<Voices> voices(const DiscInput& input, const registry::Registry& registry) {
    std::vector<int16_t> kinds;
    kinds.reserve(registry.actors.size());
    // Repeated kinds do no harm here, as voices_for reduces the list to a set.
    for (const registry::Actor& actor : registry.actors) kinds.push_back(actor.kind);
    return voices_for(input, registry, kinds);
}

}  // namespace morvek_assets::morvek2::audio
