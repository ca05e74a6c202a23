/*
 * Loads the mission and hero selection screen and advances it, two core steps per update. Each
 * core step takes a pad, yields sound cues and may switch the heroes' motion clips; the update
 * then turns the collected cues into sound requests. A click is translated into pad bits, or for a
 * mission row into a moved cursor, so it passes through the same core rules as a button.
 */
#include "pc/morvek2/native/selection/selection.h"

#include <algorithm>
#include <utility>

#include "assets/morvek2/audio.h"
#include "assets/morvek2/math.h"

namespace morvek_pc::morvek2::native::selection {

namespace {

using morvek_assets::Result;
using morvek_assets::Status;
namespace core = morvek_core::morvek2::selection;

// Every sound request of the second game's screens carries them.
constexpr uint8_t kNote = 36;
constexpr uint8_t kVolume = 127;
// The highest index `open` lets through to the slot and record lists; a larger one is answered
// false before they are read.
constexpr size_t kLastMission = 10;
constexpr size_t kMinCorners = 3;
// The presentation clip of hero h is preview clip h + 3, its idle clip h.
constexpr int16_t kPresentation = 3;

// The tag serves both as the clip's number and as the index into `motion_ids`, so it must not be
// negative.
Status start_clip(Selection& s, size_t hero, int16_t tag) {
    return s.motions[hero].select_clip(tag, s.resources.motion_ids[size_t(tag)], s.resources.motions);
}

Status advance(Selection& s, size_t hero) {
    (void)MORVEK_TRY(s.motions[hero].advance(s.resources.motions, s.math.tables().motion_basis, true));
    return {};
}

// One core step with `pad` and the motion work that follows it.
Status core_step(Selection& s, uint16_t pad, std::vector<uint8_t>& cues) {
    // Both values are taken before the step because the step may change them, and the clip changes
    // below depend on the difference.
    const size_t hero = s.state.hero;
    const size_t shown = s.state.shown;
    for (const uint8_t cue : s.state.step(pad, s.resources.rules)) cues.push_back(cue);
    // Cues of the finishing step are already collected, but the models stay as they are.
    if (s.state.done) return {};
    const size_t now = s.state.hero;
    if (now != hero) {
        // Going from hero 0 to 1 while 0 is still shown starts clip 4 (1 + 3) on hero 1 and clip 3
        // (0 + 3) on hero 0.
        MORVEK_TRY(start_clip(s, now, int16_t(now + kPresentation)));
        MORVEK_TRY(start_clip(s, shown, int16_t(shown + kPresentation)));
    }
    // Once the shown hero changes, the selected one goes to its idle clip. This comes after the
    // block above, so idle wins if both change in one step.
    if (s.state.shown != shown) MORVEK_TRY(start_clip(s, now, int16_t(now)));
    // While the two differ, both models move. When they are the same hero, this line is skipped,
    // or that model would run at double speed.
    if (now != s.state.shown) MORVEK_TRY(advance(s, now));
    return advance(s, s.state.shown);
}

}  // namespace

// The drawing projects every face of the menu models: each needs three
// corners inside its geometry, and every vertex's joint a part.
Status check_models(const morvek_assets::morvek2::selection::Resources& resources) {
    for (const auto& rig : resources.rigs)
        for (const auto& part : rig.parts)
            for (const auto& geometry : part.geometry) {
                for (const uint8_t joint : geometry.vertex_tags)
                    if (joint >= rig.parts.size()) return morvek_assets::fail("Invalid Japanese mission layout");
                for (const auto& face : geometry.faces) {
                    if (face.corners.size() < kMinCorners) return morvek_assets::fail("Invalid Japanese mission layout");
                    for (const auto& corner : face.corners)
                        if (corner.vertex >= geometry.vertices.size())
                            return morvek_assets::fail("Invalid Japanese mission layout");
                }
            }
    return {};
}

morvek_core::morvek2::audio::Sound cue_sound(uint8_t cue) {
    return {.sound = cue, .voice = 0, .note = kNote, .left = kVolume, .right = kVolume};
}

Result<Selection> Selection::load(const morvek_assets::morvek2::DiscInput& disc,
                                  const morvek_core::morvek2::progress::Progress& progress, bool all_missions) {
    Selection s;
    s.resources = MORVEK_TRY(morvek_assets::morvek2::selection::Resources::load(disc));
    MORVEK_TRY(check_models(s.resources));
    for (size_t h = 0; h < kHeroes; ++h)
        s.motions[h] = MORVEK_TRY(morvek_core::morvek2::motion::Motion::create(s.resources.rigs[h].parts));
    // Hero 0 gets its idle clip here because the core state below also starts on hero 0; another
    // hero gets a clip when the selection moves to it.
    MORVEK_TRY(start_clip(s, 0, 0));
    s.music = std::make_shared<const morvek_assets::audio::stream::Clip>(
        MORVEK_TRY(morvek_assets::audio::stream::Clip::load(disc.disc, s.resources.music)));
    s.math = MORVEK_TRY(morvek_core::math::Math::create(MORVEK_TRY(morvek_assets::morvek2::math::math_tables(disc))));
    s.bank = std::make_shared<const morvek_assets::audio::bank::Bank>(MORVEK_TRY(morvek_assets::morvek2::audio::menu(disc)));
    s.state = MORVEK_TRY(core::Selection::make(0, progress, all_missions));
    // From 240 down by 8 per core step takes 30 core steps, or 15 updates. Until then `step`
    // ignores clicks.
    s.state.fade = kFadeIn;
    return s;
}

// The bound is tested first, since the lists are indexed right after it. `unrestricted` sets aside
// the closed record but not the need for a slot, so a mission not offered to this hero stays shut.
bool Selection::open(size_t index) const {
    return index <= kLastMission && resources.rules.slots[state.hero][index].has_value() &&
           (state.unrestricted ||
            state.progress.records[state.hero][index].time_tenths != morvek_core::morvek2::progress::kClosed);
}

Result<std::vector<morvek_core::morvek2::audio::Sound>> Selection::step(uint16_t pad,
                                                                        const std::optional<campaign::Action>& action) {
    std::vector<uint8_t> cues;
    uint16_t first = pad;
    uint16_t second = pad;
    if (action && state.fade == 0 && !state.done) {
        // Empty means the action has no translation and the real pad goes to both steps, as with a
        // click on a closed mission. That differs from 0, which is a pad with nothing pressed.
        std::optional<uint16_t> synthesised;
        if (std::holds_alternative<campaign::action::Continue>(*action)) {
            synthesised = core::kCircle;
        } else if (std::holds_alternative<campaign::action::Leave>(*action)) {
            synthesised = core::kCross;
        } else if (const auto* edit = std::get_if<campaign::action::SelectionEdit>(&*action)) {
            if (const auto* c = std::get_if<edit::Character>(&edit->edit)) {
                synthesised = c->next ? core::kRight : core::kLeft;
            } else if (const auto* scroll = std::get_if<edit::Scroll>(&edit->edit)) {
                synthesised = scroll->next ? core::kDown : core::kUp;
            } else if (const auto* m = std::get_if<edit::Mission>(&edit->edit); m && open(m->index)) {
                if (m->index != state.cursor) {
                    state.cursor = m->index;
                    // Scrolls the list just far enough to show the row. Were `kRows` 4, a jump to
                    // mission 7 with `first` at 2 would give a lowest of 4, so rows 4 to 7 show; a
                    // row above `first` becomes the first.
                    const size_t lowest = m->index >= core::kRows - 1 ? m->index - (core::kRows - 1) : 0;
                    state.first = std::max(std::min(state.first, m->index), lowest);
                    cues.push_back(kRowCue);
                }
                // The cursor is already in place, so both steps run with no button and cannot move
                // it again.
                synthesised = 0;
            }
        }
        if (synthesised) {
            // The first step sees a released pad and the second the press; the real pad is left
            // out for this update.
            first = 0;
            second = *synthesised;
        }
    }
    MORVEK_TRY(core_step(*this, first, cues));
    // Skipped once the first step has finished the screen, so the choice is not stepped past.
    if (!state.done) MORVEK_TRY(core_step(*this, second, cues));
    std::vector<morvek_core::morvek2::audio::Sound> sounds;
    sounds.reserve(cues.size());
    for (const uint8_t cue : cues) sounds.push_back(cue_sound(cue));
    return sounds;
}

}  // namespace morvek_pc::morvek2::native::selection
