// The behaviour profiles in the second game's AI: each guard's profile
// state, the profile pair chosen for it, and the world's reinforcement
// calls. The profile kinds and settings are those both games share.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/ai/profiles.h"
#include "core/ai/recruitment.h"
#include "core/roster/reinforcement.h"

namespace morvek_core::morvek2::ai::profiles {

struct Selection {
    morvek_core::ai::profiles::Combat combat = morvek_core::ai::profiles::Combat::Original;  // never `Mixed`
    morvek_core::ai::profiles::Idle idle = morvek_core::ai::profiles::Idle::Original;
    uint64_t actor = 0;  // the guard's agent index when chosen
    uint16_t seed = 0;   // the settings' seed it was chosen with

    MORVEK_FIELDS(combat, idle, actor, seed)
    bool operator==(const Selection&) const = default;
};

struct Profile {
    morvek_core::ai::profiles::Overrides overrides;
    bool protected_ = false;  // never gets a selection
    std::optional<Selection> selection;  // none: the guard runs its own programs
    morvek_core::ai::Recruitment recruitment = morvek_core::ai::Recruitment::Available;
    std::optional<uint64_t> recruited_by;  // the guard that called this one
    std::optional<uint32_t> last_attack;   // world tick of the last profile strike

    template <class Self, class V>
    static void fields(Self& s, V&& v) {
        v("overrides", s.overrides);
        v("protected", s.protected_);
        v("selection", s.selection);
        v("recruitment", s.recruitment);
        v("recruited_by", s.recruited_by);
        v("last_attack", s.last_attack);
    }
    bool operator==(const Profile&) const = default;
};

struct Reinforcements {
    morvek_core::roster::ReinforcementCall settings;
    std::optional<uint64_t> limit;  // the most still to call; none for no limit
    std::vector<bool> alive;        // per reinforcement called so far

    MORVEK_FIELDS(settings, limit, alive)
    bool operator==(const Reinforcements&) const = default;

    // The derived form, by hand only because a list of booleans is packed.
    void codec_write(morvek_assets::codec::Writer& w) const;
    morvek_assets::Status codec_read(morvek_assets::codec::Reader& r);
};

}  // namespace morvek_core::morvek2::ai::profiles
