#include "pc/morvek2/native/campaign/death.h"

#include <utility>
#include <variant>

#include "pc/morvek2/native/session.h"

namespace morvek_pc::morvek2::native::campaign::death {

namespace mission = morvek_core::morvek2::mission;

namespace {

// Whether the session's player has died in a way a hold waits on: HP 0,
// and the area ending by death with the death motion played out, or
// finished by death.
bool died(const Session& session) {
    const auto* player = session.world.player();
    if (!player || player->health != 0) return false;
    const mission::Phase& phase = session.world.mission.phase;
    if (const auto* ending = std::get_if<mission::phase::Ending>(&phase))
        return ending->outcome == mission::Outcome::Dead && player->motion.loops < 0;
    if (const auto* finished = std::get_if<mission::phase::Finished>(&phase))
        return finished->outcome == mission::Outcome::Dead;
    return false;
}

}  // namespace

morvek_assets::Status Hold::begin(Session& session, const Run& run,
                                  const morvek_core::morvek2::campaign::Campaign& campaign) {
    if (!wait_after_death || pending) return {};
    if (!died(session)) return {};
    Run after = run;
    // The run finishes a finished area only: the phase is lent for the one
    // call and put back exactly.
    mission::Phase& phase = session.world.mission.phase;
    const int32_t finished_at = std::visit([](const auto& p) -> int32_t {
        if constexpr (requires { p.finished_at; }) return p.finished_at;
        else return 0;
    }, phase);
    mission::Phase kept = std::exchange(phase, mission::phase::Finished{mission::Outcome::Dead, finished_at});
    morvek_assets::Result<Destination> destination = after.finish_area(session.world, campaign);
    phase = std::move(kept);
    if (!destination.ok()) return std::move(destination).take_error();
    pending = Pending{std::move(after), std::move(destination).value()};
    return {};
}

}  // namespace morvek_pc::morvek2::native::campaign::death
