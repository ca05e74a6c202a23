/*
 * Runs the title menu from pad input and campaign actions. Title::load accepts the resources only
 * if their layout fits, then adds the menu bank. Title::step deals with an open notice first;
 * otherwise it picks two inputs and feeds them to sub_step in turn, collecting the cues. sub_step
 * alone moves the fade, the logo and the idle count, and it does nothing once the state is
 * finished.
 */
#include "pc/morvek2/native/title/title.h"

#include <utility>

#include "assets/morvek2/audio.h"

namespace morvek_pc::morvek2::native::title {

namespace {

constexpr size_t kBackground = 0;
constexpr size_t kLogo = 1;
constexpr uint8_t kLogoFull = 128;
// Every sound request of the second game carries it.
constexpr uint8_t kNote = 36;
constexpr uint8_t kVolume = 127;

// The sprite count is tested before the loop, which indexes up to kSprites - 1.
bool layout_fits(const morvek_assets::morvek2::title::Resources& resources) {
    const auto& background = resources.images[kBackground];
    const auto& logo = resources.images[kLogo];
    if (resources.sprites.size() != kSprites || background.width != 320 || background.height != 240 ||
        logo.width != 96 || logo.height != 42)
        return false;
    // An entry is one strip of its picture: a picture of no strips cannot be cut.
    for (size_t k = kFirstEntry; k < kSprites; ++k)
        if (resources.sprites[k].period == 0) return false;
    return true;
}

}  // namespace

std::optional<uint8_t> sub_step(State& s, uint16_t pad) {
    if (s.finished) return std::nullopt;
    // The fade is now nonzero, so this sub-step ignores the pad, and the fade step below already
    // takes it from -8 to -16.
    if (s.fade == 0 && s.idle >= kIdleLimit) {
        s.fade = -kFadeStep;
        s.timed_out = true;
    }
    std::optional<uint8_t> sound;
    bool opened = false;
    bool chosen = false;
    // A press counts only after a sub-step with an empty pad and with the picture fully shown, so
    // holding a button does not repeat. Two buttons together reset the idle count but match no
    // entry move.
    if (s.previous == 0 && s.fade == 0 && pad != 0) {
        s.idle = 0;
        const uint8_t choice = uint8_t(s.choice);
        if (!s.menu_open) {
            s.menu_open = true;
            opened = true;
            sound = kOpenSound;
        } else if (pad == kUp) {
            if (choice > 0) {
                s.choice = Choice(choice - 1);
                sound = kMoveSound;
            }
        } else if (pad == kDown) {
            if (choice < kEntries - 1) {
                s.choice = Choice(choice + 1);
                sound = kMoveSound;
            }
        } else if (pad == kCircle) {
            // Starts at -16 and skips the fade step once, which leaves it level with a timeout
            // after its first sub-step.
            s.fade = -2 * kFadeStep;
            sound = kOpenSound;
            chosen = true;
        }
    }
    // Fading in takes 30 sub-steps from 240 to 0. Fading out passes -240 and finishes at -248.
    if (!chosen && s.fade != 0) {
        s.fade = int16_t(s.fade - kFadeStep);
        if (s.fade < -kBlack) {
            s.finished = true;
            return sound;
        }
    }
    // The first two values trail the third by one: 0, 0, 1, then 1, 1, 2. The ramp stops at 128,
    // 128, 129.
    if (s.logo[0] < kLogoFull) {
        s.logo[0] = s.logo[2];
        s.logo[1] = s.logo[2];
        ++s.logo[2];
    }
    // Any nonzero value blocks presses until a sub-step has seen an empty pad.
    s.previous = opened ? kHeld : pad;
    ++s.idle;
    ++s.revision;
    return sound;
}

morvek_assets::Result<Title> Title::load(const morvek_assets::morvek2::DiscInput& disc) {
    Title title;
    title.resources = MORVEK_TRY(morvek_assets::morvek2::title::Resources::load(disc));
    if (!layout_fits(title.resources)) return morvek_assets::fail("Invalid Japanese title layout");
    title.bank = std::make_shared<const morvek_assets::audio::bank::Bank>(
        MORVEK_TRY(morvek_assets::morvek2::audio::menu(disc)));
    return title;
}

std::vector<morvek_core::morvek2::audio::Sound> Title::step(uint16_t pad, const std::optional<campaign::Action>& action) {
    // While the notice shows no sub-step runs, so fade and idle stand still. A button closes it
    // only after the pad was seen empty; a Continue action closes it at once.
    if (state.notice) {
        if (pad == 0) state.released = true;
        const bool confirm = action && std::holds_alternative<campaign::action::Continue>(*action);
        if (confirm || (state.released && (pad == kStart || pad == kCircle || pad == kCross))) state.notice = false;
        return {};
    }
    std::array<uint16_t, 2> inputs{pad, pad};
    if (action && state.fade == 0 && !state.finished) {
        if (std::holds_alternative<campaign::action::Continue>(*action)) {
            // The empty first input clears `previous`, so that the circle in the second counts as
            // a new press.
            inputs = {0, kCircle};
        } else if (const auto* picked = std::get_if<campaign::action::TitleChoice>(&*action)) {
            state.choice = picked->choice;
            state.menu_open = true;
            inputs = {0, kCircle};
        }
    }
    std::vector<morvek_core::morvek2::audio::Sound> sounds;
    for (const uint16_t input : inputs)
        if (const auto cue = sub_step(state, input))
            sounds.push_back({.sound = *cue, .voice = 0, .note = kNote, .left = kVolume, .right = kVolume});
    return sounds;
}

}  // namespace morvek_pc::morvek2::native::title
