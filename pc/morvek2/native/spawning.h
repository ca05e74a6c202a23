// Placing and swapping actors of a running second-game area. An actor comes
// from a native kind, or from a body of the appearance library, which
// borrows a native kind's behaviour and shows its own model through an extra
// registry actor installed into the assets: named "placed:{key}:{kind}",
// with a negative kind counting down from -2.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/audio/voice.h"
#include "assets/result.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::world::assets {
struct Assets;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
struct Body;
}  // namespace morvek_pc::visuals::appearance::library

namespace morvek_pc::morvek2::native::spawning {

using Library = visuals::appearance::library::Library;
using Body = visuals::appearance::library::Body;
using morvek_assets::audio::voice::VoiceSet;

inline constexpr std::string_view kNativePrefix = "native:";
inline constexpr std::string_view kPlacedPrefix = "placed:";
// Installed bodies take kinds from here down to the lowest.
inline constexpr int16_t kFirstInstalledKind = -2;
// The main game's crow body borrows this kind.
inline constexpr int16_t kCrowKind = 116;
inline constexpr std::string_view kCrowModel = "HUMAN/CROW.MAD";

struct Source {
    std::variant<int16_t, std::string> choice;  // a native kind, or a library body key

    bool operator==(const Source&) const = default;

    // The tools' choice text: "native:" and a decimal kind, else a body key.
    static morvek_assets::Result<Source> selected(std::string_view text);
};

using Voice = std::optional<std::optional<std::shared_ptr<const VoiceSet>>>;

struct Prepared {
    Voice voice;  // absent: the actor keeps its voice; present: exactly this one, or none
    int16_t kind = 0;        // definition, behaviour and controller
    int16_t model_kind = 0;  // the registry actor whose model shows
    uint16_t program = 0;    // the AI program word

    bool operator==(const Prepared&) const = default;
};

// A spawn: the actor, where it stands (snapped to the floor below with
// `snap`) and its facing, passed on to the World's placement.
struct Request {
    Source source;
    morvek_core::math::Vector3<int32_t> destination{};
    int16_t facing = 0;
    bool snap = false;
};

// The program word a kind's group runs when no layout places the kind.
uint16_t default_program(int16_t kind);
// Low nibble 8 becomes 3.
constexpr uint16_t program_word(uint16_t word) { return (word & 0xF) == 8 ? uint16_t((word & ~0xFu) | 3u) : word; }

namespace body {

// The native kind a library body borrows.
morvek_assets::Result<int16_t> kind(const Library& library, const Body& body);
// Installs the body's model for `kind` once; its model kind.
morvek_assets::Result<int16_t> install(morvek_core::morvek2::world::assets::Assets& assets, const Body& body,
                                       int16_t kind);
// "placed:{key}:{kind}".
std::string model_name(std::string_view key, int16_t kind);

}  // namespace body

}  // namespace morvek_pc::morvek2::native::spawning
