// The persistent form of the native campaign at the end of a tick: the
// campaign run, the scene being played (a gameplay session or a 3-D
// cutscene, each in its own persistent form) and the playback's small
// settings and pending inputs. Save states and rewind frames carry it.
// Saving borrows the live run and scene; reading owns everything. Both forms
// list one set of fields and write the same bytes.
//
//     const Bytes bytes = campaign::state::serialise(borrowed);
//     auto owned = codec::decode<campaign::state::State>(bytes);
//     MORVEK_TRY(owned.value().validate(campaign, first_game_stage));
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/morvek2/campaign.h"
#include "assets/result.h"
#include "core/game/bleeding.h"
#include "core/input.h"
#include "core/morvek2/campaign.h"
#include "pc/morvek2/native/campaign/death.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/randomizer.h"
#include "pc/morvek2/native/state.h"
#include "pc/morvek2/native/story/state.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_pc::morvek2::native::campaign::state {

using morvek_assets::Result;
using morvek_assets::Status;
using Campaign = morvek_assets::morvek2::campaign::Campaign;
using Run = morvek_core::morvek2::campaign::Run;

// The kind and layout of the container; any other is refused, never
// converted.
inline constexpr std::string_view kIdentity = "native-morvek2-jp-campaign-2";

// The scene being played: index 0 a session state, 1 a story state, each
// boxed. `Se` and `St` are the owned or the borrowed forms.
template <class Se, class St>
struct BasicScene {
    static constexpr uint64_t kSession = 0;
    static constexpr uint64_t kStory = 1;

    std::variant<std::unique_ptr<Se>, std::unique_ptr<St>> value;

    // Its variant index, then the boxed state; any other index is a read
    // error.
    void codec_write(morvek_assets::codec::Writer& w) const;
    Status codec_read(morvek_assets::codec::Reader& r);
    // The variant index as a value, then the state's own capture.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;

    const Se* session() const {
        const auto* box = std::get_if<0>(&value);
        return box ? box->get() : nullptr;
    }
    const St* story() const {
        const auto* box = std::get_if<1>(&value);
        return box ? box->get() : nullptr;
    }
};

using BorrowedScene = BasicScene<native::state::Borrowed, story::state::Borrowed>;

struct Scene : BasicScene<native::state::State, story::state::State> {
    // Exchanges the scene's contents with the live content of the same
    // kind: a story through its own exchange, a session member by member
    // (the director's contents only when both sides have one). Called only
    // after the reuse test of that kind said yes; twice gives both back.
    void swap(Content& live);
};

// `R` is the run (owned) or a reference to the live one (borrowed); `S` the
// scene's form.
template <class R, class S>
struct Basic {
    std::string identity{kIdentity};
    R run;
    S scene;
    std::optional<Action> action{};    // queued for the next tick
    std::optional<Loadout> loadout{};  // 21 bytes, kept verbatim
    uint16_t previous_pad = 0;
    Origin origin = Origin::Sequence;
    death::Hold death_hold{};
    bool keep_enemies_active = false;
    morvek_core::input::CircleAction circle_action = morvek_core::input::CircleAction::Moveset;
    morvek_core::game::bleeding::Settings bleeding{};
    bool first_game_stage = false;  // the playback has a main-game stage source
    int16_t water_depth = 0;        // of imported main-game stages
    std::optional<randomizer::Active> randomizer{};

    MORVEK_FIELDS(identity, run, scene, action, loadout, previous_pad, origin, death_hold, keep_enemies_active,
                  circle_action, bleeding, first_game_stage, water_depth, randomizer)

    // Identity, run and action as values, the scene's index and its own
    // capture, the rest as values: the bytes of the serialisation.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;
};

using Borrowed = Basic<const Run&, BorrowedScene>;
using Owned = Basic<Run, Scene>;

// The owned form, read from a save state or a rewind frame
// (`codec::decode<State>`).
struct State : Owned {
    // Against the campaign table the playback uses and whether it has a
    // main-game stage source open, every rule in order; the first failure is
    // the result. The scene's own validation runs when it is reused or
    // restored.
    Status validate(const Campaign& campaign, bool first_game_stage) const;
};

// The run check, also applied to a pending death hold's run: "Invalid
// native M2 campaign run, progress or supplies".
Status validate_run(const Run& run, const Campaign& campaign);

// The binary form of either.
morvek_assets::Bytes serialise(const Borrowed& state);
morvek_assets::Bytes serialise(const State& state);

}  // namespace morvek_pc::morvek2::native::campaign::state
