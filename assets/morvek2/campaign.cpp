/*
 * Decodes the campaign graph from the executable and answers questions about it. Parsing turns
 * fixed-size records into typed sequences whose links are indices into the same table, then reads
 * each hero's mission starts and the rewards; one invalid value fails the whole parse. The two
 * lookups work on the decoded tables alone: one follows the links from each start, the other scans
 * forward in table order.
 */
#include "assets/morvek2/campaign.h"

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/executable.h"

namespace morvek_assets::morvek2::campaign {

namespace {

using morvek_assets::executable::Executable;

// Zero means no link, so sequence 0 can never be a link's target. Read as signed, values from
// 0x8000 up are negative and fail; 258 is the highest index accepted.
Result<std::optional<size_t>> link(uint16_t stored) {
    if (stored == 0) return std::optional<size_t>();
    const int16_t value = int16_t(stored);
    if (value <= 0 || size_t(value) >= kSequences) return fail("Invalid Morvek 2 sequence link");
    return std::optional<size_t>(size_t(value));
}

Result<SequenceKind> sequence_kind(const uint8_t* record) {
    const uint16_t code = load_u16_le(record);
    // These words are read for every record, but their meaning depends on the code: a centre,
    // three targets, or a count in the first word alone.
    const std::array<int16_t, 3> words = {load_i16_le(record + 8), load_i16_le(record + 10),
                                          load_i16_le(record + 12)};
    switch (code) {
        case 0x00: return kind::Introduction{};
        case 0x10: return kind::Story{};
        case 0x20: return kind::Movie{};
        // Both codes share one layout, with the radius in the record's last two bytes; only 0x32
        // sets the unseen condition.
        case 0x31:
        case 0x32:
            return kind::Gameplay{Reach{.region = {.center = words, .radius = load_i16_le(record + 14)},
                                        .unseen = code == 0x32}};
        case 0x33: return kind::Gameplay{Weaken{words}};
        case 0x34: return kind::Gameplay{Defeat{words}};
        case 0x35: return kind::Gameplay{EliminateUnseen{words[0]}};
        case 0x36: return kind::Gameplay{EliminateAll{}};
        case 0x40: return kind::Results{};
        default: return fail(format("Unknown Morvek 2 sequence kind 0x{:x}", code));
    }
}

}  // namespace

Result<Campaign> Campaign::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    if (verified.edition != edition::Edition::Japan) return fail("Native Morvek 2 campaign requires the Japanese disc");
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    return parse(exe);
}

// The edition is not checked here, and the addresses are those of the Japanese executable; load
// makes that check first.
Result<Campaign> Campaign::parse(const Executable& exe) {
    Campaign out;
    const ByteSpan table =
        MORVEK_TRY(exe.bytes(edition::kJapanAddresses.sequence_table, kSequences * kSequenceRecordSize));
    out.sequences.reserve(kSequences);
    for (size_t i = 0; i < kSequences; ++i) {
        const uint8_t* record = table.data() + kSequenceRecordSize * i;
        Sequence sequence;
        sequence.kind = MORVEK_TRY(sequence_kind(record));
        sequence.value = load_u16_le(record + 2);
        sequence.next = MORVEK_TRY(link(load_u16_le(record + 4)));
        sequence.failure = MORVEK_TRY(link(load_u16_le(record + 6)));
        out.sequences.push_back(std::move(sequence));
    }

    const ByteSpan starts = MORVEK_TRY(exe.bytes(kStartsAddress, 2 * kHeroes * kMissions));
    for (size_t hero = 0; hero < kHeroes; ++hero) {
        for (size_t mission = 0; mission < kMissions; ++mission) {
            // Starts are stored hero by hero: hero 1, mission 2 is word 11 * 1 + 2 = 13, at byte
            // 26.
            const uint16_t start = load_u16_le(starts.data() + 2 * (kMissions * hero + mission));
            // This must precede the range check, which would reject 0xFFFF as invalid.
            if (start == kAbsentStart) continue;
            if ((start & 0x8000) || start >= kSequences) return fail("Invalid Morvek 2 mission start");
            out.starts[hero][mission] = start;
        }
    }

    const ByteSpan rewards = MORVEK_TRY(exe.bytes(kRewardsAddress, 2 * kRewards));
    for (size_t r = 0; r < kRewards; ++r) {
        const uint8_t item = rewards[2 * r + 1];
        // Item numbers start at 1, so 0 is an error and not an empty reward.
        if (item < 1 || item > kRewardItems) return fail("Invalid Morvek 2 reward item");
        out.rewards[r] = {.ranks = rewards[2 * r], .item = item};
    }
    return out;
}

std::optional<size_t> Campaign::mission(size_t hero, size_t sequence) const {
    if (hero >= kHeroes) return std::nullopt;
    for (size_t mission = 0; mission < kMissions; ++mission) {
        const std::optional<size_t> start = starts[hero][mission];
        if (!start) continue;
        // Each mission starts with fresh marks. They stop the walk from looping when a link, such
        // as one after a failure, leads back to an earlier sequence.
        std::vector<bool> visited(sequences.size());
        std::vector<size_t> stack{*start};
        while (!stack.empty()) {
            const size_t index = stack.back();
            stack.pop_back();
            // Compared before the results test below, so a results screen itself still belongs to
            // its mission.
            if (index == sequence) return mission;
            // This ends the search for all missions, not just the current one.
            if (index >= sequences.size()) return std::nullopt;
            if (visited[index]) continue;
            visited[index] = true;
            const Sequence& s = sequences[index];
            // Links out of a results screen are not followed; otherwise sequences of a following
            // mission could be credited to this one.
            if (std::holds_alternative<kind::Results>(s.kind)) continue;
            // The last index pushed is taken first, so the failure branch is walked before the
            // next one. The order matters only if some index lies outside the table.
            if (s.next) stack.push_back(*s.next);
            if (s.failure) stack.push_back(*s.failure);
        }
    }
    return std::nullopt;
}

std::optional<size_t> Campaign::first_gameplay(size_t hero, size_t mission) const {
    // The bounds are tested first because the last condition indexes the starts with both numbers.
    if (hero >= kHeroes || mission >= kMissions || !starts[hero][mission]) return std::nullopt;
    // Steps through neighbouring records without following links: from start 40, with gameplay
    // first at 42, it returns 42. A start beyond the table skips the loop and gives none.
    for (size_t index = *starts[hero][mission]; index < sequences.size(); ++index)
        if (sequences[index].gameplay()) return index;
    return std::nullopt;
}

}  // namespace morvek_assets::morvek2::campaign
