/*
 * Walks a run through the campaign's linked sequences and keeps its mission, carry, summary and
 * results in step with the move. Gameplay goes through prepare_area, the results screen through
 * enter_results, and both retry and advance hand their target to go, which does the actual move.
 * Two fields act as latches between calls: area tells prepare_area whether the carry may be
 * cleared, and results stops a mission from being completed twice in one visit.
 */
#include "core/morvek2/campaign.h"

#include <vector>

#include "assets/codec_json.h"

namespace morvek_core::morvek2::campaign {

namespace {

namespace table = morvek_assets::morvek2::campaign;
using morvek_assets::fail;

constexpr uint8_t kDifficulties = 3;
// Area 1 always starts from an empty carry.
constexpr uint16_t kFirstArea = 1;

const char* const kMissingSequence = "Missing Morvek 2 campaign sequence";

// What advance may skip; a sequence of another kind ends its walk.
bool story_or_movie(const table::Sequence& s) {
    return std::holds_alternative<table::kind::Story>(s.kind) || std::holds_alternative<table::kind::Movie>(s.kind);
}

// The mission of the hero that `sequence` starts, first in mission order.
std::optional<size_t> started_mission(const Campaign& campaign, size_t hero, size_t sequence) {
    if (hero >= table::kHeroes) return std::nullopt;
    for (size_t m = 0; m < table::kMissions; ++m)
        if (campaign.starts[hero][m] == sequence) return m;
    // Not an error: go then keeps the current mission, as for a later area of the same one.
    return std::nullopt;
}

}  // namespace

Result<Run> Run::create(const Campaign& campaign, size_t hero, size_t sequence, uint8_t difficulty, uint32_t seed) {
    // The cast wraps 0 to 255, so one comparison rejects both 0 and 4 (4 - 1 = 3).
    if (uint8_t(difficulty - 1) >= kDifficulties) return fail("Invalid Morvek 2 difficulty");
    const std::optional<size_t> mission = campaign.mission(hero, sequence);
    if (!mission) return fail("Sequence is not in this Morvek 2 hero's campaign");
    Run run;
    run.hero = hero;
    run.difficulty = difficulty;
    run.sequence = sequence;
    run.mission = *mission;
    run.random = random::Random(seed);
    return run;
}

// The pointer leads into the campaign's own table and is good only while that table stands.
Result<const table::Sequence*> Run::descriptor(const Campaign& campaign) const {
    if (sequence >= campaign.sequences.size()) return fail(kMissingSequence);
    return &campaign.sequences[sequence];
}

Result<bool> Run::prepare_area(const Campaign& campaign) {
    const table::Sequence& current = *MORVEK_TRY(descriptor(campaign));
    const auto* gameplay = std::get_if<table::kind::Gameplay>(&current.kind);
    if (!gameplay) return fail("Not a Morvek 2 gameplay sequence");
    const uint16_t a = current.value;
    // An empty area equals no value, so a new run or a retry does not count as already prepared.
    // Preparing the same area twice keeps the carry.
    const bool keeps = std::holds_alternative<table::Weaken>(gameplay->objective) ||
                       std::holds_alternative<table::Defeat>(gameplay->objective) || area == a;
    if (!keeps && (a == kFirstArea || campaign.first_gameplay(hero, mission) == sequence)) {
        summary = {};
        carry.bleeding.reset();
        // Zero health also makes restore_area pass over the poison and the drawn stance.
        carry.health = 0;
        carry.breath = 0;
        carry.drawn = false;
        carry.poisoned = false;
        carry.alternate = false;
        carry.inventory[0] = 0;  // the rest is overwritten by the loadout the host supplies
    }
    // Set only after the test above, which would otherwise always find the area prepared and never
    // clear anything.
    area = a;
    return carry.inventory[0] == 0;
}

// Without a link, or with one out of range, the run is left untouched, its results included.
Result<Destination> Run::go(const Campaign& campaign, std::optional<size_t> link, Destination fallback) {
    if (!link) return fallback;
    const size_t t = *link;
    if (t >= campaign.sequences.size()) return fail("Invalid Morvek 2 campaign destination");
    sequence = t;
    results.reset();
    if (const std::optional<size_t> started = started_mission(campaign, hero, t)) {
        // Restarting the same mission does not clear the bleeding here, which is why retry does so
        // itself.
        if (*started != mission) carry.bleeding.reset();
        mission = *started;
    }
    return destination::Sequence{t};
}

Result<Destination> Run::retry(const Campaign& campaign) {
    const std::optional<size_t> first = campaign.first_gameplay(hero, mission);
    if (!first) return fail("Missing Morvek 2 retry area");
    // Lets prepare_area clear the carry and summary again on the first area, unless its objective
    // is Weaken or Defeat.
    area.reset();
    carry.bleeding.reset();
    return go(campaign, first, destination::MissionFailed{});
}

Result<Destination> Run::advance(const Campaign& campaign, bool skip_story) {
    const table::Sequence& current = *MORVEK_TRY(descriptor(campaign));
    // Chosen by the sequence being left, not the last one skipped: a movie leading to a story
    // without a link gives CampaignComplete.
    const Destination fallback = std::holds_alternative<table::kind::Story>(current.kind)
                                     ? Destination(destination::MissionFailed{})
                                     : Destination(destination::CampaignComplete{});
    if (!skip_story) return go(campaign, current.next, fallback);
    std::vector<bool> visited(campaign.sequences.size());
    std::optional<size_t> link = current.next;
    // A link past the table also ends the walk, and go then reports it.
    while (link && *link < campaign.sequences.size() && story_or_movie(campaign.sequences[*link])) {
        // With links 5 to 6 and 6 back to 5, the second arrival at 5 fails instead of looping
        // forever.
        if (visited[*link]) return fail("Cycle in Morvek 2 story sequence links");
        visited[*link] = true;
        if (!campaign.sequences[*link].next) return fallback;
        link = campaign.sequences[*link].next;
    }
    return go(campaign, link, fallback);
}

Result<progress::Results> Run::enter_results(const Campaign& campaign) {
    const table::Sequence& current = *MORVEK_TRY(descriptor(campaign));
    if (!std::holds_alternative<table::kind::Results>(current.kind)) return fail("Not a Morvek 2 results sequence");
    // A repeated call must not reach progress.complete, which would be given the already completed
    // summary.
    if (results) return *results;
    carry.drawn = false;
    carry.poisoned = false;
    carry.alternate = false;
    carry.bleeding.reset();
    const progress::Completion completion{summary, hero, mission, sequence, carry.inventory};
    const progress::Results completed = MORVEK_TRY(progress.complete(completion, campaign.rewards, random));
    summary = completed.summary;
    results = completed;
    return completed;
}

nlohmann::ordered_json Run::json_write() const {
    namespace codec = morvek_assets::codec;
    codec::Json j = codec::Json::object();
    j["hero"] = hero;
    j["sequence"] = sequence;
    j["mission"] = mission;
    j["difficulty"] = difficulty;
    j["played_seconds"] = played_seconds;
    j["random"] = codec::to_json(random);
    j["summary"] = codec::to_json(summary);
    j["carry"] = codec::to_json(carry);
    j["results"] = codec::to_json(results);
    return j;
}

}  // namespace morvek_core::morvek2::campaign
