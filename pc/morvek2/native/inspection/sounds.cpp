/*
 * Turns the session's narration regions and sounding triggers into labelled markers, and finds the
 * one a ray points at. region converts a square of cells into world corners for the lesson
 * markers; a trigger gets a point instead, at its own place or at the object it moves. pick builds
 * the whole list again on each call and tests one fixed cube per marker, so nothing is kept
 * between calls and the session is only read.
 */
#include "pc/morvek2/native/inspection/sounds.h"

#include <array>
#include <string_view>

#include "assets/format.h"
#include "pc/debug/debug.h"
#include "pc/morvek2/native/session.h"

namespace morvek_pc::morvek2::native::inspection::sounds {

namespace {

namespace assets_tutorial = morvek_assets::morvek2::tutorial;

constexpr float kCell = 1000.0f;
constexpr float kCellEdge = 999.0f;
constexpr float kRaise = 800.0f;
constexpr float kPickBox = 220.0f;
constexpr uint16_t kRunning = 0x8000;

struct Sounding {
    std::string_view name;
    uint16_t sound = 0;
    bool at_model = false;  // placed where the object it moves stands
};

// A kind outside the switch yields none, and markers then skips the trigger. The numbers are
// decimal here but the label prints them in hex, so a door's 40 reads as sound 28.
std::optional<Sounding> sounding(int16_t kind) {
    switch (kind) {
    case 1:
    case 2: return Sounding{"Door", 40, true};
    case 6:
    case 7: return Sounding{"Collapsing platform", 60, true};
    case 9: return Sounding{"Rolling rock", 55, true};
    case 10:
    case 11: return Sounding{"Spear trap", 63, false};
    case 12:
    case 13: return Sounding{"Arrow trap", 61, false};
    default: return std::nullopt;
    }
}

// The object a trigger moves: a door pair names its first door in the low
// byte.
size_t moved_object(const morvek_core::morvek2::environment::Trigger& t) {
    // Only kinds 1 and 2 are masked: a door target of 0x0503 gives object 3.
    return (t.kind == 1 || t.kind == 2) ? size_t(t.target & 0xFF) : size_t(t.target);
}

}  // namespace

std::optional<std::pair<Point, Point>> region(int32_t cx, int32_t cy, int32_t cz, int32_t r) {
    if (r < 1) return std::nullopt;
    // The cells run from c - r + 1 to c + r - 1. A first cell of 0 or less reaches 999 further
    // down: c = -1 with r = 1 starts at -1999, while c = 2 with r = 2 starts at 1000.
    const auto low = [&](int32_t c) {
        const int32_t first = c - r + 1;
        return float(first) * kCell - (first <= 0 ? kCellEdge : 0.0f);
    };
    // Ends one unit before the next cell begins: c = 0 with r = 1 gives 999, and c = -1 with r = 1
    // gives -1000.
    const auto high = [&](int32_t c) { return float(c + r) * kCell - 1.0f - (c + r < 1 ? kCellEdge : 0.0f); };
    // Vertically the radius plays no part: cy = 1 spans 1000 to 1999.
    const Point min{low(cx), float(cy) * kCell - (cy <= 0 ? kCellEdge : 0.0f), low(cz)};
    const Point max{high(cx), float(cy) * kCell + (cy >= 0 ? kCellEdge : 0.0f), high(cz)};
    return std::pair{min, max};
}

std::vector<Marker> markers(const Session& session) {
    std::vector<Marker> out;
    const auto& world = session.world;
    // The training course's lessons: each names its narration cue and a
    // square of 1000-unit cells.
    if (world.training && world.training->tutorial) {
        const auto& training = *world.training;
        const auto& lessons = training.tutorial->lessons;
        const auto lesson_marker = [&](std::string label, const assets_tutorial::Lesson& at, uint16_t id, bool active) {
            const auto box = region(at.position[0], at.position[1], at.position[2], at.radius);
            if (!box) return;
            const auto& [min, max] = *box;
            out.push_back({std::move(label), box, 0, id,
                           Point{(min[0] + max[0]) / 2, (min[1] + max[1]) / 2 - kRaise, (min[2] + max[2]) / 2},
                           active});
        };
        // Signs are active while no lesson runs, lesson targets only while one does.
        const bool outside = !training.state.lesson;
        for (size_t slot = 0; slot < training.tutorial->course_starts.size(); ++slot) {
            const size_t first = training.tutorial->course_starts[slot];
            if (first >= lessons.size()) continue;
            lesson_marker(morvek_assets::format("Sign {} · narration {}", slot + 1, lessons[first].cue), lessons[first],
                          lessons[first].cue, outside);
        }
        for (size_t i = 1; i < lessons.size(); ++i) {
            // The previous lesson's command decides where the target lies: Command1 keeps that
            // lesson's own square, Command2 takes the square of lesson i. The cue is lesson i's in
            // both cases. With lesson 2 running, target 3 is the active one.
            const auto& previous = lessons[i - 1];
            const bool here = previous.command == assets_tutorial::Command::Command1;
            const bool next = previous.command == assets_tutorial::Command::Command2;
            if (!here && !next) continue;
            const bool active = training.state.lesson && *training.state.lesson + 1 == i;
            lesson_marker(morvek_assets::format("Lesson {} target · next narration {}", i, lessons[i].cue),
                          next ? lessons[i] : previous, lessons[i].cue, active);
        }
    }
    // Triggers that make a sound.
    const auto& environment = world.environment;
    for (size_t t = 0; t < environment.triggers.size(); ++t) {
        const auto& trigger = environment.triggers[t];
        const auto sound = sounding(trigger.kind);
        if (!sound) continue;
        auto at = trigger.position;
        if (sound->at_model) {
            const size_t object = moved_object(trigger);
            // An index outside the object list leaves the marker at the trigger's own position.
            if (object < environment.objects.size()) at = environment.objects[object].position;
        }
        out.push_back({morvek_assets::format("{} #{} · sound {:02x}", sound->name, t, sound->sound), std::nullopt, 1,
                       sound->sound, Point{float(at.x), float(at.y) - kRaise, float(at.z)},
                       (trigger.clock & kRunning) != 0});
    }
    return out;
}

std::optional<Marker> pick(const Session& session, const Point& origin, const Point& direction) {
    std::optional<Marker> best;
    float nearest = 0;
    for (Marker& m : markers(session)) {
        const Point& p = m.position;
        const auto d = debug::ray_box(origin, direction, {p[0] - kPickBox, p[1] - kPickBox, p[2] - kPickBox},
                                      {p[0] + kPickBox, p[1] + kPickBox, p[2] + kPickBox});
        // The strict comparison keeps the earlier marker on a tie. Moving out of m is fine because
        // the list is a temporary and each element is visited once.
        if (d && (!best || *d < nearest)) {
            nearest = *d;
            best = std::move(m);
        }
    }
    return best;
}

}  // namespace morvek_pc::morvek2::native::inspection::sounds
