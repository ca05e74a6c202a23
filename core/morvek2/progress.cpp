#include "core/morvek2/progress.h"

#include <algorithm>

#include "assets/wrap.h"

namespace morvek_core::morvek2::progress {

namespace {

namespace campaign = morvek_assets::morvek2::campaign;
using morvek_assets::fail;
using morvek_assets::wrap::to_i16;
using morvek_assets::wrap::to_u8;

// Results sequences with their own rules: the one that discounts two
// guards and never estimates detections, and the one where a mission
// without combat kills or innocents ranks top.
constexpr size_t kDiscountedResults = 207;
constexpr size_t kPeacefulResults = 211;
constexpr int32_t kBaseScore = 400;
constexpr int32_t kScorePerRank = 100;
// A rank from a score up to this draws its supplies at random.
constexpr int16_t kRandomScore = 399;
// The hero who is unlocked, and the last mission whose records unlock her.
constexpr size_t kThirdHero = 2;
constexpr size_t kLastMission = kMissions - 1;
constexpr size_t kGrandMasterRecords = 29;
// Supply draws: the item kinds, and the draw that keeps a reward item.
constexpr int32_t kDrawnKinds = 21;
constexpr int32_t kRewardKeep = 3;

using Rewards = std::span<const campaign::Reward, campaign::kRewards>;

bool is_reward(Rewards rewards, size_t item) {
    return std::ranges::any_of(rewards, [&](const campaign::Reward& r) { return r.item == item; });
}

// The supply a pick draws: items 1 to 20, present, a reward item only
// when a second draw allows it.
size_t draw_supply(const Stock& stock, Rewards rewards, random::Random& random) {
    while (true) {
        const int32_t value = random.next();
        const int32_t j = value % kDrawnKinds;
        if (j == kDrawnKinds - 1) continue;
        const size_t item = size_t(j) + 1;
        if (!stock.items[item]) continue;
        if (is_reward(rewards, item)) {
            const int32_t keep = random.next();
            if (keep % kRewardKeep != 0) continue;
        }
        return item;
    }
}

}  // namespace

bool Stock::any_drawable() const {
    return std::any_of(items.begin() + 1, items.end(), [](const std::optional<uint8_t>& c) { return c.has_value(); });
}

morvek_assets::Result<Results> Progress::complete(const Completion& completion, Rewards rewards,
                                                  random::Random& random) {
    // The slot, and the reward items the stock has room for.
    if (completion.hero >= kHeroes || completion.mission >= kMissions) return fail("Invalid Morvek 2 result slot");
    if (std::ranges::any_of(rewards, [](const campaign::Reward& r) { return r.item < 1 || r.item >= kSupplies; }))
        return fail("Invalid Morvek 2 reward item");
    const Summary& summary = completion.summary;
    const world::Statistics& kills = summary.kills;

    // Adjusted counts, all bytes.
    const bool discounted = completion.sequence == kDiscountedResults;
    const uint8_t guards = discounted ? to_u8(summary.population.guards - 2) : summary.population.guards;
    uint8_t detections = summary.detections;
    if (summary.detections == 0 && summary.population.bosses < kills.combat_kills && !discounted)
        detections = to_u8(kills.combat_kills / 2 + 1);

    // The score.
    const int16_t score = to_i16(kBaseScore + 5 * int32_t(kills.combat_kills) + 20 * int32_t(kills.stealth_kills) -
                                 150 * int32_t(kills.innocents) - 30 * int32_t(detections));

    // The rank.
    uint8_t rank = kTopRank;
    bool from_score = false;
    const bool clean = detections == 0 && kills.innocents == 0 && guards <= kills.stealth_kills;
    const bool peaceful =
        completion.sequence == kPeacefulResults && kills.combat_kills == 0 && kills.innocents == 0;
    if (!clean && !peaceful) {
        rank = uint8_t(std::clamp(score / kScorePerRank, 0, int(kTopRank)));
        from_score = true;
    }

    // The reward mode, checked before anything changes.
    Stock& stock = this->stock[completion.hero];
    const bool random_mode = from_score && score <= kRandomScore;
    if (random_mode && !stock.any_drawable())
        return fail("Morvek 2 rewards require at least one unlocked supply");

    // The record.
    const Record attempt{rank, kills.stealth_kills, score, summary.time_tenths};
    Record& stored = records[completion.hero][completion.mission];
    const bool new_best = stored.time_tenths == kClosed || stored.rank < rank ||
                          (stored.rank == rank && stored.time_tenths > attempt.time_tenths);
    if (new_best) stored = attempt;
    const Record best = stored;

    // The next mission, over the records in hero-major order.
    const size_t k = completion.hero * kMissions + completion.mission;
    if (k + 1 < kHeroes * kMissions) {
        Record& next = records[(k + 1) / kMissions][(k + 1) % kMissions];
        if (next.time_tenths == kClosed) next.time_tenths = kOpen;
    }

    // Supply growth.
    if (random_mode) {
        for (int pick = 0; pick < int(rank) + 3; ++pick) {
            std::optional<uint8_t>& count = stock.items[draw_supply(stock, rewards, random)];
            if (*count <= kMaxCount - 1) *count = uint8_t(*count + 1);
        }
    } else {
        for (size_t item = 0; item < kSupplies; ++item) {
            std::optional<uint8_t>& count = stock.items[item];
            if (!count) continue;
            const int increment = is_reward(rewards, item) ? 1 : int(rank) - 3;
            if (int(*count) <= int(kMaxCount) - increment) *count = uint8_t(*count + increment);
        }
    }

    // What the hero carried comes back to the stock.
    for (size_t item = 0; item < kSupplies; ++item) {
        std::optional<uint8_t>& count = stock.items[item];
        if (count) *count = uint8_t(std::min(int(*count) + int(completion.inventory[item]), int(kMaxCount)));
    }

    // Rewards by the number of top-rank records.
    size_t top = 0;
    for (const auto& hero : records)
        top += size_t(std::ranges::count_if(hero, [](const Record& r) { return r.rank == kTopRank; }));
    std::optional<size_t> unlocked_item;
    const auto reward = std::ranges::find_if(rewards, [&](const campaign::Reward& r) { return r.ranks == top; });
    if (reward != rewards.end()) {
        for (Stock& hero : this->stock) {
            if (hero.items[reward->item]) continue;
            hero.items[reward->item] = 1;
            unlocked_item = reward->item;
        }
    } else if (top == kGrandMasterRecords) {
        all_grand_master = true;
    }

    // The third hero.
    const auto completed = [&](size_t hero) {
        const int32_t time = records[hero][kLastMission].time_tenths;
        return time != kClosed && time != kOpen;
    };
    if (completion.hero != kThirdHero && completed(0) && completed(1)) brennomar_unlocked = true;

    // The results.
    Summary adjusted = summary;
    adjusted.population.guards = guards;
    adjusted.detections = detections;
    return Results{adjusted, attempt, best, new_best, unlocked_item};
}

}  // namespace morvek_core::morvek2::progress
