#include "pc/morvek2/native/presentation/title/drawing.h"

#include <cstdlib>
#include <span>
#include <utility>

#include "pc/frontend/raster.h"
#include "pc/morvek2/native/presentation/artwork.h"

namespace morvek_pc::morvek2::native::presentation::title {

namespace {

using frontend::raster::Blend;
using morvek_assets::frontend::Image;

constexpr float kNeutral = 128;

// A sprite record's source rectangle placed by its centre on the screen.
frontend::raster::Sprite placed(const morvek_assets::morvek2::selection::Sprite& record, const Image& image,
                                uint32_t source_y, uint32_t height) {
    return {.source_x = 0,
            .source_y = source_y,
            .width = uint32_t(image.width),
            .height = height,
            .position = {float(record.x) - float(kCanvasWidth) / 2, float(record.y) - float(kCanvasHeight) / 2},
            .image = &image};
}

}  // namespace

morvek_assets::Result<Drawing> Drawing::create(const native::title::Title& title, const settings::Graphics& graphics) {
    Drawing drawing;
    drawing.artwork = std::make_shared<const frontend::draw::Replacements>(
        MORVEK_TRY(artwork::load(std::span<const Image>(title.resources.images), graphics)));
    drawing.frame = build(title, drawing.artwork);
    drawing.revision = title.state.revision;
    return drawing;
}

void Drawing::update(const native::title::Title& title) {
    if (title.state.revision == revision) return;
    frame = build(title, artwork);
    revision = title.state.revision;
}

SharedFrame build(const native::title::Title& title, const frontend::draw::SharedReplacements& artwork) {
    const auto& images = title.resources.images;
    const auto& sprites = title.resources.sprites;
    const native::title::State& state = title.state;
    // Only a loaded title has its six sprites.
    if (sprites.size() < native::title::kSprites) return empty_frame(artwork);
    auto canvas = frontend::raster::Canvas::create(kCanvasWidth);
    canvas.frame = frontend::draw::Frame::create({kCanvasWidth, kCanvasHeight}, artwork);

    const auto whole = [&](size_t index, std::array<float, 3> light) {
        const Image& image = images[sprites[index].sheet];
        frontend::raster::Sprite sprite = placed(sprites[index], image, 0, uint32_t(image.height));
        sprite.light = light;
        canvas.sprite(sprite);
    };
    whole(0, {kNeutral, kNeutral, kNeutral});
    const std::array<float, 3> logo{float(state.logo[0]), float(state.logo[1]), float(state.logo[2])};
    whole(1, logo);
    whole(2, logo);
    if (state.menu_open) {
        for (size_t k = 0; k < native::title::kEntries; ++k) {
            const auto& record = sprites[native::title::kFirstEntry + k];
            const Image& image = images[record.sheet];
            // The loader refuses an entry without strips.
            const uint32_t strips = record.period == 0 ? 1 : record.period;
            const uint32_t strip = uint32_t(image.height) / strips;
            frontend::raster::Sprite sprite = placed(record, image, uint32_t(record.step) * strip, strip);
            const bool chosen = !state.timed_out && k == size_t(state.choice);
            sprite.light = chosen ? std::array<float, 3>{kNeutral, kNeutral, kNeutral}
                                  : std::array<float, 3>{kNeutral, 0, 0};
            sprite.blend = chosen ? Blend::Opaque : Blend::Add;
            canvas.sprite(sprite);
        }
    }
    canvas.fade((std::abs(int32_t(state.fade)) + 1) / 2);
    return std::make_shared<const frontend::draw::Frame>(std::move(*canvas.frame));
}

}  // namespace morvek_pc::morvek2::native::presentation::title
