/*
 * Finds a voice in two steps: the model name gives a donor kind through fixed tables, then the
 * kind gives a stage and slot. Heroes are answered from constants, and the other kind is searched
 * for in the cast of each sound stage.
 */
#include "pc/morvek2_disc/voices.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "assets/executable.h"
#include "assets/format.h"

namespace morvek_pc::morvek2::voices {

namespace {

using Entry = std::pair<std::string_view, int16_t>;

// The table by name length, 2 to 8: a name is compared only with the
// candidates of its own length.
constexpr std::array<Entry, 1> kTwo{{{"zv", kSpeaker}}};
constexpr std::array<Entry, 1> kThree{{{"ysa", kSpeaker}}};
constexpr std::array<Entry, 2> kFour{{{"gosk", kSpeaker}, {"lunn", kSpeaker}}};
// An entry must stand in the array for its own name length, since a lookup sees no other array.
constexpr std::array<Entry, 6> kFive{{{"venda", kFirstHero},
                                      {"quira", kSecondHero},
                                      {"virno", kSpeaker},
                                      {"tessa", kSpeaker},
                                      {"grune", kSpeaker},
                                      {"wenri", kSpeaker}}};
constexpr std::array<Entry, 4> kSix{
    {{"quiraa", kSecondHero}, {"nelisa", kSpeaker}, {"farsim", kSpeaker}, {"turvel", kSpeaker}}};
constexpr std::array<Entry, 3> kSeven{{{"smaldon", kSpeaker}, {"nelisa2", kSpeaker}, {"nelisa3", kSpeaker}}};
constexpr std::array<Entry, 3> kEight{{{"vendaryo", kFirstHero}, {"brisetal", kSpeaker}, {"dellvoor", kSpeaker}}};

// Lengths outside 2 to 8, zero included, give an empty span and so no donor.
std::span<const Entry> candidates(size_t length) {
    switch (length) {
    case 2: return kTwo;
    case 3: return kThree;
    case 4: return kFour;
    case 5: return kFive;
    case 6: return kSix;
    case 7: return kSeven;
    case 8: return kEight;
    default: return {};
    }
}

}  // namespace

std::optional<int16_t> donor_kind(std::string_view name) {
    for (const auto& [candidate, kind] : candidates(name.size()))
        if (candidate == name) return kind;
    return std::nullopt;
}

// An unknown name is a success holding no donor; a known kind that no stage casts is an error.
morvek_assets::Result<std::optional<VoiceDonor>> donor(const morvek_assets::executable::Executable& main,
                                                       std::string_view name) {
    const std::optional<int16_t> kind = donor_kind(name);
    if (!kind) return std::optional<VoiceDonor>{};
    // The executable is not read for a hero.
    if (*kind == kFirstHero || *kind == kSecondHero)
        return std::optional<VoiceDonor>{VoiceDonor{0, kHeroSlot, *kind}};
    // Stages are tried in rising order, so the lowest one that casts the kind wins. If kind 34 is
    // third in the cast of stage 1, the result is stage 1, slot 6 + 2 = 8, variant 0.
    for (size_t stage = 0; stage < morvek_assets::executable::kSoundStages; ++stage) {
        const std::vector<int16_t> cast = MORVEK_TRY(main.appearance(stage));
        const auto at = std::find(cast.begin(), cast.end(), *kind);
        if (at != cast.end())
            return std::optional<VoiceDonor>{VoiceDonor{stage, kCastSlot + uint64_t(at - cast.begin()), 0}};
    }
    // The kind is printed in hexadecimal, so 34 appears as 22.
    return morvek_assets::fail(morvek_assets::format("Missing Dravel voice donor {:x}", *kind));
}

}  // namespace morvek_pc::morvek2::voices
