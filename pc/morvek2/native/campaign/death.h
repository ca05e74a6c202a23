// The hold after the hero's death: with `wait_after_death` on, the campaign
// works out at once where the run goes after the death, keeps that answer
// and waits for the user's Continue before it moves on; with
// `live_death_scene` also on the world runs on meanwhile.
#pragma once

#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/campaign.h"

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::campaign::death {

using morvek_core::morvek2::campaign::Destination;
using morvek_core::morvek2::campaign::Run;

// The run as it will be after the death, and where it goes.
struct Pending {
    Run run;
    Destination destination;

    MORVEK_FIELDS(run, destination)
    bool operator==(const Pending&) const = default;
};

struct Hold {
    bool wait_after_death = false;  // holds begin only when on
    bool live_death_scene = false;  // the world runs on while a hold waits
    std::optional<Pending> pending;  // none: no hold

    MORVEK_FIELDS(wait_after_death, live_death_scene, pending)
    bool operator==(const Hold&) const = default;

    // Fills `pending` when the player has just died in `session`; the
    // session's phase is as it was afterwards. Only `Run::finish_area` can
    // fail, and then no hold begins.
    morvek_assets::Status begin(Session& session, const Run& run,
                                const morvek_core::morvek2::campaign::Campaign& campaign);
};

}  // namespace morvek_pc::morvek2::native::campaign::death
