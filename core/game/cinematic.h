// The scripted-scene state of a mission: the sequence being played, the
// actors under scripted motion, the camera pan and the caption, and the
// closing tail after the scene ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/script/command.h"
#include "assets/texture/vram.h"
#include "core/game/hud.h"

namespace morvek_core::game::cinematic {

inline constexpr size_t kControlled = 5;
inline constexpr size_t kTanka = 6;

// An actor under scripted motion.
struct Controlled {
    size_t actor = 0;  // roster index
    int16_t until = 0;  // the motion loop count of the follow-up; 0x7FFF never
    int16_t next = 0;   // the motion of the follow-up; -1 stops the actor in place

    MORVEK_FIELDS(actor, until, next)
    bool operator==(const Controlled&) const = default;
};

struct Cinematic {
    bool active = false;      // also during the tail
    bool was_active = false;  // `active` as the update found it past its early exits
    int16_t sequence = 0;
    int16_t elapsed = 0;  // updates since the start
    uint16_t pad = 0;     // the pad word latched at the start
    uint8_t tail = 0;     // updates left in the closing tail
    int16_t stream = 0;   // the starting marker's music stream; below 1 none
    morvek_assets::Bytes text;       // the caption as the script stores it
    morvek_assets::Bytes laid_text;  // the text `sprites` and `caption_image` were laid out for
    std::optional<morvek_assets::texture::Image> caption_image;  // Japanese captions
    std::array<bool, kTanka> tanka{};
    std::array<uint8_t, kTanka> tanka_levels{};
    std::vector<hud::Sprite> sprites;  // this update's caption and tanka sprites
    size_t position = 0;               // the command being executed
    std::array<std::optional<Controlled>, kControlled> controlled{};
    size_t focus = 0;  // roster index of the focus actor
    morvek_assets::script::command::Pan::Value pan = morvek_assets::script::command::Pan::Value::P0;
    int16_t wait = 0;
    int16_t pan_speed = 0;
    // The execution scene's table; absent runs the stage's own.
    std::optional<std::vector<morvek_assets::script::Command>> commands;

    MORVEK_FIELDS(active, was_active, sequence, elapsed, pad, tail, stream, text, laid_text, caption_image, tanka,
                  tanka_levels, sprites, position, controlled, focus, pan, wait, pan_speed, commands)
    bool operator==(const Cinematic&) const = default;
};
MORVEK_CODEC_COMPILED(Cinematic)

namespace execution {

// The stage table rewritten for the execution version of stage 10's scenes
// (sequences 20 and 100): the victim placed off the wall, extra shots
// around the beheading and the caption that follows it.
std::vector<morvek_assets::script::Command> commands(std::span<const morvek_assets::script::Command> table);

}  // namespace execution

}  // namespace morvek_core::game::cinematic
