// Sampling a motion key track: the console's fixed-point cubic spline over a
// window of four keys, weighted by a 33-row basis table that the caller
// supplies (the main game's comes from its executable, the second game has
// its own). Nothing here knows about clips, poses or actors, so any track of
// keys can be sampled.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "assets/executable.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "core/math/vector.h"

namespace morvek_core::motion {

using morvek_assets::Result;
using morvek_assets::motion::Key;

// One row of the basis: the weights of the first key, the second key, the
// first tangent and the second tangent, in 4.12.
using Weights = std::array<int16_t, 4>;
// Row u serves the segment parameter u / 32.
using Basis = std::array<Weights, morvek_assets::executable::kMotionBasisRows>;
using Value = math::Vector3<int16_t>;

// The key before the segment, its two ends and the key after it.
struct Window {
    Key prev;
    Key k0;
    Key k1;
    Key far;
};

struct Tangents {
    Value first;
    Value second;
    bool operator==(const Tangents&) const = default;
};

// Combines a segment's two keys and tangents with one row of weights.
using Evaluator = Value (*)(const Key& k0, const Key& k1, const Tangents& tangents, const Weights& weights);
// A track sampler with the shape of `sample`.
using Sampler = Result<Value> (*)(std::span<const Key> track, int16_t time, int16_t end, const Basis& basis);

// The segment's tangents for a clip ending at `end`, in 8.8 of the segment's
// length (taken as a signed byte, so segments of 128 to 255 updates flip
// sign); "Invalid spline interval" unless the window's times rise.
Result<Tangents> tangents(const Window& window, int16_t end);

// The two ways the console sums the weighted terms: the tangent term shifted
// on its own, or the four summed before one shift; the first gives the
// second's value or one less.
Value evaluate(const Key& k0, const Key& k1, const Tangents& tangents, const Weights& weights);
Value evaluate_scalar(const Key& k0, const Key& k1, const Tangents& tangents, const Weights& weights);

// The track's value at `time` of a clip whose last frame is `end`: "Empty
// animation track", "Animation time outside clip", "Animation interval
// missing" or the tangents' error.
Result<Value> sample_with(std::span<const Key> track, int16_t time, int16_t end, const Basis& basis,
                          Evaluator evaluator);
Result<Value> sample(std::span<const Key> track, int16_t time, int16_t end, const Basis& basis);
Result<Value> sample_scalar(std::span<const Key> track, int16_t time, int16_t end, const Basis& basis);

}  // namespace morvek_core::motion
