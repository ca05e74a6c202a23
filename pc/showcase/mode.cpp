/*
 * Turns frame time into clip ticks and walks the player through its order of clips. advance adds
 * to the player's clock, and run_frames takes steps from it until none is left, handing each to
 * the session as a studio or an ordinary tick. A clip that reaches its length goes through
 * end_clip to the next one, while keys and buttons go through act, which moves the position; both
 * paths meet in restart, where a failed start halts the session.
 */
#include "pc/showcase/mode.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace morvek_pc::showcase {

using morvek_assets::fail;
using morvek_assets::Status;
using Name = demo::catalog::Feature::Name;

namespace {

// The clock counts sixtieths of a nanosecond, so one tick at 60 per second is exactly
// 1'000'000'000 units and no fraction is lost. The cap is six such ticks.
constexpr unsigned __int128 kFrameCap = 6'000'000'000;  // 0.1 s in nanoseconds × 60

bool studio_clip(const demo::catalog::Clip* clip) { return clip && clip->feature.name == Name::Studio; }

// The clip's counters from zero at position `index` of the order.
void rewind_clip(demo::Player& player, size_t index) {
    player.reset(index);
    player.picker = false;
}

}  // namespace

Status Controller::start(Session& session) {
    if (player && studio_clip(player->clip())) {
        // A copy, since clip() points into the player and the session is handed that same player
        // to change.
        const demo::catalog::Clip clip = *player->clip();
        return session.start_studio_clip(*player, clip);
    }
    MORVEK_TRY(session.leave_studio());
    if (!player) return {};
    session.drop_history();
    if (!player->clip()) return fail("Demo has no clip to play");
    const demo::catalog::Clip clip = *player->clip();
    return session.start_clip(*player, clip);
}

void Controller::restart(Session& session) {
    if (const Status started = start(session); !started.ok()) session.halt(started.error());
}

void Controller::advance(Session& session, double seconds) {
    // Time that passes while the session is held is dropped, so resuming does not run a burst of
    // ticks to catch up.
    if (session.held() || !player) return;
    // A negative time adds nothing. A NaN fails this comparison and takes the capped branch, so it
    // is never converted to an integer.
    if (seconds <= 0.1)
        player->clock += (unsigned __int128)(std::max(0.0, seconds) * 60e9);
    else
        player->clock += kFrameCap;
    run_frames(session);
}

void Controller::run_frames(Session& session) {
    if (!player) return;
    const bool studio = studio_clip(player->clip());
    while (const std::optional<uint16_t> stepped = player->step(session.cinematic())) {
        const demo::catalog::Clip* current = player->clip();
        if (!current) return;
        const demo::catalog::Clip clip = *current;
        const uint16_t n = *stepped;
        // A 30-second clip has 1800 ticks and thirds of 600, so a cutscene clip restarts at 600
        // and 1200 and ends at 1800. Testing ticks against length first also keeps a zero-second
        // clip from dividing by zero.
        const uint64_t length = uint64_t(clip.seconds) * 60;
        // The cutscene clip starts again at each third, so each third shows
        // a cutscene from its beginning.
        if (clip.feature.name == Name::Cinematics && player->ticks < length && player->ticks % (length / 3) == 0) {
            // This tick's n updates are not handed to the session, so they come off the count
            // before the restart.
            player->updates -= n;
            restart(session);
            return;
        }
        if (studio) {
            if (!session.studio_tick(*player, clip, n)) return;
            if (player->ticks >= length) {
                end_clip(session);
                // The clip, its length and the studio flag now describe the clip that ended, so
                // the loop must not go on with them.
                return;
            }
            continue;
        }
        if (!session.clip_tick(*player, clip, n)) return;
        // The session may have dropped the player during the tick, so it is checked again before
        // use.
        if (!player) return;
        if (player->ticks >= length && !session.benchmarking()) {
            end_clip(session);
            return;
        }
    }
    // The camera follows once per frame, after the last tick, not once per tick.
    if (!studio && player && !session.halted()) session.follow(*player);
}

void Controller::end_clip(Session& session) {
    if (player->next()) return restart(session);
    session.silence();
}

void Controller::act(Session& session, demo::overlay::Action action) {
    using Code = demo::overlay::Action::Code;
    if (action.code == Code::TogglePause) return session.toggle_pause();
    if (!player) return;
    demo::Player& p = *player;
    // An empty order gives 0 here, where size() - 1 would wrap to a huge index.
    const size_t last = p.order.empty() ? 0 : p.order.size() - 1;
    switch (action.code) {
        case Code::PreviousClip:
            rewind_clip(p, std::min(last, p.position == 0 ? 0 : p.position - 1));
            break;
        case Code::NextClip:
            if (p.position + 1 < p.order.size()) {
                rewind_clip(p, p.position + 1);
            } else if (p.loop) {
                rewind_clip(p, 0);
            } else {
                // Past the end without looping, the player halts where it is. Clearing the clock
                // discards leftover time, and returning skips the restart below.
                p.halted = true;
                p.clock = 0;
                return;
            }
            break;
        case Code::Restart:
            rewind_clip(p, std::min(last, p.position));
            break;
        case Code::PlayClip:
            if (action.clip >= p.clips.size()) return;
            p.order = {action.clip};
            rewind_clip(p, 0);
            break;
        case Code::PlaySelected: {
            std::vector<size_t> chosen;
            // Clips play in catalogue order, not in the order they were checked: with clips 1 and
            // 3 checked, the order becomes {1, 3}.
            for (size_t i = 0; i < p.clips.size() && i < p.checked.size(); ++i)
                if (p.checked[i]) chosen.push_back(i);
            // The overlay offers this only with a clip checked.
            if (chosen.empty()) return;
            p.order = std::move(chosen);
            rewind_clip(p, 0);
            break;
        }
        case Code::Exit:
            session.exit();
            return;
        case Code::TogglePause:
            return;
    }
    session.close_menu();
    restart(session);
}

bool Controller::key(Session& session, controls::bindings::Key key, bool pressed) {
    using Key = controls::bindings::Key;
    using Code = demo::overlay::Action::Code;
    if (!player || session.menu_open()) return false;
    // Releases are consumed without acting, as are unbound keys, so neither reaches the window's
    // own handling.
    if (!pressed) return true;
    switch (key) {
        case Key::Space:
        case Key::KeyP:
        case Key::F3:
            act(session, {Code::TogglePause});
            break;
        case Key::ArrowLeft:
            act(session, {Code::PreviousClip});
            break;
        case Key::ArrowRight:
            act(session, {Code::NextClip});
            break;
        case Key::Home:
            act(session, {Code::Restart});
            break;
        case Key::Escape:
            act(session, {Code::Exit});
            break;
        case Key::Tab:
            player->picker = !player->picker;
            session.sync_pause();
            break;
        case Key::KeyH:
            player->captions = !player->captions;
            break;
        case Key::KeyV:
            player->transport = !player->transport;
            break;
        default:
            break;
    }
    return true;
}

}  // namespace morvek_pc::showcase
