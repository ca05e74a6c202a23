// The main window's fixed 30 Hz step: the pad mask each update sees, the
// shell's side of one update in its order, and the progress auto-save after
// the frame's updates.
#include "pc/host/fixed_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/format.h"
#include "pc/audio/audio.h"
#include "pc/campaign/sound.h"
#include "pc/numeric/saturate.h"
#include "pc/window/application.h"
#include "pc/startup/select.h"
#include "pc/visuals/death/blood.h"

namespace morvek_pc::window {


namespace {

using Key = controls::bindings::Key;

}  // namespace

void Application::advance_simulation(double seconds) {
    using namespace fixed_step;
    // A diagnostic report waiting for its file owns the frame.
    if (report_save) {
        debug.steps_requested = 0;
        return;
    }
    // Rewind playback.
    if (rewind.playback.playing) {
        if ((!focused && settings.pause_on_defocus) || (menu.open && settings.pause_in_menu)) return;
        const uint64_t n = rewind_updates(rewind.playback.accumulator, settings.rewind_speed, seconds);
        if (n == 0) return;
        const uint64_t target = rewind_target(campaign.game.tick, n, rewind.playback.backward);
        const size_t position = rewind.history.at_or_below(target).value_or(0);
        const bool end = rewind.playback.backward ? position == 0 : position + 1 >= rewind.history.entries.size();
        if (const Status shown = rewind.show(rewind_session, position); !shown.ok()) {
            rewind.stop(rewind_session);
            notice(morvek_assets::format("Rewind stopped: {}", shown.error()));
            return;
        }
        if (end) {
            rewind.stop(rewind_session);
            notice("End of timeline playback \u00b7 F3: resume");
        }
        return;
    }
    // The single steps: every press since the last frame is one update.
    if (const uint32_t steps = std::exchange(debug.steps_requested, 0); steps > 0) {
        if (!focused || !play.simulating() || halted) return;
        for (uint32_t i = 0; i < steps && play.simulating(); ++i)
            if (!play.game_tick(0)) break;
        play.save();
        return;
    }
    // Pacing.
    const bool cinematic = campaign.game.cinematic.active;
    const uint16_t speed = debug.simulation_speed_percent;
    bool back_to_back = false;
    bool cinematic_fast = false;  // fast-forward engaged by a cinematic case
    bool fast = false;
    uint16_t factor = 1;
    if (cinematic && controls.held(Key::Backspace)) {
        cinematic_fast = fast = back_to_back = true;
    } else if (cinematic && settings.cutscene_speed != 1) {
        cinematic_fast = fast = true;
        factor = settings.cutscene_speed;
        back_to_back = factor == 0;
    } else if (speed == 0) {
        fast = back_to_back = true;
    }
    if (audio) audio->fast_forward(fast && !is_suspended());
    if (is_suspended() || !play.simulating()) return;
    // Accumulate.
    if (back_to_back)
        step_accumulator = 0;
    else
        step_accumulator = accumulate_frame(step_accumulator, seconds, speed, factor);
    // 6, 7. The catch-up loop.
    const Instant deadline = clock() + std::chrono::nanoseconds(kDeadlineNanoseconds);
    uint32_t count = 0;
    do {
        if (!back_to_back) {
            if (step_accumulator < kUpdateUnits) break;
            step_accumulator -= kUpdateUnits;
        }
        const uint16_t pad = play.update_pad();
        // A frame's later updates sound at their own time, not with its first.
        if (count > 0 && audio && !fast)
            if (const auto delay = audio::output::update_delay(audio->output.rate(), speed, factor))
                audio->output.send(*delay);
        ++count;
        if (!play.game_tick(pad)) break;
        if (campaign.game.cinematic.active != cinematic && speed != 0) {
            if (settings.cutscene_speed != 1 || cinematic_fast) {
                if (back_to_back || fast) step_accumulator = 0;
                break;
            }
            if (controls.held(Key::Backspace)) {
                if (back_to_back) step_accumulator = 0;
                break;
            }
        }
    } while (clock() < deadline && count < kMaxUpdates);
    // A fast cinematic that ended gives the music back at once.
    if (cinematic_fast && speed != 0 && !campaign.game.cinematic.active && audio) audio->fast_forward(false);
    // The rest of the accumulator carries over, up to the frame limit.
    step_accumulator = carried(step_accumulator, speed, factor);
    // Progress auto-save.
    play.save();
}

}  // namespace morvek_pc::window
