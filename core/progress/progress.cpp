/*
 * Books a finished mission into the campaign state and finds the next unplayed layout of a stage.
 * complete() checks its input before the first write, then updates the finished set and the stage
 * record. Training then enters its ranking and returns early; a campaign mission goes on to
 * rewards, random gifts and returned items, in that order. The stock bytes mix counts with two
 * marks, so the marks are tested before arithmetic.
 */
#include "core/progress/progress.h"

#include <algorithm>

namespace morvek_core::progress {

using game::score::Record;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {

constexpr size_t kFirstCommonItem = 1;  // slots 1 to 8 are always on sale
constexpr size_t kLastCommonItem = 8;
constexpr size_t kLastGiftItem = 18;    // gifts land on slots 1 to 18
constexpr size_t kLastItem = 19;
constexpr size_t kOnceItem = 19;        // never more than one
constexpr uint64_t kTranslatedStage = 7;
constexpr uint32_t kTranslatedBit = 0x400;
// Indexed by grade: grade 0 draws 3 gifts, grades 1 and 3 draw 5, grades 2 and 4 none.
constexpr std::array<int, game::score::kGrades> kGifts = {3, 5, 0, 5, 0};

const char* const kInvalid = "Invalid mission completion";

// Adds items to a stock count without passing the cap; an unavailable item
// counts as none. A count above the cap (an item kept whole) stays as it is,
// or the player would lose it.
void give(uint8_t& count, int n) {
    const int base = count == kUnavailable ? 0 : count;
    if (base > kMaxCount) return;
    count = static_cast<uint8_t>(std::min(base + n, int{kMaxCount}));
}

// Slots 1 to 8 gain n even when unavailable, so a used-up common item returns holding n; slots 9
// to 19 gain only if already available.
void reward(Stock& stock, int n) {
    for (size_t slot = kFirstCommonItem; slot <= kLastItem; ++slot)
        if (slot <= kLastCommonItem || stock[slot] != kUnavailable) give(stock[slot], n);
}

}  // namespace

Result<Outcome> Progress::complete(const Completion& completion, random::Random& random) {
    const uint64_t stage = completion.stage.index;
    const int32_t mission = completion.stage.mission;
    const int32_t reward_slot = completion.stage.reward_slot();
    const size_t character = completion.character;
    if (character >= kCharacters || stage >= kStages || completion.layout >= kLayoutSlots || reward_slot < 0 ||
        reward_slot >= int32_t{kItemSlots} || mission < 0 || mission > kLastMission)
        return fail(kInvalid);
    Stock& items = stock[character];

    // Mission 1 sets bit 0 and mission 10 bit 9. Training, mission 0, wraps to bit 31, clear of
    // both these and kTranslatedBit, which is bit 10.
    completed |= 1u << ((static_cast<uint32_t>(mission) - 1) & 31);
    if (completion.language == morvek_assets::script::Language::English && stage == kTranslatedStage)
        completed |= kTranslatedBit;

    Outcome outcome;
    outcome.result = completion.result;
    outcome.breakdown = completion.result.score(stage);
    const int16_t grade = outcome.breakdown.grade;

    Record& slot = records[character][stage][completion.layout];
    const int16_t stored_total = slot.score(stage).total;
    // On equal totals the shorter clock wins; a full tie keeps the old record.
    if (outcome.breakdown.total > stored_total ||
        (outcome.breakdown.total == stored_total && completion.result.clock < slot.clock)) {
        slot = completion.result;
        outcome.replaced = true;
    }
    outcome.stored = slot;

    if (mission == 0) {
        // Empty entries have clock 0, which would beat any real time at equal grade, so they first
        // become grade 0 with the unplayed time.
        for (Training& t : trainings)
            if (t.clock == 0) t = {0, 0, kTrainingUnplayed};
        const int32_t clock = completion.result.clock;
        for (size_t i = 0; i < kTrainings; ++i) {
            const Training& t = trainings[i];
            if (t.grade < grade || (t.grade == grade && t.clock > clock)) {
                // Shifts the lower places down by one and drops the last: for i = 2, entries 2 and
                // 3 move to 3 and 4. Copying from the back keeps the overlapping ranges intact.
                std::move_backward(trainings.begin() + i, trainings.end() - 1, trainings.end());
                trainings[i] = {static_cast<uint8_t>(character), static_cast<uint8_t>(grade), clock};
                outcome.placement = static_cast<uint8_t>(i);
                break;
            }
        }
        if (grade == game::score::kBestGrade && items[reward_slot] == kUnavailable) items[reward_slot] = 1;
        return outcome;
    }

    if (grade == 2 || grade == 3) reward(items, 1);
    if (grade == game::score::kBestGrade) {
        reward(items, 2);
        // Unlocking follows reward(), so a newly opened item above slot 8 starts at 1 instead of
        // 3.
        if (items[reward_slot] == kUnavailable) items[reward_slot] = 1;
    }

    for (int gift = 0; gift < kGifts[grade]; ++gift) {
        for (;;) {
            const int32_t draw = random.next();
            const size_t item = static_cast<size_t>(draw % int32_t{kLastGiftItem}) + 1;
            // Unavailable items above slot 8 are drawn again, so the stock affects how many random
            // numbers are used. Slots 1 to 8 are always accepted, which lets the loop end.
            if (item > kLastCommonItem && items[item] == kUnavailable) continue;
            give(items[item], 1);
            break;
        }
    }

    // reward() may have raised this slot above one, so it is set back here, before carried items
    // are added.
    if (items[kOnceItem] != kUnavailable) items[kOnceItem] = 1;
    mission_progress[character] = std::max<int16_t>(mission_progress[character], static_cast<int16_t>(mission));

    for (size_t item = kFirstCommonItem; item <= kLastItem; ++item) {
        const uint8_t back = completion.carried[item];
        if (back == 0) continue;
        // Tested before the sum, which would turn the 0xFF mark into a count of 99.
        if (back == kKeptWhole) {
            items[item] = kKeptWhole;
            continue;
        }
        const int base = items[item] == kUnavailable ? 0 : items[item];
        items[item] = static_cast<uint8_t>(std::min(base + int{back}, int{kMaxCount}));
    }
    return outcome;
}

// Success with an empty optional means every layout has a result; a bad character or stage is a
// failure instead.
Result<std::optional<uint8_t>> Progress::next_layout(size_t character, uint64_t stage) const {
    if (character >= kCharacters || stage >= kStages) return fail(kInvalid);
    const StageRecords& slots = records[character][stage];
    for (size_t layout = 0; layout < kLayoutSlots; ++layout)
        if (!slots[layout].filled()) return std::optional<uint8_t>(static_cast<uint8_t>(layout));
    return std::optional<uint8_t>();
}

}  // namespace morvek_core::progress
