/*
 * Plays the patrol sequence with a simple rule-based player and turns the pads it pressed into
 * replay text. One function picks each pad from the session as it stands; a search loads a new
 * playback for a given lead-in, feeds it those pads until the area ends, then idles until the
 * results screen. The text builder tries shorter and shorter lead-ins until one wins, run-length
 * encodes that run's pads and keeps the text for the program's life.
 */
#include "tests/support/morvek2_kit_fight.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

#include "assets/format.h"
#include "core/morvek2/input.h"
#include "core/morvek2/mission.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "tests/support/morvek2_kit.h"

namespace morvek_test {

namespace {

namespace m2 = morvek_core::morvek2;
namespace campaign = morvek_pc::morvek2::native::campaign;

constexpr int64_t kSwingDistance = 500;
// Both hosts' Normal and the seed they start from.
constexpr uint8_t kDifficulty = 2;
constexpr uint32_t kSeed = 1;
constexpr int kFightLimit = 3000, kResultsLimit = 600;

}  // namespace

uint16_t kit_fight_pad(const morvek_pc::morvek2::native::Session& s, int update) {
    const m2::actor::Actor& me = s.world.agents[s.world.player_id].actor;
    const m2::actor::Actor* nearest = nullptr;
    double best = 0;
    for (const auto& agent : s.world.agents) {
        const m2::actor::Actor& g = agent.actor;
        if (g.kind != kAreaGuard || g.health <= 0) continue;
        // Height is left out of the distance, so a guard on a ledge counts by its place on the
        // floor alone; best means nothing until nearest is set.
        const double d = std::hypot(double(g.position.x) - me.position.x, double(g.position.z) - me.position.z);
        if (!nearest || d < best) nearest = &g, best = d;
    }
    if (!nearest) return 0;
    const double turns = std::atan2(-double(nearest->position.x - me.position.x),
                                    -double(nearest->position.z - me.position.z)) /
                         (2 * std::numbers::pi);
    const int32_t toward = int32_t(std::lround(turns * 4096)) & 4095;
    // Wraps the turn into -2048 to 2047, so the hero takes the shorter way round: toward 4000 with
    // facing 100 gives 3900 + 2048 = 5948, masked 1852, less 2048 = -196, which is inside the dead
    // band of 200.
    const int32_t off = ((toward - me.rotation.y + 2048) & 4095) - 2048;
    const uint16_t pad = off > 200 ? m2::input::kRight : off < -200 ? m2::input::kLeft : 0;
    if (best > kSwingDistance) return pad ? pad : m2::input::kUp;
    // Square is down on two updates of every eight and up on the other six, so each group brings a
    // fresh press.
    return uint16_t(pad | (update % 8 < 2 ? m2::input::kSquare : 0));
}

namespace {

// The pads of the fight after `lead_in` idle updates until the area's
// results screen, when the hero wins it.
std::optional<std::vector<uint16_t>> won_fight(int lead_in) {
    std::vector<uint16_t> pads(size_t(lead_in), 0);
    auto loaded = campaign::Playback::load(Morvek2Kit::shared().input(), kKitPatrolSequence, kDifficulty, kSeed,
                                           std::nullopt, std::nullopt);
    if (!loaded.ok()) return std::nullopt;
    campaign::Playback p = std::move(loaded).value();
    const auto session = [&]() -> const morvek_pc::morvek2::native::Session* {
        const auto* g = std::get_if<campaign::content::Gameplay>(&p.content.value);
        return g ? &g->session : nullptr;
    };
    for (const uint16_t pad : pads)
        if (!p.step(pad).ok()) return std::nullopt;
    // The counter starts at 0 after the lead-in, so the Square rhythm is the same for every
    // lead-in; session() is asked again each time because a step can replace the content.
    for (int update = 0; update < kFightLimit && session() && !p.hold.pending; ++update) {
        if (!std::holds_alternative<m2::mission::phase::Playing>(session()->world.mission.phase)) break;
        const uint16_t pad = kit_fight_pad(*session(), update);
        pads.push_back(pad);
        if (!p.step(pad).ok()) return std::nullopt;
    }
    for (int update = 0; update < kResultsLimit && session() && !p.hold.pending; ++update) {
        pads.push_back(0);
        if (!p.step(0).ok()) return std::nullopt;
    }
    if (!std::holds_alternative<campaign::content::Results>(p.content.value)) return std::nullopt;
    return pads;
}

}  // namespace

const std::string& kit_fight_input() {
    static const std::string text = [] {
        // The longest lead-in the fight still wins after.
        for (int lead_in = kKitFightLeadIn; lead_in >= 0; lead_in -= 5) {
            const std::optional<std::vector<uint16_t>> pads = won_fight(lead_in);
            if (!pads) continue;
            std::string out = morvek_assets::format(
                "# The kit's sequence 28 won by a fight: morvek-pc replay-m2 morvek2.cue fight.txt --sequence 28\n"
                "# {} idle updates, then the hero turns to the nearest guard, walks up and cuts.\n",
                lead_in);
            // Equal neighbours become one line: sixty idle pads are written as "60 0x0000".
            for (size_t i = 0; i < pads->size();) {
                size_t j = i;
                while (j < pads->size() && (*pads)[j] == (*pads)[i]) ++j;
                out += morvek_assets::format("{} 0x{:04x}\n", j - i, (*pads)[i]);
                i = j;
            }
            return out;
        }
        return std::string("# no fight won\n");
    }();
    return text;
}

}  // namespace morvek_test
