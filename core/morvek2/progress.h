// The second game's lasting record: per hero and mission the best result,
// per hero the supplies it may take into the next mission, and the two
// unlocks. A mission's results complete it once: rank, record, the next
// mission opened, the supplies grown (partly at random), the carried items
// given back, rewards by the number of top-rank records, the third hero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/fields.h"
#include "assets/morvek2/campaign.h"
#include "assets/result.h"
#include "core/morvek2/mission.h"
#include "core/morvek2/world/world.h"
#include "core/random.h"

namespace morvek_core::morvek2::progress {

inline constexpr size_t kHeroes = morvek_assets::morvek2::campaign::kHeroes;
inline constexpr size_t kMissions = morvek_assets::morvek2::campaign::kMissions;
// The 20 item kinds, then the resurrections.
inline constexpr size_t kSupplies = 21;
inline constexpr uint8_t kTopRank = 6;
inline constexpr uint8_t kMaxCount = 99;
// A record's time: the mission is not open yet, or open and never completed.
inline constexpr int32_t kClosed = 0;
inline constexpr int32_t kOpen = 59999;

using Inventory = std::array<uint8_t, kSupplies>;

// Absent: the supply is not available to the hero.
struct Stock {
    std::array<std::optional<uint8_t>, kSupplies> items = initial();

    MORVEK_FIELDS(items)
    bool operator==(const Stock&) const = default;

    // Whether any of items 1 to 20 is available: item 0 is never drawn.
    bool any_drawable() const;

    // What every hero starts with: items 1, 4, 5, 12 and 15.
    static constexpr std::array<std::optional<uint8_t>, kSupplies> initial() {
        std::array<std::optional<uint8_t>, kSupplies> items{};
        items[1] = 3;
        items[4] = 10;
        items[5] = 10;
        items[12] = 5;
        items[15] = 0;
        return items;
    }
};

struct Record {
    uint8_t rank = 0;  // 0 to 6
    uint8_t stealth_kills = 0;
    int16_t score = 0;
    int32_t time_tenths = kClosed;

    MORVEK_FIELDS(rank, stealth_kills, score, time_tenths)
    bool operator==(const Record&) const = default;
};

using Records = std::array<std::array<Record, kMissions>, kHeroes>;

struct Summary {
    mission::Population population;
    world::Statistics kills;
    uint8_t detections = 0;
    int16_t effort = 0;  // carried, not ranked
    int32_t time_tenths = 0;

    MORVEK_FIELDS(population, kills, detections, effort, time_tenths)
    bool operator==(const Summary&) const = default;
};

struct Results {
    Summary summary;  // with the guard and detection counts the rank used
    Record record;    // this attempt
    Record best;      // the stored record afterwards
    bool new_best = false;
    std::optional<size_t> unlocked_item;  // a reward newly in at least one hero's stock

    MORVEK_FIELDS(summary, record, best, new_best, unlocked_item)
    bool operator==(const Results&) const = default;
};

// One finished mission, as its results sequence completes it.
struct Completion {
    Summary summary;
    size_t hero = 0;
    size_t mission = 0;
    size_t sequence = 0;  // the results sequence
    Inventory inventory{};  // what the hero still carries

    bool operator==(const Completion&) const = default;
};

struct Progress {
    std::array<Stock, kHeroes> stock{};
    Records records = initial_records();
    bool brennomar_unlocked = false;
    bool all_grand_master = false;  // exactly 29 top-rank records

    MORVEK_FIELDS(stock, records, brennomar_unlocked, all_grand_master)
    bool operator==(const Progress&) const = default;

    // Mission 0 of every hero open, nothing else.
    static constexpr Records initial_records() {
        Records records{};
        for (auto& hero : records) hero[0].time_tenths = kOpen;
        return records;
    }

    // Completes the records with a finished mission; `random` draws the
    // supplies of a low-scoring one. "Invalid Morvek 2 result slot" and
    // "Morvek 2 rewards require at least one unlocked supply" change
    // nothing.
    morvek_assets::Result<Results> complete(
        const Completion& completion,
        std::span<const morvek_assets::morvek2::campaign::Reward, morvek_assets::morvek2::campaign::kRewards> rewards,
        random::Random& random);
};

}  // namespace morvek_core::morvek2::progress
