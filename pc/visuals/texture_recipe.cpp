/*
 * Runs a recipe by copying its starting image and letting each step rewrite that copy in place, so
 * a later step sees the pixels, alpha and size the earlier ones left. Validation comes first and
 * needs no image: it checks counts, ranges and paths, and the pixel loops rely on it for table
 * lengths and weight ranges. What depends on real dimensions is checked as a step runs, before
 * that step writes a pixel. Masks are computed into a buffer of their own and may read the
 * untouched original, the working image or a decoded file.
 */
#include "pc/visuals/texture_recipe.h"

#include <algorithm>
#include <cmath>

#include "pc/numeric/saturate.h"
#include "pc/visuals/pack/path.h"

namespace morvek_pc::visuals::texture_recipe {
namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

// Merges the lambdas' call operators into one overload set for std::visit. A lambda naming the
// exact operation wins over a `const auto&` one. `run` has no such catch-all, so a new operation
// fails to compile there until handled, while `check_step` and `files` would accept it silently.
template <class... F>
struct RecipeVisit : F... {
    using F::operator()...;
};
template <class... F>
RecipeVisit(F...) -> RecipeVisit<F...>;

constexpr uint32_t kMaxSide = 1024;

bool side_ok(uint32_t v) { return v >= 1 && v <= kMaxSide; }

// An empty table means no remapping; a full one has an entry for every byte value, so
// `Mask::pixels` can index it without a bounds check.
Status check_mask(const Mask& mask) {
    if (mask.intermediate_size && !(side_ok((*mask.intermediate_size)[0]) && side_ok((*mask.intermediate_size)[1])))
        return fail("Texture mask sizes must be 1–1024 pixels");
    const auto table_ok = [](const std::vector<uint8_t>& t) { return t.empty() || t.size() == 256; };
    if (!table_ok(mask.before) || !table_ok(mask.after)) return fail("Texture mask tables must contain 256 values");
    return {};
}

Status check_step(const Step& step) {
    return std::visit(
        RecipeVisit{
            [](const Step::ClearAlpha& s) -> Status {
                const auto [x, y, w, h] = s.rect;
                // The saturating sum keeps a huge offset from wrapping round to a small one. With
                // x at 1000 a width of 24 passes and 25 fails. The working image's real size is
                // not known yet, so `clear_alpha` tests the rectangle again.
                if (w < 1 || h < 1 || numeric::saturating_add(x, w) > kMaxSide ||
                    numeric::saturating_add(y, h) > kMaxSide)
                    return fail("Texture alpha rectangle must fit within 1024 pixels");
                return {};
            },
            [](const Step::Resize& s) -> Status {
                if (!side_ok(s.size[0]) || !side_ok(s.size[1])) return fail("Texture recipe sizes must be 1–1024 pixels");
                return {};
            },
            [](const Step::Grain& s) -> Status {
                // The finite test is needed because NaN compares false with both limits and would
                // pass them.
                if (!std::isfinite(s.gain) || s.gain < 0 || s.gain > 2) return fail("Texture grain gain must be 0–2");
                return {};
            },
            [](const Step::Blend& s) -> Status {
                if (!std::isfinite(s.weight) || s.weight < 0 || s.weight > 1)
                    return fail("Texture blend weight must be 0–1");
                return {};
            },
            [](const Step::MaskBlend& s) -> Status { return check_mask(s.mask); },
            [](const Step::Alpha& s) -> Status { return check_mask(s.mask); },
            [](const auto&) -> Status { return {}; },
        },
        step.op);
}

std::string size_text(uint32_t w, uint32_t h) {
    return "[" + std::to_string(w) + ", " + std::to_string(h) + "]";
}

// Layers are never scaled to fit: a recipe must bring the working image to the layer's size with
// an earlier resize step.
Status check_layer(const pixels::Image& layer, const pixels::Image& working) {
    if (layer.width == working.width && layer.height == working.height) return {};
    return fail("Texture recipe layer size " + size_text(layer.width, layer.height) + " does not match " +
                size_text(working.width, working.height));
}

Result<pixels::Image> layer(const std::string& path, const pixels::Image& working, const Decode& decode) {
    pixels::Image image = MORVEK_TRY(decode(path));
    MORVEK_TRY(check_layer(image, working));
    return image;
}

// t / 32,640 with rounding.
constexpr uint32_t divide_32640(uint32_t t) { return (t + ((t + 16384) >> 8) + 16384) >> 15; }

// Adds the detail that `image` has over `smooth`, scaled by the gain, and leaves alpha alone. With
// 140 against 128 and a gain of 1.5, a working value of 100 becomes 118.
void grain(pixels::Image& work, const pixels::Image& image, const pixels::Image& smooth, double gain) {
    for (size_t i = 0; i < work.pixels.size(); i += 4)
        for (size_t k = 0; k < 3; ++k) {
            const double v =
                (double(image.pixels[i + k]) - double(smooth.pixels[i + k])) * gain + double(work.pixels[i + k]);
            // Ties to even, the default rounding mode's nearest.
            work.pixels[i + k] = uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
        }
}

void overlay(pixels::Image& work, const pixels::Image& layer) {
    for (size_t i = 0; i < work.pixels.size(); i += 4) {
        const uint32_t al = layer.pixels[i + 3];
        // Skipping an empty layer pixel also keeps the division below from meeting zero when both
        // alphas are 0; from here on t is at least 255.
        if (al == 0) continue;
        const uint32_t aw = work.pixels[i + 3];
        const uint32_t t = 255 * al + (255 - al) * aw;
        // Here t is the resulting alpha times 255, and 8323200 is 255 * 32640, so `wl` is the
        // layer's share of the colour in units of 1/32640. It cannot exceed 32640, so `ww` does
        // not wrap, and the product fits 32 bits even at alpha 255. Layer alpha 128 over an opaque
        // pixel gives t = 65025, wl = 16384 and ww = 16256, so 200 over 100 comes out as 150.
        const uint32_t wl = al * 8323200u / t;
        const uint32_t ww = 32640 - wl;
        for (size_t k = 0; k < 3; ++k)
            work.pixels[i + k] = uint8_t(divide_32640(wl * layer.pixels[i + k] + ww * work.pixels[i + k]));
        work.pixels[i + 3] = uint8_t((t + ((t + 128) >> 8) + 128) >> 8);
    }
}

void blend(pixels::Image& work, const pixels::Image& layer, float weight) {
    for (size_t i = 0; i < work.pixels.size(); i += 4)
        for (size_t k = 0; k < 3; ++k) {
            const float c = work.pixels[i + k];
            const float v = (float(layer.pixels[i + k]) - c) * weight + c;
            // The cast drops the fraction instead of rounding: halfway from 10 to 13 is 11.5 and
            // is stored as 11.
            work.pixels[i + k] = uint8_t(std::clamp(v, 0.0f, 255.0f));
        }
}

void mask_blend(pixels::Image& work, const pixels::Image& layer, const std::vector<uint8_t>& mask) {
    for (size_t p = 0; p < mask.size(); ++p) {
        const uint32_t m = mask[p];
        for (size_t k = 0; k < 3; ++k) {
            uint8_t& c = work.pixels[p * 4 + k];
            // Adding 127 rounds to nearest. Mask 0 keeps the working value and 255 takes the
            // layer's exactly; 128 between 100 and 200 gives 150.
            c = uint8_t((c * (255 - m) + layer.pixels[p * 4 + k] * m + 127) / 255);
        }
    }
}

// Composites the colour channels over a solid colour but keeps the alpha. As 128 * 255 is 32640,
// the two weights always fill the divisor: alpha 51 with value 200 over 0 gives 40.
void matte(pixels::Image& work, std::array<uint8_t, 3> color) {
    for (size_t i = 0; i < work.pixels.size(); i += 4) {
        const uint32_t a = work.pixels[i + 3];
        for (size_t k = 0; k < 3; ++k) {
            uint8_t& c = work.pixels[i + k];
            if (a == 0) {
                c = color[k];
            } else {
                const uint32_t w = 128 * a;
                c = uint8_t(divide_32640(w * c + (32640 - w) * color[k]));
            }
        }
    }
}

Status clear_alpha(pixels::Image& work, std::array<uint32_t, 4> rect) {
    const auto [x, y, w, h] = rect;
    // Once this passes, y + h and x + w in the loops cannot overflow, and a refused rectangle
    // leaves the image unchanged.
    if (numeric::saturating_add(x, w) > work.width || numeric::saturating_add(y, h) > work.height)
        return fail("Texture alpha rectangle leaves the image");
    for (uint32_t row = y; row < y + h; ++row)
        for (uint32_t col = x; col < x + w; ++col) work.pixels[(size_t(row) * work.width + col) * 4 + 3] = 0;
    return {};
}

Status run(const Step& step, pixels::Image& work, const pixels::Image& original, const Decode& decode) {
    return std::visit(
        RecipeVisit{
            [&](const Step::Opaque&) -> Status {
                for (size_t i = 3; i < work.pixels.size(); i += 4) work.pixels[i] = 255;
                return {};
            },
            [&](const Step::ClearAlpha& s) -> Status { return clear_alpha(work, s.rect); },
            [&](const Step::Resize& s) -> Status {
                work = resize::resize(work, s.size, s.filter);
                return {};
            },
            [&](const Step::Grain& s) -> Status {
                // Both files are decoded before either size is compared, so a decoding error in
                // the second is reported ahead of a size mismatch in the first.
                pixels::Image image = MORVEK_TRY(decode(s.image));
                pixels::Image smooth = MORVEK_TRY(decode(s.smooth));
                MORVEK_TRY(check_layer(image, work));
                MORVEK_TRY(check_layer(smooth, work));
                grain(work, image, smooth, s.gain);
                return {};
            },
            [&](const Step::Overlay& s) -> Status {
                overlay(work, MORVEK_TRY(layer(s.image, work, decode)));
                return {};
            },
            [&](const Step::Blend& s) -> Status {
                blend(work, MORVEK_TRY(layer(s.image, work, decode)), s.weight);
                return {};
            },
            [&](const Step::MaskBlend& s) -> Status {
                const pixels::Image image = MORVEK_TRY(layer(s.image, work, decode));
                mask_blend(work, image, MORVEK_TRY(s.mask.pixels(work, original, decode)));
                return {};
            },
            [&](const Step::Alpha& s) -> Status {
                // The mask is complete before any alpha is written, so a mask taken from the
                // current image reads the old alpha throughout.
                const std::vector<uint8_t> m = MORVEK_TRY(s.mask.pixels(work, original, decode));
                for (size_t p = 0; p < m.size(); ++p) work.pixels[p * 4 + 3] = m[p];
                return {};
            },
            [&](const Step::Matte& s) -> Status {
                matte(work, s.color);
                return {};
            },
        },
        step.op);
}

}  // namespace

Result<std::vector<uint8_t>> Mask::pixels(const pixels::Image& working, const pixels::Image& original,
                                          const Decode& decode) const {
    pixels::Image decoded;
    // `from` only borrows: it points at a caller's image or at `decoded`, which is declared
    // outside the branch so that it outlives it.
    const pixels::Image* from = &original;
    if (source.kind == Source::Kind::current) {
        from = &working;
    } else if (source.kind == Source::Kind::file) {
        decoded = MORVEK_TRY(decode(source.file));
        from = &decoded;
    }
    pixels::Image grey{from->width, from->height, std::vector<uint8_t>(from->pixels.size())};
    for (size_t i = 0; i + 3 < from->pixels.size(); i += 4) {
        const uint8_t* p = from->pixels.data() + i;
        // The luma weights add up to 65536 and 32768 rounds to nearest, so white stays 255 and
        // pure red becomes 76.
        uint32_t v = channel == Channel::alpha ? p[3]
                     : channel == Channel::red ? p[0]
                                               : (19595u * p[0] + 38470u * p[1] + 7471u * p[2] + 32768u) >> 16;
        // `before` remaps at the source's own size and `after` remaps the scaled result. They are
        // not interchangeable, since a filter mixes neighbouring values in between.
        if (!before.empty()) v = before[v];
        grey.pixels[i] = grey.pixels[i + 1] = grey.pixels[i + 2] = uint8_t(v);
        grey.pixels[i + 3] = 255;
    }
    // Passing through a smaller size discards detail that the second resize cannot restore. That
    // second one always runs, so the output has one entry per working pixel, as the callers' loops
    // assume.
    if (intermediate_size) grey = resize::resize(grey, *intermediate_size, filter);
    grey = resize::resize(grey, {working.width, working.height}, filter);
    std::vector<uint8_t> out(size_t(working.width) * working.height);
    for (size_t p = 0; p < out.size(); ++p) {
        const uint8_t v = grey.pixels[p * 4];
        out[p] = after.empty() ? v : after[v];
    }
    return out;
}

Status Recipe::validate() const {
    if (steps.empty() || steps.size() > 16) return fail("A texture recipe needs 1–16 operations");
    // Before the first step there is no working image to start from.
    if (base.kind == Source::Kind::current) return fail("A texture recipe cannot start from current");
    for (const Step& step : steps) MORVEK_TRY(check_step(step));
    for (const std::string& path : files()) MORVEK_TRY(pack::validate_path(path));
    return {};
}

// `validate` checks paths through this list, so an operation that gains a file must add it here or
// its path goes unchecked.
std::vector<std::string> Recipe::files() const {
    std::vector<std::string> out;
    const auto source = [&](const Source& s) {
        if (s.kind == Source::Kind::file) out.push_back(s.file);
    };
    source(base);
    for (const Step& step : steps)
        std::visit(RecipeVisit{
                       [&](const Step::Grain& s) {
                           out.push_back(s.image);
                           out.push_back(s.smooth);
                       },
                       [&](const Step::Overlay& s) { out.push_back(s.image); },
                       [&](const Step::Blend& s) { out.push_back(s.image); },
                       [&](const Step::MaskBlend& s) {
                           out.push_back(s.image);
                           source(s.mask.source);
                       },
                       [&](const Step::Alpha& s) { source(s.mask.source); },
                       [](const auto&) {},
                   },
                   step.op);
    return out;
}

Result<pixels::Image> Recipe::apply(const pixels::Image& original, const Decode& decode) const {
    MORVEK_TRY(validate());
    // The working image is separate from `original`, so a mask that asks for the original still
    // gets the first pixels after any number of steps, even when the base is a file.
    pixels::Image work = base.kind == Source::Kind::file ? MORVEK_TRY(decode(base.file)) : original;
    for (const Step& step : steps) MORVEK_TRY(run(step, work, original, decode));
    return work;
}

}  // namespace morvek_pc::visuals::texture_recipe
