#include "pc/window/rewind.h"

#include <memory>
#include <span>
#include <vector>

#include "assets/codec.h"
#include "assets/sha256.h"
#include "pc/window/application.h"
#include "pc/window/savestate/state.h"

namespace morvek_pc::window {


uint64_t RewindSession::tick() const { return app_.campaign.game.tick; }

morvek_assets::Status RewindSession::tools_available() const { return main_game().state_tools_available(); }

bool RewindSession::records() const {
    const bool running = campaign::on<campaign::screen::Playing>(app_.campaign) ||
                         campaign::on<campaign::screen::DeathHold>(app_.campaign);
    return running && !app_.halted && !app_.showcase.player && !app_.benchmarks.running() && !app_.studio.open() &&
           !app_.tiles.editor.open && !app_.randomizer.editor.open;
}

uint16_t RewindSession::seconds() const { return app_.settings.rewind_seconds; }

void RewindSession::disable(std::string reason) {
    app_.settings.rewind_seconds = 0;
    app_.notice(std::move(reason));
}

morvek_assets::Status RewindSession::capture(morvek_pc::rewind::capture::Recorder& recorder) const {
    const savestate::LiveState state = MORVEK_TRY(main_game().snapshot());
    return state.capture(recorder);
}

namespace {

using morvek_pc::rewind::recording::Input;

// The player's bandage control as latched before the update: the one latch
// of the update an input does not carry. 0: no wound state.
uint8_t bleeding_held(const morvek_core::game::Game& game) {
    const auto& bleeding = game.player_actor().bleeding;
    return bleeding ? uint8_t(1 + bleeding->held) : 0;
}

// What the window's update did to the game, from what it recorded: the
// latches and the navigation the update saw, then the step or the death
// hold's observation. Nothing outside the game is touched.
morvek_assets::Status replay_update(morvek_core::game::Game& game, const Input& input, uint8_t held) {
    morvek_core::actor::Actor& player = game.player_actor();
    game.navigation = input.navigation;
    game.walking = input.walking;
    player.sheathing = input.sheathing;
    if (player.bleeding && held != 0) {
        player.bleeding->requested = input.actor_flag;
        player.bleeding->held = held == 2;
    }
    return input.state_flag ? game.observe_death() : game.step(input.pad);
}

}  // namespace

morvek_assets::Status RewindSession::capture_part(morvek_pc::rewind::capture::Recorder& recorder) const {
    const savestate::LiveState state = MORVEK_TRY(main_game().snapshot());
    MORVEK_TRY(state.capture_window(recorder));
    // Last, so that it is the part's last byte.
    return recorder.value(bleeding_held(app_.campaign.game));
}

namespace {

morvek_assets::Result<morvek_pc::rewind::Snapshot> replay_game(
    const morvek_pc::rewind::Snapshot& key, const std::deque<morvek_pc::rewind::Entry>& entries, size_t from,
    size_t position) {
    namespace codec = morvek_assets::codec;
    // The key's game alone: the payload's first field.
    const std::vector<uint8_t> payload = MORVEK_TRY(key.bytes());
    codec::Reader r(payload);
    morvek_core::game::Game game;
    MORVEK_TRY(codec::guarded([&]() -> morvek_assets::Status { return codec::read(r, game); }));
    for (size_t at = from + 1; at <= position; ++at) {
        const morvek_pc::rewind::Entry& entry = entries[at];
        if (!entry.input || !entry.part || entry.part->empty()) return morvek_assets::fail("Incomplete rewind frame");
        MORVEK_TRY(replay_update(game, *entry.input, entry.part->back()));
    }
    // The game's fields, then the position's part without its last byte:
    // the frame's payload field by field.
    morvek_pc::rewind::capture::Recorder recorder;
    recorder.begin();
    MORVEK_TRY(game.capture(recorder));
    morvek_pc::rewind::Snapshot front = MORVEK_TRY(recorder.finish());
    const morvek_pc::rewind::Entry& shown = entries[position];
    return morvek_pc::rewind::joined(std::move(front), std::span(*shown.part).first(shown.part->size() - 1),
                                     shown.segments);
}

morvek_assets::Status replay_group(
    const morvek_pc::rewind::Snapshot& key, const std::deque<morvek_pc::rewind::Entry>& entries, size_t from,
    size_t to, const std::function<morvek_assets::Status(size_t, morvek_pc::rewind::Snapshot)>& each) {
    namespace codec = morvek_assets::codec;
    const std::vector<uint8_t> payload = MORVEK_TRY(key.bytes());
    codec::Reader r(payload);
    // One object through the group: the recorder's addresses and stamps
    // stay its own from capture to capture.
    morvek_core::game::Game game;
    MORVEK_TRY(codec::guarded([&]() -> morvek_assets::Status { return codec::read(r, game); }));
    // The key's game captured first, so that the first replayed frame
    // already knows which of the video memory's bands kept their stamps.
    morvek_pc::rewind::capture::Recorder recorder;
    recorder.begin();
    MORVEK_TRY(game.capture(recorder));
    // Each capture follows the one before, as the history's recorder
    // follows its newest frame: bands that kept their stamps keep their
    // forms, rather than going in raw again every other frame.
    std::vector<uint8_t> followed = MORVEK_TRY(recorder.finish()).data;
    recorder.follow(followed);
    for (size_t at = from + 1; at <= to; ++at) {
        const morvek_pc::rewind::Entry& entry = entries[at];
        if (!entry.input || !entry.part || entry.part->empty()) return morvek_assets::fail("Incomplete rewind frame");
        MORVEK_TRY(replay_update(game, *entry.input, entry.part->back()));
        recorder.begin();
        MORVEK_TRY(game.capture(recorder));
        morvek_pc::rewind::Snapshot captured = MORVEK_TRY(recorder.finish());
        morvek_pc::rewind::Snapshot front{captured.data, captured.segments};
        followed = std::move(captured.data);
        recorder.follow(followed);
        MORVEK_TRY(each(at, morvek_pc::rewind::joined(std::move(front),
                                                      std::span(*entry.part).first(entry.part->size() - 1),
                                                      entry.segments)));
    }
    return {};
}

// The replay alone: it reads only the key and the entries, so a job may
// run it while the window plays on.
class GameReplayer final : public morvek_pc::rewind::Replayer {
public:
    morvek_assets::Result<morvek_pc::rewind::Snapshot> replay(const morvek_pc::rewind::Snapshot& key,
                                                            const std::deque<morvek_pc::rewind::Entry>& entries,
                                                            size_t from, size_t position) override {
        return replay_game(key, entries, from, position);
    }
    morvek_assets::Status replay_each(
        const morvek_pc::rewind::Snapshot& key, const std::deque<morvek_pc::rewind::Entry>& entries, size_t from,
        size_t to,
        const std::function<morvek_assets::Status(size_t, morvek_pc::rewind::Snapshot)>& each) override {
        return replay_group(key, entries, from, to, each);
    }
    std::shared_ptr<Replayer> detached() const override { return std::make_shared<GameReplayer>(); }
};

}  // namespace

morvek_assets::Result<morvek_pc::rewind::Snapshot> RewindSession::replay(
    const morvek_pc::rewind::Snapshot& key, const std::deque<morvek_pc::rewind::Entry>& entries, size_t from,
    size_t position) {
    return replay_game(key, entries, from, position);
}

morvek_assets::Status RewindSession::replay_each(
    const morvek_pc::rewind::Snapshot& key, const std::deque<morvek_pc::rewind::Entry>& entries, size_t from,
    size_t to, const std::function<morvek_assets::Status(size_t, morvek_pc::rewind::Snapshot)>& each) {
    return replay_group(key, entries, from, to, each);
}

std::shared_ptr<morvek_pc::rewind::Replayer> RewindSession::detached() const {
    return std::make_shared<GameReplayer>();
}

morvek_assets::Status RewindSession::restore(const morvek_pc::rewind::Snapshot& frame) {
    savestate::State state = MORVEK_TRY(frame.decode<savestate::State>());
    const settings::Settings kept = app_.settings;
    // The history is the application's: held apart while the state is applied.
    morvek_pc::rewind::History history = std::move(app_.rewind.history);
    const morvek_assets::Status restored = main_game().restore_snapshot(std::move(state), true);
    app_.rewind.history = std::move(history);
    if (!restored.ok()) app_.settings = kept;
    return restored;
}

void RewindSession::hold(const std::optional<morvek_pc::rewind::recording::Input>& shown, bool recorded) {
    debug::Debug& debug = app_.debug;
    // The tools' pause: the frame in view, not the game's pause screen.
    debug.pause_view = true;
    // The shown frame is no step after the one drawn before it.
    if (app_.view) app_.view->reset_interpolation(app_.campaign.game);
    if (recorded) {
        debug.free_camera = shown ? shown->camera : std::nullopt;
        debug.camera_actor = shown ? shown->subject : std::nullopt;
        debug.light = shown ? shown->light : std::nullopt;
    }
}

void RewindSession::hold_game() { app_.paused = true; }

void RewindSession::drop_step() { app_.debug.steps_requested = 0; }

void RewindSession::start_playback() {
    app_.debug.pause_view = true;
    app_.controls.stop_rumble();
}

void RewindSession::give_back_audio(const std::optional<audio::State>& held) {
    if (app_.audio && held) app_.audio->restore_playback(app_.campaign, held);
    app_.sync_audio_pause();
}

// The disc identity recordings carry: the main executable's SHA-256, which
// start-up verified against the supported build's.
std::string RewindSession::disc_identity() const {
    return morvek_assets::sha256::hex_digest(app_.assets.main_executable());
}

std::optional<uint64_t> RewindSession::mission() const { return app_.campaign.options.mission; }

morvek_assets::Result<std::string> RewindSession::report() const {
    const std::vector<uint8_t> fresh = MORVEK_TRY(main_game().diagnostic_report());
    return std::string(fresh.begin(), fresh.end());
}

void RewindSession::progress(std::string line) { app_.menu.notice = std::move(line); }

}  // namespace morvek_pc::window
