#include "pc/morvek2/convert.h"

#include <algorithm>

#include "assets/morvek2/characters.h"
#include "pc/visuals/appearance/library.h"

namespace morvek_pc::morvek2::convert {

namespace {

uint8_t timing_byte(int16_t value) { return uint8_t(std::clamp<int16_t>(value, 0, 255)); }

}  // namespace

morvek_assets::morvek2::motions::Clip dravel_clip(const morvek_assets::motion::Clip& clip, int16_t id) {
    morvek_assets::morvek2::motions::Clip out;
    out.id = id;
    out.frames = clip.duration;
    out.value_8 = clip.side_speed;
    out.value_10 = clip.forward_speed;
    out.root = clip.root;
    out.joints = clip.bones;
    return out;
}

morvek_assets::morvek2::weapons::Attack dravel_attack(const morvek_assets::weapon::Attack& row, int16_t id,
                                                      uint32_t mask) {
    return {.id = id,
            .power = timing_byte(row.power),
            .steering = timing_byte(row.steering),
            .combo = timing_byte(row.combo),
            .start = timing_byte(row.start),
            .end = timing_byte(row.end),
            .trail_start = timing_byte(row.trail_start),
            .trail_end = timing_byte(row.trail_end),
            .flags = mask};
}

morvek_assets::Result<std::vector<morvek_assets::model::Part>> placement_parts(
    const visuals::appearance::library::Body&, const morvek_assets::morvek2::characters::Rig&) {
    return morvek_assets::fail("Main-game bodies on native M2 actors are not available in this build");
}

std::vector<std::string> native_sources(const visuals::appearance::library::Body& body,
                                        const std::vector<morvek_assets::model::Part>& parts) {
    return std::vector<std::string>(parts.size(), body.model_path);
}

}  // namespace morvek_pc::morvek2::convert
