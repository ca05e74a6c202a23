// Motion clips and the model parts they play on, built in code:
//
//     Clip walk = ClipBuilder(7).duration(20).sweep(-4)
//                     .root({key(0, 0, 4096, 0), key(20, 100, 4096, 0)})
//                     .bones(15, {key(0, 0, 0, 0), key(20, 0, 512, 0)})
//                     .build();
//     std::vector<Part> body = part_chain(15, {0, -100, 0});
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/model/model.h"
#include "assets/motion/clip.h"

namespace morvek_test {

using Track = std::vector<morvek_assets::motion::Key>;

morvek_assets::motion::Key key(int16_t time, int16_t x, int16_t y, int16_t z);

// A value held from frame 0 to `duration`.
Track still(int16_t duration, int16_t x, int16_t y, int16_t z);

class ClipBuilder {
public:
    explicit ClipBuilder(int16_t id = 0) { clip_.id = id; }

    ClipBuilder& duration(int16_t frames) {
        clip_.duration = frames;
        return *this;
    }
    // Stored as its byte, as the clip files have it.
    ClipBuilder& sweep(int8_t updates) {
        clip_.sweep = static_cast<uint8_t>(updates);
        return *this;
    }
    ClipBuilder& speeds(int16_t forward, int16_t side) {
        clip_.forward_speed = forward;
        clip_.side_speed = side;
        return *this;
    }
    ClipBuilder& root(Track keys) {
        clip_.root = std::move(keys);
        return *this;
    }
    // The next part's track.
    ClipBuilder& bone(Track keys) {
        clip_.bones.push_back(std::move(keys));
        return *this;
    }
    // `count` more parts with the same track.
    ClipBuilder& bones(size_t count, const Track& keys) {
        clip_.bones.insert(clip_.bones.end(), count, keys);
        return *this;
    }
    morvek_assets::motion::Clip build() const { return clip_; }

private:
    morvek_assets::motion::Clip clip_;
};

morvek_assets::model::Part part(int16_t number, int16_t parent, morvek_assets::model::Short3 offset);

// Parts numbered 0 to count - 1, each hanging from the one before by
// `offset`; the first is the root, at `offset` too.
std::vector<morvek_assets::model::Part> part_chain(size_t count, morvek_assets::model::Short3 offset);

}  // namespace morvek_test
