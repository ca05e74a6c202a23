// What a game recorded about one update beside its state, kept with the
// update's rewind frame for playback with the recorded camera; and the
// rewind recording file, a stretch of a history made portable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "core/game/navigation.h"
#include "core/game/sheathing.h"
#include "core/game/walking.h"
#include "core/morvek2/sheathing.h"
#include "core/morvek2/world/move_bodies/walking.h"
#include "pc/debug/camera.h"
#include "pc/navigation/navigation.h"
#include "pc/rewind/frame.h"

namespace morvek_pc::rewind::recording {

// The second game's block: what the native session's update was given and
// in which walking and sheathing state it started. Outside gameplay the
// three optional members are absent.
struct NativeInput {
    std::optional<::morvek_pc::navigation::NativeInput> navigation;
    std::optional<morvek_core::morvek2::world::controls::walking::Walking> walking;
    std::optional<morvek_core::morvek2::sheathing::State> sheathing;  // the focus actor's
    bool flag = false;  // built at the frame because nothing was observed

    MORVEK_FIELDS(navigation, walking, sheathing, flag)
    bool operator==(const NativeInput&) const = default;
};

struct Input {
    uint16_t pad = 0;
    bool actor_flag = false;  // the player's bandage request
    bool state_flag = false;  // the update started in the death hold
    morvek_core::game::navigation::Navigation navigation;
    std::optional<morvek_core::game::walking::State> walking;
    std::optional<morvek_core::game::sheathing::State> sheathing;
    std::optional<debug::camera::Camera> camera;
    std::optional<debug::camera::Subject> subject;
    std::optional<std::array<float, 3>> light;  // the movable light; the second game's tools' focus point
    uint8_t view_mode = 0;  // the tools' view mode, carried as it comes
    std::optional<NativeInput> native;

    MORVEK_FIELDS(pad, actor_flag, state_flag, navigation, walking, sheathing, camera, subject, light, view_mode,
                  native)
    bool operator==(const Input&) const = default;
};

// The file: "MORVEKR2", then a save-state container of a `Recording`.
inline constexpr std::string_view kMagic = "MORVEKR2";
inline constexpr std::string_view kPreviousMagic = "MORVEKRP";
inline constexpr uint32_t kVersion = 3;
// The version before pieces: its deltas line the frames up whole, and it
// still reads.
inline constexpr uint32_t kUnpiecedVersion = 2;
inline constexpr size_t kFileLimit = size_t(128) << 20;
// What reading a file accepts.
inline constexpr size_t kMostFrames = 901;
inline constexpr uint64_t kMostSpan = 900;
inline constexpr size_t kMostMetadata = size_t(4) << 20;
inline constexpr size_t kMostResources = 100000;
inline constexpr size_t kMostParts = 100000;
inline constexpr size_t kMostContent = size_t(512) << 20;
inline constexpr size_t kMostMemory = size_t(96) << 20;
// What a part costs in the memory total beside its frame.
inline constexpr size_t kPartCharge = 24;

// A frame's shared segment with its resource as an index into the
// recording's.
struct SharedPart {
    size_t at = 0;
    size_t resource = 0;

    MORVEK_FIELDS(at, resource)
    bool operator==(const SharedPart&) const = default;
};

// A frame's segment as the file holds it.
struct Part {
    using Shared = SharedPart;
    using Words = Segment::Words;
    std::variant<Shared, Words> part;

    MORVEK_FIELDS(part)
    bool operator==(const Part&) const = default;
};

struct Frame {
    uint64_t tick = 0;
    std::optional<Input> input;
    size_t len = 0;
    std::optional<Delta> delta;  // none in the first frame
    std::vector<Part> parts;

    MORVEK_FIELDS(tick, input, len, delta, parts)
    bool operator==(const Frame&) const = default;
};

struct Recording {
    uint32_t version = kVersion;
    std::string game;      // the identity of the game that made it
    std::string metadata;  // the caller's description of the session
    std::vector<Resource> resources;  // once each, in order of first reference
    std::vector<Frame> frames;        // oldest first
    std::vector<uint8_t> base;        // the newest frame's data

    MORVEK_FIELDS(version, game, metadata, resources, frames, base)
    bool operator==(const Recording&) const = default;

    // The fields in their form for the version read first: a recording of
    // kUnpiecedVersion comes out with deltas without pieces.
    static morvek_assets::Result<Recording> read(morvek_assets::codec::Reader& r);
};

}  // namespace morvek_pc::rewind::recording
