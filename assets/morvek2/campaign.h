// The second game's campaign graph from the Japanese GAME.EXE: the sequence
// table (introductions, story scenes, movies, gameplay areas with their
// objectives, results screens) linked by next and failure links, the first
// sequence of each hero's missions and the rewards for top-rank finishes.
// A decoded campaign is not checked again: every walk tests each index
// against the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::morvek2::campaign {

inline constexpr size_t kSequences = 259;
inline constexpr uint64_t kSequenceRecordSize = 16;
inline constexpr size_t kHeroes = 3;
inline constexpr size_t kMissions = 11;
inline constexpr size_t kRewards = 7;
inline constexpr uint32_t kStartsAddress = 0x80085B5C;
inline constexpr uint32_t kRewardsAddress = 0x80085BD4;
inline constexpr uint16_t kAbsentStart = 0xFFFF;
inline constexpr size_t kRewardItems = 20;

struct Region {
    std::array<int16_t, 3> center{};
    int16_t radius = 0;

    MORVEK_FIELDS(center, radius)
    bool operator==(const Region&) const = default;
};

struct Reach {
    static constexpr std::string_view variant_name = "Reach";
    Region region;
    bool unseen = false;
    MORVEK_FIELDS(region, unseen)
    bool operator==(const Reach&) const = default;
};
struct Weaken {
    static constexpr std::string_view variant_name = "Weaken";
    std::array<int16_t, 3> targets{};  // layout actor numbers, 0 for none
    MORVEK_FIELDS(targets)
    bool operator==(const Weaken&) const = default;
};
struct Defeat {
    static constexpr std::string_view variant_name = "Defeat";
    std::array<int16_t, 3> targets{};
    MORVEK_FIELDS(targets)
    bool operator==(const Defeat&) const = default;
};
struct EliminateUnseen {
    static constexpr std::string_view variant_name = "EliminateUnseen";
    int16_t count = 0;
    MORVEK_FIELDS(count)
    bool operator==(const EliminateUnseen&) const = default;
};
struct EliminateAll {
    static constexpr std::string_view variant_name = "EliminateAll";
    MORVEK_NO_FIELDS()
    bool operator==(const EliminateAll&) const = default;
};
// Never on the disc: the campaign of an imported main-game stage.
struct Scripted {
    static constexpr std::string_view variant_name = "Scripted";
    MORVEK_NO_FIELDS()
    bool operator==(const Scripted&) const = default;
};
using Objective = std::variant<Reach, Weaken, Defeat, EliminateUnseen, EliminateAll, Scripted>;

namespace kind {
struct Introduction {
    static constexpr std::string_view variant_name = "Introduction";
    MORVEK_NO_FIELDS()
    bool operator==(const Introduction&) const = default;
};
struct Story {
    static constexpr std::string_view variant_name = "Story";
    MORVEK_NO_FIELDS()
    bool operator==(const Story&) const = default;
};
struct Movie {
    static constexpr std::string_view variant_name = "Movie";
    MORVEK_NO_FIELDS()
    bool operator==(const Movie&) const = default;
};
struct Gameplay {
    static constexpr std::string_view variant_name = "Gameplay";
    Objective objective;
    MORVEK_FIELDS(objective)
    bool operator==(const Gameplay&) const = default;
};
struct Results {
    static constexpr std::string_view variant_name = "Results";
    MORVEK_NO_FIELDS()
    bool operator==(const Results&) const = default;
};
}  // namespace kind
using SequenceKind = std::variant<kind::Introduction, kind::Story, kind::Movie, kind::Gameplay, kind::Results>;

struct Sequence {
    SequenceKind kind;
    // The introduction, story scene, movie or map number.
    uint16_t value = 0;
    std::optional<size_t> next;
    std::optional<size_t> failure;  // after an area that ends in failure

    MORVEK_FIELDS(kind, value, next, failure)
    bool operator==(const Sequence&) const = default;

    bool gameplay() const { return std::holds_alternative<kind::Gameplay>(kind); }
};

struct Reward {
    uint8_t ranks = 0;  // missions at the top rank that grant it
    size_t item = 0;    // 1 to 20

    MORVEK_FIELDS(ranks, item)
    bool operator==(const Reward&) const = default;
};

using Starts = std::array<std::array<std::optional<size_t>, kMissions>, kHeroes>;

struct Campaign {
    std::vector<Sequence> sequences;
    Starts starts{};
    std::array<Reward, kRewards> rewards{};

    MORVEK_FIELDS(sequences, starts, rewards)
    bool operator==(const Campaign&) const = default;

    // "Native Morvek 2 campaign requires the Japanese disc" for the European
    // one.
    static Result<Campaign> load(const DiscInput& input);
    // The 259 records of the sequence table the layouts read, the starts and
    // the rewards.
    static Result<Campaign> parse(const executable::Executable& exe);

    // The lowest mission of the hero whose graph reaches the sequence,
    // walking next and then failure links and stopping at results screens;
    // an index outside the table ends the search with none.
    std::optional<size_t> mission(size_t hero, size_t sequence) const;
    // The first gameplay sequence at or after the mission's start.
    std::optional<size_t> first_gameplay(size_t hero, size_t mission) const;
};

}  // namespace morvek_assets::morvek2::campaign
