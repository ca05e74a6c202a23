// The persistent form of one native gameplay session: what a save state or
// a rewind frame holds to bring the area back as it was at the end of a
// tick. Saving borrows the live session (its World, Assets, Frame and
// director by reference, the small members copied, shared sound data
// shared); reading owns everything. Both forms list one set of fields and
// write the same bytes.
//
//     const auto saved = session.snapshot();          // borrowed
//     const Bytes bytes = state::serialise(saved);
//     auto owned = codec::decode<state::State>(bytes);  // owned
//     auto restored = std::move(owned).value().restore(nullptr);
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "assets/audio/bank.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "core/input.h"
#include "core/morvek2/feedback.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/dravel/state.h"
#include "pc/morvek2/native/models.h"
#include "pc/morvek2/native/output.h"
#include "pc/morvek2/native/tutorial.h"
#include "pc/navigation/navigation.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::state {

using morvek_assets::Result;
using morvek_assets::Status;

// The kind and layout of the container; any other is refused, never
// converted.
inline constexpr std::string_view kIdentity = "native-morvek2-jp-session-6";
// Gunshots older than this many ticks are dropped by the history.
inline constexpr uint32_t kGunshotTicks = 15;
inline constexpr size_t kGunshots = 512;
inline constexpr uint64_t kReinforcementLimit = 32;
inline constexpr uint16_t kChanceLimit = 100;

// `W`, `A`, `F` and `D` are the World, Assets, Frame and director (owned)
// or references to the live ones (borrowed).
template <class W, class A, class F, class D>
struct Basic {
    std::string identity{kIdentity};
    W world;
    A assets;
    F frame;
    morvek_core::morvek2::feedback::Feedback feedback{};
    contact::History contacts{};
    std::shared_ptr<const Bank> bank;
    Voices voices{};
    std::set<std::string> reported_events{};
    std::optional<tutorial::Training> training{};  // only in the training area
    std::optional<visuals::interpolation::History> interpolation{};
    std::optional<::morvek_pc::navigation::NativeInput> navigation{};
    morvek_core::input::CircleAction circle_action = morvek_core::input::CircleAction::Moveset;
    models::Override player_model{};
    std::optional<dravel::BasicState<D>> director{};  // only for a hosted main-game stage

    MORVEK_FIELDS(identity, world, assets, frame, feedback, contacts, bank, voices, reported_events, training,
                  interpolation, navigation, circle_action, player_model, director)

    // In member order, the large immutable parts of the assets shared: the
    // bytes of the serialisation once every shared part is put back.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;
};

using Director = morvek_core::morvek2::world::dravel::Director;
using Borrowed = Basic<const morvek_core::morvek2::world::World&, const morvek_core::morvek2::world::assets::Assets&,
                       const morvek_core::morvek2::world::frame::Frame&, const Director&>;

using Owned = Basic<morvek_core::morvek2::world::World, morvek_core::morvek2::world::assets::Assets,
                    morvek_core::morvek2::world::frame::Frame, Director>;

// The owned form, read from a save state or a rewind frame
// (`codec::decode<State>`). Nothing live is touched by any of these.
struct State : Owned {
    // Every rule in order; the first failure is the result.
    Status validate() const;
    // Whether `live` can be kept and given this state's contents instead of
    // building a new session; a failed validation is the error, false is
    // none.
    Result<bool> reusable(const Session& live) const;
    // The session of this state; the director rebuilt for the open
    // main-game stage `source`, which must be there exactly when the state
    // has a director.
    Result<Session> restore(const dravel::Source* source) &&;
    // After this state's contents were exchanged into `live`: the director
    // state finishes taking over the live director.
    void finish_reuse(Session& live) const;
    // Exchanges again, between this state and `live`, the asset members
    // that `reusable` found equal: right after a reuse's exchange it gives
    // the session back its own allocations, by whose addresses the drawing
    // keys its meshes (a decoded state holds copies). Done once more before
    // an exchange is undone.
    void exchange_equal_assets(Session& live);
};

// The borrowed form of a live session; it must not outlive the session.
Borrowed snapshot(const Session& session);

// The binary form of either.
morvek_assets::Bytes serialise(const Borrowed& state);
morvek_assets::Bytes serialise(const State& state);

}  // namespace morvek_pc::morvek2::native::state
