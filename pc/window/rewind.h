// The main game as the rewind controller's session: the application seen
// through the interface rewind is given, made where a command is carried out.
#pragma once

#include "pc/rewind/mode.h"
#include "pc/window/mode_side.h"
#include "pc/window/replay.h"

namespace morvek_pc::window {

class Application;

class RewindSession final : public ModeSide<morvek_pc::rewind::Session> {
public:
    using ModeSide::ModeSide;

    uint64_t tick() const override;
    morvek_assets::Status tools_available() const override;
    bool records() const override;
    uint16_t seconds() const override;
    void disable(std::string reason) override;
    morvek_assets::Status capture(morvek_pc::rewind::capture::Recorder& recorder) const override;
    morvek_assets::Status capture_part(morvek_pc::rewind::capture::Recorder& recorder) const override;
    morvek_pc::rewind::Replayer* replayer() override { return keys ? &replayer_ : nullptr; }
    // On: key frames and replay between them; off: every update recorded
    // whole.
    bool keys = true;
    morvek_assets::Status restore(const morvek_pc::rewind::Snapshot& frame) override;
    void hold(const std::optional<morvek_pc::rewind::recording::Input>& shown, bool recorded) override;
    void hold_game() override;
    void drop_step() override;
    void start_playback() override;
    void give_back_audio(const std::optional<audio::State>& held) override;
    std::string disc_identity() const override;
    std::optional<uint64_t> mission() const override;
    morvek_assets::Result<std::string> report() const override;
    void progress(std::string line) override;

private:
    GameReplayer replayer_;
};

}  // namespace morvek_pc::window
