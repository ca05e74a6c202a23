// The behaviour donor of an appearance-library body: the main-game actor
// definition whose type decides what the body can borrow, and its voice.
//
// Not built yet: the donor is the body's own character row (its kind as the
// actor type), with no voice.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "assets/audio/voice.h"
#include "assets/result.h"

namespace morvek_pc::visuals::appearance::library {
class Library;
struct Body;
}  // namespace morvek_pc::visuals::appearance::library

namespace morvek_pc::visuals::appearance::import {

struct Donor {
    std::optional<uint16_t> type;  // the main-game actor type; none without a definition
    std::shared_ptr<const morvek_assets::audio::voice::VoiceSet> voice;
};

morvek_assets::Result<Donor> actor_behavior(const library::Library& library, const library::Body& body);

}  // namespace morvek_pc::visuals::appearance::import
