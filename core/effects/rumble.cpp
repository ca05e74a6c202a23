/*
 * Maps rumble actions to their settings keys and display texts, and queues vibration requests.
 * Both lookups go through one range check, because the action number is used directly as an array
 * index. Queuing only appends to `rumbles`; nothing is played here.
 */
#include "core/effects/rumble.h"

#include <cstdio>
#include <cstdlib>

#include "core/effects/effects.h"

namespace morvek_core::effects {

// Rows are matched to actions by position alone, so a new action needs its row at the same index
// as its enum value and its key. A forgotten row still compiles: the rows after it shift and the
// last one is left with empty texts.
const std::array<RumbleActionText, kRumbleActions> kRumbleActionTexts = {{
    {"Weapon swing", "Start of an attack's active swing."},
    {"Weapon clash", "Your weapon collides with another weapon."},
    {"Landing a hit", "Your attack connects with a person."},
    {"Attack blocked", "An opponent blocks your attack."},
    {"Blocking an attack", "You block an incoming attack."},
    {"Melee damage", "You are hit by another actor's attack."},
    {"Item / trap damage", "You are hurt by an item, projectile, fire or trap."},
    {"Animal / target hit", "Your attack connects with an animal or training target."},
    {"Body slam / hard fall", "Ground impact after being knocked airborne or a damaging fall."},
    {"Stealth kill", "Authored impact pulses during a stealth kill."},
    {"Uneven-ground stealth kill",
     "Impact when a stealth kill ends early because the actors are at different heights."},
    {"Jump collision", "A jump is interrupted by terrain contact above the floor."},
    {"Normal landing", "Landing from a normal jump or short fall."},
    {"Heavy landing", "Landing hard without taking fall damage."},
    {"Flip landing", "Landing from a flip."},
    {"Ledge grab", "Catching a ledge."},
    {"Entering water", "Entering swimming or drowning depth."},
    {"Carrying a body", "Native M2's pulse when picking up a corpse."},
    {"Drowning", "Native M2's motor pulses as health falls after running out of breath."},
    {"Scenery contact", "Native M2's floor traps and collapsing platforms."},
    {"Enemy detection", "Native M2's repeated warning while guards detect the player."},
}};

namespace {

// An enum variable can hold a number with no enumerator, such as 21 from a cast. That ends the
// program here rather than reading past a table.
size_t number(RumbleAction action) {
    const size_t n = static_cast<size_t>(action);
    if (n >= kRumbleActions) {
        std::fprintf(stderr, "morvek: rumble action %zu outside 0..20\n", n);
        std::abort();
    }
    return n;
}

}  // namespace

// These names are also the keys of the saved percentages, so renaming one disconnects the values
// stored under the old name.
std::string_view rumble_key(RumbleAction action) { return enum_names(RumbleAction{})[number(action)]; }

const RumbleActionText& rumble_text(RumbleAction action) { return kRumbleActionTexts[number(action)]; }

void Effects::rumble(size_t actor, RumbleAction action, uint8_t strength, uint16_t pulse, uint16_t fade) {
    rumbles.push_back({actor, action, strength, pulse, fade});
}

}  // namespace morvek_core::effects
