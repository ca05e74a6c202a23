// The second game's native campaign, one content per fixed update: the
// campaign table and run, the current content (title, films, mission and
// equipment selection, gameplay, cutscene, results and the two end panels),
// the death hold and the randomizer's state. `step` advances the content
// with the pad and decides from its flags, the user's action and the run's
// answers what comes next; the host plays the returned update. A failed
// step leaves the content in place.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/fields.h"
#include "assets/morvek2/campaign.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "core/audio.h"
#include "core/game/bleeding.h"
#include "core/input.h"
#include "core/morvek2/campaign.h"
#include "core/morvek2/selection.h"
#include "pc/campaign_saves/catalog.h"
#include "pc/morvek2/native/campaign/action.h"
#include "pc/morvek2/native/campaign/death.h"
#include "pc/morvek2/native/campaign/panels.h"
#include "pc/morvek2/native/content.h"
#include "pc/morvek2/native/dravel_source.h"
#include "pc/morvek2/native/equipment/selection.h"
#include "pc/morvek2/native/film/film.h"
#include "pc/morvek2/native/randomizer.h"
#include "pc/morvek2/native/results/results.h"
#include "pc/campaign_saves/morvek2_save.h"
#include "pc/morvek2/native/selection/selection.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/state.h"
#include "pc/morvek2/native/story.h"
#include "pc/morvek2/native/story/state.h"
#include "pc/morvek2/native/title/title.h"

struct ImGuiContext;

namespace morvek_pc::audio::output {
class Output;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::morvek2::native::campaign::state {
struct State;
}

namespace morvek_pc::morvek2::native::campaign {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::morvek2::DiscInput;
using Campaign = morvek_assets::morvek2::campaign::Campaign;
using morvek_core::morvek2::campaign::Destination;
using morvek_core::morvek2::campaign::Run;
using Clip = morvek_assets::audio::stream::Clip;

// The pad bits the campaign tests.
inline constexpr uint16_t kSelect = morvek_core::morvek2::selection::kSelect;
inline constexpr uint16_t kStart = morvek_core::morvek2::selection::kStart;
inline constexpr uint16_t kCircle = morvek_core::morvek2::selection::kCircle;
inline constexpr uint16_t kCross = morvek_core::morvek2::selection::kCross;

// A fixed starting inventory: 21 counts by item, entry 19 the armour flag.
using Loadout = std::array<uint8_t, morvek_core::morvek2::progress::kSupplies>;
inline constexpr size_t kArmour = 19;

namespace content {
struct Title {
    title::Title screen;
};
struct TitleMovie {
    film::Movie movie;
    bool returns = false;  // the opening movie of the idle title: the title movie follows
};
struct MissionSelection {
    selection::Selection screen;
};
struct Prologue {
    film::Prologue prologue;
};
struct Equipment {
    equipment::Selection screen;
};
struct Gameplay {
    Session session;
};
struct Introduction {
    film::Introduction introduction;
};
struct Movie {
    film::Movie movie;
};
struct Story {
    std::shared_ptr<const Clip> dialogue;  // none when the scene names no dialogue track
    native::story::Story host;
};
struct Results {
    results::Results screen;
};
struct MissionFailed {};
struct CampaignComplete {};
}  // namespace content

// The variant's index is the content's tag (0 to 11), shared by the
// transport, the drawings and the save states; `kind` names it.
struct Content {
    std::variant<content::Title, content::TitleMovie, content::MissionSelection, content::Prologue,
                 content::Equipment, content::Gameplay, content::Introduction, content::Movie, content::Story,
                 content::Results, content::MissionFailed, content::CampaignComplete>
        value = content::CampaignComplete{};

    uint8_t tag() const { return static_cast<uint8_t>(value.index()); }
    native::Content kind() const { return native::Content(value.index()); }

    // The artwork pack that holds the custom body of a gameplay session's or
    // a cutscene's player override, shared anew; none for other contents
    // and for an override without a custom body (restore.cpp).
    std::optional<std::shared_ptr<const visuals::pack::Pack>> embedded_bodies() const;

    // The content's on-screen controls for one GUI pass (controls.cpp): the
    // action the user chose, for the host to queue. The buttons name the pad
    // button that confirms (Circle with `circle_confirm`, else Cross) and
    // the one that cancels; the title offers the way back to the main game
    // when `back_available`.
    std::optional<Action> controls(ImGuiContext& context, bool circle_confirm, bool back_available) const;
    // The developer inspection for one GUI pass (inspect.cpp): the status
    // overlay with `readout` (the panels' readout of the playback) when the
    // host has a `message`, or, unless `hidden`, while the window is open or
    // the simulation paused; then the window "Native JP integration", its
    // open flag and the pause switch bound to the host's.
    void inspect(ImGuiContext& context, const Run& run, bool& window_open, bool& paused, std::string_view message,
                 const std::vector<panels::Line>& readout, bool hidden) const;
    // Content operations (content.cpp).
    // Stops the effects and the music, then starts the content's bank and
    // music.
    void start_audio(::morvek_pc::audio::output::Output& output) const;
    // `start_audio`, then the music sought to where the content stands.
    void resume_audio(::morvek_pc::audio::output::Output& output) const;
    // The content's frame counter; a hosted main-game stage counts the
    // director's updates.
    uint64_t tick() const;
    // Display interpolation of a session or cutscene on or off; nothing
    // for the other contents.
    Status interpolate(bool enabled);
    // The session's pending controller feedback reset.
    void clear_feedback();
    // Whether `selection` (the settings' player model) with hero `variant`
    // is what the content already shows; always outside gameplay and
    // cutscenes.
    bool current_model(size_t variant, const settings::Settings& selection) const;
};
static_assert(std::variant_size_v<decltype(Content::value)> == kContentCount);
static_assert(std::is_same_v<std::variant_alternative_t<uint8_t(native::Content::Gameplay), decltype(Content::value)>,
                             content::Gameplay> &&
              std::is_same_v<std::variant_alternative_t<uint8_t(native::Content::Story), decltype(Content::value)>,
                             content::Story> &&
              std::is_same_v<std::variant_alternative_t<uint8_t(native::Content::CampaignComplete),
                                                        decltype(Content::value)>,
                             content::CampaignComplete>);

// What one step asks of its host.
struct Update {
    Sounds sounds;  // second-game sounds, each from its own bank or the current one
    native::dravel::Sounds dravel_sounds;  // with their banks; only while a first-game stage is hosted
    std::shared_ptr<const Clip> music;  // started unlooped; none: no change
    bool transition = false;  // a content transition began: the music stops
    bool leave = false;       // close the campaign
    bool open_settings = false;

    bool operator==(const Update&) const = default;

    // The step's audio (content.cpp): the music stopped on a transition,
    // the new music, then the second-game sounds and the first-game ones.
    void play_audio(::morvek_pc::audio::output::Output& output) const;
};

// The campaign position saved when a randomizer run starts, as it was.
struct SavedCampaign {
    Campaign campaign;
    Run run;
    Content content;
    std::optional<native::dravel::Source> dravel;
    std::optional<Loadout> loadout;
    Origin origin = Origin::Sequence;
    death::Hold hold;
    bool keep_enemies_active = false;
    uint16_t previous_pad = 0;
    std::optional<Action> action;
};

}  // namespace morvek_pc::morvek2::native::campaign

namespace morvek_pc::morvek2::native::randomizer {

// The playback's randomizer state: the catalog, the position to return to
// and the active run.
struct Runtime {
    std::optional<Resources> resources;
    std::optional<campaign::SavedCampaign> saved_campaign;
    std::optional<Active> randomizer;
};

}  // namespace morvek_pc::morvek2::native::randomizer

// The campaign snapshot's forms (state.h): the borrowed one a live
// playback gives.
namespace morvek_pc::morvek2::native::campaign::state {
template <class Se, class St>
struct BasicScene;
template <class R, class S>
struct Basic;
using BorrowedScene = BasicScene<native::state::Borrowed, native::story::state::Borrowed>;
using Borrowed = Basic<const Run&, BorrowedScene>;
}  // namespace morvek_pc::morvek2::native::campaign::state

namespace morvek_pc::morvek2::native::campaign {

struct Playback {
    Campaign campaign;
    Run run;
    native::randomizer::Runtime runtime;
    death::Hold hold;
    DiscInput disc;
    std::optional<native::save::SaveFile> save;      // none: progress is not saved
    std::optional<native::dravel::Source> dravel;    // a hosted first-game stage
    std::optional<Action> action;                    // queued for the next step, which consumes it
    Content content;
    uint64_t generation = 0;  // + 1 at every content replacement
    std::optional<Loadout> loadout;  // replaces the equipment screen when given
    morvek_core::game::bleeding::Settings bleeding;  // given to every gameplay world
    uint16_t previous_pad = 0;
    int16_t water_depth = 4000;  // of hosted first-game stages
    bool keep_enemies_active = false;
    Origin origin = Origin::Sequence;
    morvek_core::input::CircleAction circle_action = morvek_core::input::CircleAction::Moveset;

    // Construction and content loading (loading.cpp).
    // The playback at `sequence` when `load_sequence`, else at the
    // training mission's start; its content is the `CampaignComplete`
    // placeholder. "Missing Japanese training mission", "Sequence is not
    // part of a Japanese Morvek 2 campaign".
    static Result<Playback> create(DiscInput disc, bool load_sequence, size_t sequence, uint8_t difficulty,
                                   uint32_t seed, std::optional<Loadout> loadout,
                                   std::optional<native::save::SaveFile> save);
    static Result<Playback> title(DiscInput disc, uint8_t difficulty, uint32_t seed,
                                  std::optional<native::save::SaveFile> save);
    static Result<Playback> menu(DiscInput disc, uint8_t difficulty, uint32_t seed,
                                 std::optional<native::save::SaveFile> save);
    static Result<Playback> load(DiscInput disc, size_t sequence, uint8_t difficulty, uint32_t seed,
                                 std::optional<Loadout> loadout, std::optional<native::save::SaveFile> save);
    Status show_title();
    Status select_mission();
    // Another saved campaign of the catalog, shown at its title; the
    // catalog is stored with the slot selected. A failure changes nothing.
    Status select_campaign(campaign_saves::Catalog& catalog, uint64_t slot);
    // The content of the run's current sequence: "Missing Morvek 2
    // campaign sequence". Changes made before a failing step stand.
    Status load_current();

    // Steps of `load_current` by sequence kind.
    Status load_story(uint16_t event);
    Status load_gameplay(uint16_t level);

    // One fixed update (playback.cpp).
    Result<Update> step(uint16_t pad);
    // Back: out of the campaign when it was entered at a sequence, else to
    // the mission selection.
    Status back_rule(Update& update);
    // Where a run's answer leads: the sequence's content, the failure or
    // completion panel, or the title when a completed campaign was entered
    // from the title or the menu.
    Status outcome_rule(Result<Destination> answer, Update& update);
    // The cutscene's update: its step, the exit by time or by Circle or
    // Cross newly pressed, and the run's advance once it has ended.
    Status step_story(content::Story& story, uint16_t newly, Update& update);

    // Randomizer runs (randomizer.cpp). Starts or restarts a run; the
    // playback is unchanged on failure.
    Status start_randomizer(const morvek_pc::randomizer::generate::Run& run);
    // Back to the position saved when the first run started; nothing
    // without one.
    void end_randomizer();

    // Saved campaign states (restore.cpp).
    // The finishing step of a restore: given the content that now stands
    // (the live one kept, or the new one not yet in place) and whether it
    // was kept.
    using Finish = std::function<Status(Content&, bool)>;
    // Puts `state` back: the randomizer run checked against this one's, the
    // randomized campaign built again for another first-game stop, the state
    // validated, then the live content kept with the state's contents
    // exchanged into it, or new content; `finish` once; then the run and
    // the small settings taken from the state and `generation` + 1. On any
    // failure the playback is as it was. `finish` returns a `Result`, which
    // is the answer.
    template <class F>
    auto restore_snapshot_with(state::State&& state, F&& finish) -> std::invoke_result_t<F&, Content&, bool>;
    // The same with a finishing step that answers only success or failure.
    Status restore_with(state::State&& state, const Finish& finish);
    // The boss's unarmed moveset into the gameplay session; any other
    // content succeeds unchanged.
    Status configure_murreth(const morvek_assets::game::GameAssets& assets, const settings::Settings& settings);

    // Randomizer catalog, planned rounds and the run's models
    // (randomizer.cpp). The catalog is built once, from the second game's
    // disc and the main-game disc at `dravel_disc` when given; a failing
    // load stores nothing.
    Status prepare_randomizer(const std::optional<std::filesystem::path>& dravel_disc);
    // `start_randomizer` once the round is planned.
    Status start_planned(const morvek_pc::randomizer::generate::Run& round,
                         const morvek_pc::randomizer::generate::Plan& plan);
    // The player-model overrides of the current content brought in line
    // with the run's settings (`Active::settings` of `live`), bodies from the
    // catalog and artwork from `pack`; whether anything changed.
    Result<bool> randomizer_models(const settings::Settings& live,
                                   const std::shared_ptr<const visuals::pack::Pack>& pack);

    // The user's gameplay settings (settings.cpp): the playback's and the
    // death hold's copies, and the running gameplay's world and session.
    Status configure(const settings::Settings& settings);

    // The death hold's Continue button for one GUI pass (controls.cpp),
    // while a hold is pending and the panels are not hidden; a click queues
    // the action.
    void death_controls(ImGuiContext& context, bool hidden);

    // The whole campaign position as a snapshot (snapshot.cpp), borrowing
    // the running gameplay's world or the cutscene's playback and images:
    // serialise or record it before the playback steps again. Only a
    // gameplay session or a 3-D cutscene can be taken.
    Result<state::Borrowed> snapshot() const;
    // A hosted first-game stage (dravel.cpp; `dravel` names the source): a
    // playback whose campaign is the stage's, its first area played at
    // once. With `loadout` the session built here starts; without, the
    // equipment screen may come first.
    static Result<Playback> dravel_stage(DiscInput disc, native::dravel::Source source, size_t hero,
                                         uint8_t difficulty, uint32_t seed, std::optional<Loadout> loadout,
                                         uint16_t water_depth);
    // Places an actor into the running mission (content.cpp): "Start a
    // mission before placing actors" outside gameplay.
    Result<size_t> spawn_actor(const spawning::Request& request, const spawning::Library* body);
};

template <class F>
auto Playback::restore_snapshot_with(state::State&& state, F&& finish) -> std::invoke_result_t<F&, Content&, bool> {
    using Answer = std::invoke_result_t<F&, Content&, bool>;
    std::optional<Answer> answer;
    MORVEK_TRY(restore_with(std::move(state), [&](Content& content, bool reused) -> Status {
        Answer finished = finish(content, reused);
        if (!finished.ok()) return std::move(finished).take_error();
        answer.emplace(std::move(finished));
        return {};
    }));
    return std::move(*answer);
}

}  // namespace morvek_pc::morvek2::native::campaign
