// The main game's updates played again from a rewind key: what an entry
// between keys keeps of the window, what an update's input carries, and
// the replay that turns them back into whole frames.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "assets/result.h"
#include "core/game/game.h"
#include "pc/rewind/history.h"
#include "pc/window/savestate/state.h"

namespace morvek_pc::window {

// What an update's rewind input keeps of the game before it: the pad, the
// bandage request and the latches the window sets on the game. The caller
// adds the death hold and the tools' fields.
morvek_pc::rewind::recording::Input played_input(const morvek_core::game::Game& game, uint16_t pad);

// An entry's part: every field of the state but the game, then the
// player's bandage latch as one byte (0: no wound state), which the input
// does not carry.
morvek_assets::Status capture_part(const savestate::LiveState& state, morvek_pc::rewind::capture::Recorder& recorder);

// The replay alone: it reads only the key and the entries, and touches only
// a game of its own, so a job may run it while the window plays on.
class GameReplayer final : public morvek_pc::rewind::Replayer {
public:
    morvek_assets::Result<morvek_pc::rewind::Snapshot> replay(const morvek_pc::rewind::Snapshot& key,
                                                            const std::deque<morvek_pc::rewind::Entry>& entries,
                                                            size_t from, size_t position) override;
    morvek_assets::Status replay_run(const morvek_pc::rewind::Snapshot& key,
                                     const std::deque<morvek_pc::rewind::Entry>& entries, size_t from, size_t to,
                                     const morvek_pc::rewind::KeyFrames& keys,
                                     const morvek_pc::rewind::EachReplayed& each) override;
    std::shared_ptr<Replayer> detached() const override { return std::make_shared<GameReplayer>(); }
};

}  // namespace morvek_pc::window
