/*
 * Wraps one actor's AI update and supplies the helpers its programs share. The update settles the
 * escalation, recruitment and heard-alert flags first, then runs the state machine, and last
 * undoes any swap of the controlled slot. The programs work on the controller's own copy of the
 * attribute, while alert timer, strain and queued voices live in the shared intelligence record,
 * where a change made for one actor outlasts its controller.
 */
#include "core/ai/controller.h"

#include <utility>

#include "core/ai/steps.h"
#include "core/camera/camera.h"
#include "core/roster/roster.h"

namespace morvek_core::ai {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using namespace steps;
namespace button = actor::button;

namespace {

// The alert reaches this far when all enemies stay active.
constexpr int32_t kHearing = 20000;
constexpr int32_t kAlert = 300;
constexpr int32_t kHardAlert = 600;
constexpr int16_t kClassLimit = 64;  // weapon styles of the four classes
constexpr uint16_t kSlipping = 0x0200;  // terrain where attacks and jumps lose direction

int32_t player_distance(const Controller& c) {
    return c.context.math.length_wide(offset(c.actor.position, c.player_position));
}

}  // namespace

Status Controller::update() {
    // Escalation arming.
    const bool idle = mode(attribute) == kIdleMode;
    // Inactive escalation wipes the count on each update. Active escalation keeps it and re-arms
    // only once the actor is idle and the alert has run out.
    if (!intelligence.damage_escalation.active()) {
        actor.encounters.detections = 0;
        actor.encounters.ready = true;
    } else if (idle && intelligence.alert == 0) {
        actor.encounters.ready = true;
    }

    if (idle && actor.recruitment == Recruitment::Called && intelligence.alert == 0)
        actor.recruitment = Recruitment::Available;

    const int32_t saved = intelligence.strain;
    // Taken before the state machine runs, so the flag below and the strain restore judge the same
    // distance even if the actor moves.
    const bool far_away = far();
    // A far actor that has left idle matches none of these branches and keeps the flag it had.
    if (!roster.keep_all_active || intelligence.alert == 0)
        actor.heard_alert = false;
    else if (!far_away)
        actor.heard_alert = true;
    else if (idle)
        actor.heard_alert = false;

    // Far actors leave the strain as it was.
    Status ran = transition();
    if (far_away) intelligence.strain = saved;

    // The replaced actor back in the controlled slot, the replacement in
    // its own, even when the state machine failed.
    if (displaced) {
        // After the swap `displaced` holds the replacement, so its id names the slot to write.
        // Read before the swap, the id would be that of the actor returning to control.
        std::swap(actor, *displaced);
        const size_t slot = displaced->id;
        if (slot >= roster.slots.size()) {
            displaced.reset();
            if (ran.ok()) ran = fail("Actor no longer exists");
        } else {
            roster.slots[slot] = std::move(*displaced);
            displaced.reset();
        }
    }
    return ran;
}

bool Controller::hears_alert() const {
    if (intelligence.alert == 0) return false;
    if (actor.heard_alert || !roster.keep_all_active) return true;
    // Complements far(): a distance of 19999 is heard and near, 20000 is unheard and far.
    return player_distance(*this) < kHearing;
}

void Controller::alert() {
    if (far()) return;
    // With ignore_player set the timer becomes 0, so this call also ends an alert already running.
    intelligence.alert = intelligence.ignore_player ? 0
                         : intelligence.difficulty == Difficulty::Hard ? kHardAlert
                                                                       : kAlert;
}

void Controller::voice(int32_t number) { voice_of(actor, number); }

void Controller::voice_of(const actor::Actor& speaker, int32_t number) {
    audio::Voice v;
    v.actor = speaker.id;
    v.sound = wrap::to_i16(number);
    v.position = speaker.position;
    v.listener.position = player_position;
    v.listener.heading = player_yaw;
    if (context.camera.mode == camera::kModeLook) v.listener.camera = context.camera.direction[1];
    intelligence.voices.push_back(v);
}

Result<int16_t> Controller::weapon_class(size_t definition,
                                         std::span<const morvek_assets::executable::Character> characters) {
    if (definition >= characters.size()) return fail("Missing actor definition");
    const uint16_t style = characters[definition].weapon();
    // Styles 0 to 63 keep the shifted value within 0 to 3; style 35 gives class 2.
    if (style >= kClassLimit) return fail("Invalid AI weapon class");
    return int16_t(style >> 4);
}

Result<std::optional<math::Vector3<int32_t>>> Controller::target(const actor::Actor& actor, scene::Scene& scene) {
    using Point = std::optional<math::Vector3<int32_t>>;
    if (!actor.target_model) return Point{};
    // Aiming at itself needs no scene lookup, so this case cannot fail.
    if (*actor.target_model == actor.root_model) return Point{actor.position};
    return Point{MORVEK_TRY(scene.world(*actor.target_model)).translation};
}

profiles::Mission Controller::profile_mission() const {
    return mission ? *mission : profiles::Mission::of(context.assets);
}

bool Controller::far() const { return roster.keep_all_active && player_distance(*this) > kFarDistance; }

uint16_t Controller::player_program() const {
    uint16_t m = player_pad;
    if ((actor.map.attributes & kSlipping) &&
        (actor.status == actor::state::State::Attack || actor.status == actor::state::State::Jump))
        m &= uint16_t(~button::kDirections);
    const bool is_player = actor.root_model == player_model;
    const bool swapped = intelligence.circle_action == input::CircleAction::Guard ||
                         (intelligence.circle_action == input::CircleAction::Moveset && actor.moveset_variant);
    // A true exchange: R1 alone becomes circle, circle alone becomes R1, and both held stay both
    // held. Bits are read into r1 and circle before the mask is rebuilt.
    if (is_player && swapped) {
        const uint16_t r1 = m & button::kR1, circle = m & button::kCircle;
        m = uint16_t((m & ~(button::kR1 | button::kCircle)) | (r1 ? button::kCircle : 0) | (circle ? button::kR1 : 0));
    } else if ((m & button::kR1) && !(is_player && intelligence.guard_controls)) {
        // Without the exchange R1 folds into circle, so R1 and circle together give circle alone.
        m = uint16_t((m & ~(button::kR1 | button::kCircle)) | button::kCircle);
    }
    return m;
}

}  // namespace morvek_core::ai
