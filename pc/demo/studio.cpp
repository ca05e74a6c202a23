/*
 * Supplies the caption text of a studio clip as a plain lookup from its feature, with no state and
 * no dependence on the clip's progress.
 */
#include "pc/demo/studio.h"

namespace morvek_pc::demo::studio {

// The returned views point at string literals, which live as long as the program, so callers may
// keep them without copying.
std::string_view readout(Feature feature) {
    // Leaving out a default case lets compilers warn when a new feature has no caption here.
    switch (feature) {
        case Feature::Workspace: return "Mouse look / fly / pan · zoomable map · G hides guides";
        case Feature::Terrain: return "Area fill → Undo → Redo · I samples tiles and rotation";
        case Feature::Stamps: return "Copy both layers · rotate · paste · keep named stamps";
        case Feature::Scenery: return "M1 + M2 source materials · snapping · nudge · ground on terrain";
        case Feature::Characters: return "M1 Vendaryo + M2 Vendaryo · Dravel gameplay rules";
        case Feature::Patrols: return "Adjacent patrols · facing and waits · 64 waypoints";
        case Feature::Lighting: return "Day → dusk → night · project settings leave game preferences intact";
        case Feature::Weather: return "Clear → rainstorm → snow · gameplay remains at tick zero";
        case Feature::Regions: return "Drag an area → create a region event · ordered cue queues";
        case Feature::Sounds: return "Hear a M1 cue, then a M2 cue · independent source banks";
        case Feature::Playtest: return "F5: isolated playtest · timed message and storm · return to editing";
        case Feature::Projects: return "Save / copy · .morvek projects · retail .msn / .mcs and share codes";
        case Feature::Views: return "Named camera views saved with the project · clean preview";
        case Feature::Mixed: return "Staged editor showcase · decorative scenery · both discs required";
    }
    // Reached for a value outside the enumerators, such as 14 cast to the type; the caption is
    // then empty.
    return "";
}

}  // namespace morvek_pc::demo::studio
