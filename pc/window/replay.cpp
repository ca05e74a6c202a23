#include "pc/window/replay.h"

#include <optional>
#include <span>
#include <vector>

#include "assets/codec.h"

namespace morvek_pc::window {

namespace rw = morvek_pc::rewind;
using morvek_assets::Result;
using morvek_assets::Status;
using rw::recording::Input;

namespace {

Status incomplete() { return morvek_assets::fail("Incomplete rewind frame"); }

// The player's bandage control as latched before the update: the one latch
// of the update an input does not carry. 0: no wound state.
uint8_t bleeding_held(const morvek_core::game::Game& game) {
    const auto& bleeding = game.player_actor().bleeding;
    return bleeding ? uint8_t(1 + bleeding->held) : 0;
}

// What the window's update did to the game, from what it recorded: the
// latches and the navigation the update saw, then the step or the death
// hold's observation. Nothing outside the game is touched.
Status replay_update(morvek_core::game::Game& game, const Input& input, uint8_t held) {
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

// An entry between keys replayed: its update, then its bandage byte.
Status replay_between(morvek_core::game::Game& game, const rw::Entry& entry) {
    if (!entry.input || !entry.part || entry.part->empty()) return incomplete();
    return replay_update(game, *entry.input, entry.part->back());
}

// The game's capture followed by the entry's part without its last byte:
// the frame's payload field by field.
rw::Snapshot with_part(rw::Snapshot game, const rw::Entry& entry) {
    return rw::joined(std::move(game), std::span(*entry.part).first(entry.part->size() - 1), entry.segments);
}

}  // namespace

Input played_input(const morvek_core::game::Game& game, uint16_t pad) {
    const morvek_core::actor::Actor& player = game.player_actor();
    Input input;
    input.pad = pad;
    input.actor_flag = player.bleeding && player.bleeding->requested;
    input.navigation = game.navigation;
    input.walking = game.walking;
    input.sheathing = player.sheathing;
    return input;
}

Status capture_part(const savestate::LiveState& state, rw::capture::Recorder& recorder) {
    MORVEK_TRY(state.capture_window(recorder));
    // Last, so that it is the part's last byte.
    return recorder.value(bleeding_held(state.played()));
}

Result<rw::Snapshot> GameReplayer::replay(const rw::Snapshot& key, const std::deque<rw::Entry>& entries, size_t from,
                                         size_t position) {
    namespace codec = morvek_assets::codec;
    // The key's game alone: the payload's first field.
    const std::vector<uint8_t> payload = MORVEK_TRY(key.bytes());
    codec::Reader r(payload);
    morvek_core::game::Game game;
    MORVEK_TRY(codec::guarded([&]() -> Status { return codec::read(r, game); }));
    for (size_t at = from + 1; at <= position; ++at) MORVEK_TRY(replay_between(game, entries[at]));
    rw::capture::Recorder recorder;
    recorder.begin();
    MORVEK_TRY(game.capture(recorder));
    return with_part(MORVEK_TRY(recorder.finish()), entries[position]);
}

Status GameReplayer::replay_run(const rw::Snapshot& key, const std::deque<rw::Entry>& entries, size_t from, size_t to,
                                const rw::KeyFrames& keys, const rw::EachReplayed& each) {
    // One state and one recorder through the run: the recorder's addresses
    // and stamps stay its own from capture to capture, and each capture
    // follows the one before, as the history's recorder follows its newest.
    savestate::State state = MORVEK_TRY(key.decode<savestate::State>());
    std::optional<savestate::State> retired;
    rw::capture::Recorder recorder;
    std::vector<uint8_t> followed;
    for (size_t at = from; at <= to; ++at) {
        const rw::Entry& entry = entries[at];
        const bool next = at != 0 && entries[at - 1].tick + 1 == entry.tick;
        if (at != from && !entry.key()) MORVEK_TRY(replay_between(state.game, entry));
        if (at != from && entry.key()) {
            // A later key: its update played on where it follows, and the
            // game kept where the key's is the same (a key the count or an
            // input event took); else the game changed outside its update
            // and becomes the key's, with the image kept where its words
            // agree so its stamps still hold.
            savestate::State own = MORVEK_TRY(MORVEK_TRY(keys(at))->decode<savestate::State>());
            const bool played = next && entry.input &&
                                replay_update(state.game, *entry.input, bleeding_held(own.game)).ok() &&
                                state.game == own.game;
            if (played)
                own.game = std::move(state.game);
            else if (own.game.assets.vram.pixels == state.game.assets.vram.pixels)
                own.game.assets.vram.pixels = std::move(state.game.assets.vram.pixels);
            // With the key's own fields beside the game. The state replaced
            // lives on through the capture, so that nothing of the key's
            // takes an allocation the recorder met there.
            retired = std::move(state);
            state = std::move(own);
        }
        recorder.begin();
        MORVEK_TRY(entry.key() ? state.capture(recorder) : state.game.capture(recorder));
        rw::Snapshot captured = MORVEK_TRY(recorder.finish());
        retired.reset();
        rw::Snapshot frame{captured.data, captured.segments};
        if (!entry.key()) frame = with_part(std::move(frame), entry);
        MORVEK_TRY(each(rw::Replayed{at, std::move(frame), recorder.moves(captured.data, followed)}));
        followed = std::move(captured.data);
        recorder.follow(followed);
    }
    return {};
}

}  // namespace morvek_pc::window
