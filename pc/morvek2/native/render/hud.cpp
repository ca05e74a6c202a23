/*
 * Turns the simulation's HUD primitives into screen surfaces and, for digits and the bleeding
 * status, into text. Sprites pass through three steps: a table entry and blend mode are chosen,
 * the quad is placed and optionally given replacement artwork, and its vertices are marked as
 * interface and moved by the layout. The artwork is prepared beforehand and keyed by the same
 * table entries the drawing looks up. Digits can go either way, so the drawing and the text side
 * must agree on which ones become text. Table lengths are checked before any fixed index is used.
 */
#include "pc/morvek2/native/render/hud.h"

#include <cmath>
#include <numbers>
#include <string>
#include <variant>

#include "assets/morvek2/effects.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/session.h"
#include "pc/render_effects/bandage.h"
#include "pc/renderer/materials.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::render::hud {

namespace {

namespace image = morvek_core::morvek2::hud::image;
namespace rm = render_mesh;
using morvek_assets::texture::Image;

// 4096 units make one degree, so a quarter turn is 368640.
constexpr float kAngleUnit = 1.0f / 4096.0f;  // of a degree
// A stored scale of 4096 is 1.0, and 2048 is half size.
constexpr float kScaleUnit = 1.0f / 4096.0f;
// Dividing by 128 makes 128 the neutral colour; 255 comes to about 1.99, so a sprite can be
// brighter than its texture.
constexpr float kFullColour = 128.0f;
constexpr uint8_t kCompleteFade = 255;

// The artwork candidates: the HUD's item entries, then the glyph and aim
// images of the effect table.
constexpr size_t kFirstArtworkItem = 34;
// The first item picture; the item number is added to it, so item 3 uses entry 45.
constexpr size_t kItemImage = 42;
constexpr size_t kSelectionImage = 63;
constexpr size_t kPlayerFrameImage = 34;
constexpr size_t kPlayerFillImage = 40;
constexpr size_t kEnemyFrameImage = 35;
constexpr size_t kEnemyFillImage = 41;
// The first of the ki pictures; the level is added to it, so level 2 uses entry 38.
constexpr size_t kKiImage = 36;
// One picture in the effect table that holds the digits side by side, each one glyph width apart.
constexpr size_t kDigitImage = 27;
constexpr size_t kAimImage = 30;
constexpr uint16_t kGlyphWidth = 4;
constexpr uint16_t kGlyphHeight = 5;

// The breath bar: left end, height and colour.
constexpr float kBreathLeft = -113.0f;
constexpr float kBreathY = 84.0f;
constexpr float kBreathHeight = 2.0f;
constexpr std::array<float, 3> kBreathColour{32.0f / 255.0f, 64.0f / 255.0f, 128.0f / 255.0f};
constexpr float kBandageScale = 0.75f;

// Digit texts against the glyph they replace.
constexpr float kDigitRise = 5.0f;
constexpr float kDigitSize = 6.75f;
constexpr float kDigitWidth = 4.5f;

// The bleeding line and the bandage prompt.
constexpr float kStatusX = -145.0f;
// The line starts at -145 and may be 290 wide, so it can run to 145, evenly about the centre.
constexpr float kStatusY = -65.0f;
constexpr float kStatusSize = 8.0f;
constexpr float kStatusWidth = 290.0f;
// The furthest right the prompt's centre may go. With a width of 70 it then ends at 155, inside
// the 160 that half of a 320-wide screen allows.
constexpr float kPromptRight = 120.0f;
constexpr float kPromptY = 62.0f;
constexpr float kPromptWidth = 70.0f;
constexpr std::array<float, 3> kBleedingColour{1.0f, 0.4f, 0.35f};
constexpr std::array<float, 3> kCalmColour{0.8f, 0.8f, 0.8f};

morvek_assets::Error too_short() { return morvek_assets::fail("Morvek 2 HUD sprite table too short"); }

// Must pass before `texture` is called, which reads fixed entries without checks of its own.
bool tables_hold(const morvek_assets::morvek2::effects::Sprites& sprites) {
    return sprites.items.size() >= kItemEntries && sprites.effects.size() >= kEffectEntries;
}

// A sprite's texture and blend mode.
struct Texture {
    Image entry;
    uint8_t blend = kOpaque;
    // Glyphs are centred by a different rule from other sprites, which `draw_sprite` selects by
    // this flag.
    bool glyph = false;
};

// `digit` is the same picture already tested for being a digit, or null. A digit is cut from the
// shared digit picture, while the other kinds pick an entry and blend mode by type.
Result<Texture> texture(const morvek_assets::morvek2::effects::Sprites& sprites, const image::Digit* digit,
                        const morvek_core::morvek2::hud::Image& picture) {
    const auto& items = sprites.items;
    const auto& effects = sprites.effects;
    if (digit) {
        Image glyph = effects[kDigitImage];
        // Digit 7 starts 28 texels right of the picture's left edge. Page and palette stay those
        // of the whole picture.
        glyph.uv[0] = uint8_t(glyph.uv[0] + kGlyphWidth * digit->digit);
        glyph.width = kGlyphWidth;
        glyph.height = kGlyphHeight;
        return Texture{glyph, kOpaque, true};
    }
    return std::visit(
        [&](const auto& i) -> Result<Texture> {
            using T = std::decay_t<decltype(i)>;
            // The limit is the table size less the base entry: with 64 entries, item 21 is the
            // last accepted and 22 is refused. The subtraction is unsigned and would wrap for a
            // table shorter than the base, which the length check made earlier rules out.
            if constexpr (std::is_same_v<T, image::Item>) {
                // The item number comes from the simulation; an entry past the
                // table is refused, not read.
                if (i.item >= items.size() - kItemImage) return too_short();
                return Texture{items[kItemImage + i.item], kOpaque, false};
            } else if constexpr (std::is_same_v<T, image::Selection>) {
                return Texture{items[kSelectionImage], kAdd, false};
            } else if constexpr (std::is_same_v<T, image::PlayerFrame>) {
                return Texture{items[kPlayerFrameImage], kOpaque, false};
            } else if constexpr (std::is_same_v<T, image::PlayerFill>) {
                return Texture{items[kPlayerFillImage], kOpaque, false};
            } else if constexpr (std::is_same_v<T, image::EnemyFrame>) {
                return Texture{items[kEnemyFrameImage], kOpaque, false};
            } else if constexpr (std::is_same_v<T, image::EnemyFill>) {
                return Texture{items[kEnemyFillImage], kOpaque, false};
            } else if constexpr (std::is_same_v<T, image::Ki>) {
                // The level is bounded like the item number, since it too is added to a base
                // entry.
                if (i.level >= items.size() - kKiImage) return too_short();
                return Texture{items[kKiImage + i.level], kAdd, false};
            } else if constexpr (std::is_same_v<T, image::Aim>) {
                return Texture{effects[kAimImage], kHalf, false};
            } else {
                // Digits and the bandage are handled by the caller.
                return too_short();
            }
        },
        picture);
}

// Divides each channel without clamping, so results above 1 are passed on.
std::array<float, 3> scaled(const std::array<uint8_t, 3>& colour, float scale) {
    return {float(colour[0]) / scale, float(colour[1]) / scale, float(colour[2]) / scale};
}

// Marks an element's surfaces as HUD and places them from the element's
// reference point.
void mark_ui(std::span<render_effects::Surface> surfaces, const render_effects::HudLayout& layout,
             std::array<float, 2> element) {
    // All vertices are placed with the same reference point, so the element moves as one piece.
    // Positions are overwritten, so a surface may pass through here only once; callers hand in
    // just the ones they have added.
    for (auto& surface : surfaces)
        for (rm::Vertex& v : surface.vertices) {
            v.flags |= rm::UI;
            const auto [x, y] = layout.place({v.position[0], v.position[1]}, element);
            v.position[0] = x;
            v.position[1] = y;
        }
}

void draw_sprite(Builder& builder, const morvek_core::morvek2::hud::Sprite& sprite, const Texture& t,
                 const Artwork& artwork, const render_effects::HudLayout& layout) {
    const Image& entry = t.entry;
    // A bar gives its own width to show how full it is; without one the whole image is drawn.
    const float w = sprite.width ? float(*sprite.width) : float(entry.width);
    const float h = float(entry.height);
    const float s = float(sprite.scale) * kScaleUnit;
    // `position` is the centre of the whole image: a narrower bar keeps
    // its left edge.
    const float ox = t.glyph ? w / 2.0f - 2.0f : w / 2.0f - float(entry.width >> 1);
    // For an image 64 wide shown at 32, ox is 16 - 32 = -16: the centre moves 16 left and the left
    // edge stays at -32, as for the full image. A 4 by 5 glyph gets offsets of 0 and -0.5.
    const float oy = t.glyph ? h / 2.0f - 3.0f : h / 2.0f - float(entry.height >> 1);
    const float a = float(sprite.rotation) * kAngleUnit * std::numbers::pi_v<float> / 180.0f;
    // The offset is scaled and then turned with the sprite, so a rotated bar still pivots on its
    // position. Turned by 90 degrees, an offset of (-16, 0) becomes (0, -16).
    const float dx = s * ox, dy = s * oy;
    const float cx = float(sprite.position[0]) + dx * std::cos(a) - dy * std::sin(a);
    const float cy = float(sprite.position[1]) + dy * std::cos(a) + dx * std::sin(a);
    Image drawn = entry;
    // The texture is cut to the drawn width as well, so a half-full bar shows the left half of its
    // picture and is not squeezed. The uncut entry is kept for the artwork lookup below.
    drawn.width = uint16_t(w);
    // An index and not a pointer, because adding surfaces may move the vector's storage; the span
    // is taken only afterwards.
    const size_t before = builder.surfaces.size();
    builder.screen_sprite({cx, cy, kDepth}, {w, h}, {s, s}, sprite.rotation, scaled(sprite.color, kFullColour), drawn,
                          t.blend);
    auto added = std::span(builder.surfaces).subspan(before);
    if (const auto found = artwork.slots.find(entry); found != artwork.slots.end()) {
        for (auto& surface : added)
            for (rm::Vertex& v : surface.vertices) {
                v.material = found->second;
                // Texture coordinates are rebased from texels to -0.5 to 0.5 across the full
                // original image. With a left edge at 32 and a width of 64, texel 32 becomes -0.5
                // and 96 becomes 0.5; a bar cut at texel 64 ends at 0, the middle of the
                // replacement.
                v.uv = {(v.uv[0] - float(entry.uv[0])) / float(entry.width) - 0.5f,
                        (v.uv[1] - float(entry.uv[1])) / float(entry.height) - 0.5f};
            }
    }
    // Uses the sprite's own position, not the shifted centre, so a bar's reference point does not
    // wander as it empties.
    mark_ui(added, layout, {float(sprite.position[0]), float(sprite.position[1])});
}

// The fade is subtracted, like the mission's subtractive screen tint, so weak channels go out
// first: at 0.5, a channel of 1.0 becomes 0.5 while 0.35 becomes -0.15. Negative values are handed
// on as they are.
std::array<uint8_t, 4> faded(const std::array<float, 3>& colour, float fade) {
    return fonts::color(colour[0] - fade, colour[1] - fade, colour[2] - fade);
}

}  // namespace

// Finds replacements by content: each candidate's pixels give an identity, the pack is asked for
// those identities, and matches are bound as materials under the original table entry.
Result<Artwork> Artwork::create(const morvek_assets::morvek2::effects::Sprites& sprites,
                                const settings::Graphics& graphics, renderer::materials::Materials& materials) {
    Artwork out;
    // Without a pack the result is empty, which is no error: every lookup in `draw_sprite` misses
    // and the game's own textures are used.
    if (!graphics.asset_pack) return out;
    if (!tables_hold(sprites)) return too_short();
    std::vector<Image> images(sprites.items.begin() + kFirstArtworkItem, sprites.items.begin() + kItemEntries);
    images.push_back(sprites.effects[kDigitImage]);
    images.push_back(sprites.effects[kAimImage]);

    // Runs parallel to `images`, one identity for each picture in the same order; the binding loop
    // below pairs the two by index.
    std::vector<std::string> identities;
    std::map<std::string, visuals::pixels::Image> originals;
    for (const Image& picture : images) {
        const auto region = visuals::catalog::Region::sprite(sprites.vram, picture);
        std::vector<uint8_t> pixels = region.pixels(sprites.vram);
        // The identity must be taken before the next line moves the pixels away. Pictures with the
        // same identity share one entry in `originals` but still get a slot each.
        std::string identity = visuals::catalog::image_id({region.width, region.height}, pixels);
        originals.insert_or_assign(identity, visuals::pixels::Image{region.width, region.height, std::move(pixels)});
        identities.push_back(std::move(identity));
    }
    const auto pack = MORVEK_TRY(visuals::pack::Pack::morvek2_interface(originals));
    for (size_t i = 0; i < images.size(); ++i) {
        const auto replaced = pack.textures.find(identities[i]);
        // A picture the pack does not replace gets no slot and keeps its original texture.
        if (replaced == pack.textures.end()) continue;
        const visuals::models::Material material{identities[i] + ":interface", replaced->second, std::nullopt,
                                                 std::nullopt};
        out.slots.insert_or_assign(images[i], materials.bind_style(material, 0));
    }
    return out;
}

// Surfaces are added as the walk goes, so on an error those of the primitives already handled
// remain in the builder.
Status append(Builder& builder, const morvek_assets::morvek2::effects::Sprites& sprites,
              std::span<const Primitive> primitives, bool digits_as_text, const Artwork& artwork,
              const render_effects::HudLayout& layout) {
    if (!tables_hold(sprites)) return too_short();
    // Walked from last to first, as in `text`, so the last primitive's surfaces enter the list
    // first. They share one depth, so this order is worth keeping.
    for (auto it = primitives.rbegin(); it != primitives.rend(); ++it) {
        // The breath bar.
        if (const auto* breath = std::get_if<morvek_core::morvek2::hud::Breath>(&*it)) {
            const float r = float(breath->gauge);
            const size_t before = builder.surfaces.size();
            // The bar grows to the right from a fixed left end: a gauge of 100 has its centre at
            // -63 and spans -113 to -13.
            const float centre = r * 0.5f + kBreathLeft;
            builder.screen_sprite({centre, kBreathY, kDepth}, {r, kBreathHeight}, {1.0f, 1.0f}, 0, kBreathColour,
                                  std::nullopt, kOpaque);
            mark_ui(std::span(builder.surfaces).subspan(before), layout, {centre, kBreathY});
            continue;
        }
        const auto& sprite = std::get<morvek_core::morvek2::hud::Sprite>(*it);
        // The bandage, painted rather than textured.
        if (std::holds_alternative<image::Bandage>(sprite.image)) {
            const size_t before = builder.surfaces.size();
            render_effects::bandage::draw_at(builder.surfaces, {float(sprite.position[0]), float(sprite.position[1])},
                                             float(sprite.scale) * kScaleUnit * kBandageScale,
                                             scaled(sprite.color, kFullColour));
            auto added = std::span(builder.surfaces).subspan(before);
            // The bandage painter is given no depth, so its surfaces are set to the one the rest
            // of the HUD uses.
            for (auto& surface : added) surface.depth = kDepth;
            mark_ui(added, layout, {float(sprite.position[0]), float(sprite.position[1])});
            continue;
        }
        // Upright digits may come as text instead.
        const auto* digit = std::get_if<image::Digit>(&sprite.image);
        // Must match the test in `text`. If it let through a digit that is also written as text,
        // the digit would appear twice; rotated digits are left to the sprite path because the
        // text carries no rotation.
        if (digit && digits_as_text && sprite.rotation == 0 && sprite.scale > 0) continue;
        draw_sprite(builder, sprite, MORVEK_TRY(texture(sprites, digit, sprite.image)), artwork, layout);
    }
    return {};
}

// The text does not go through the builder, so the fade surface made there cannot darken it; the
// same fade is worked into each colour here instead.
std::vector<fonts::Text> text(std::span<const Primitive> primitives, std::optional<uint8_t> fade,
                              const render_effects::HudLayout& layout) {
    std::vector<fonts::Text> out;
    // An absent fade does not equal 255, so it continues and counts as zero below.
    if (fade == kCompleteFade) return out;
    const float dim = float(fade.value_or(0)) / 255.0f;
    for (auto it = primitives.rbegin(); it != primitives.rend(); ++it) {
        const auto* sprite = std::get_if<morvek_core::morvek2::hud::Sprite>(&*it);
        if (!sprite) continue;
        const auto* digit = std::get_if<image::Digit>(&sprite->image);
        const float s = float(sprite->scale) * kScaleUnit;
        if (!digit || sprite->rotation != 0 || !(s > 0.0f)) continue;
        // A black digit would give text without any brightness, so none is made.
        if (sprite->color == std::array<uint8_t, 3>{}) continue;
        // Placed from the glyph's own point, as its sprite would be.
        const float x = float(sprite->position[0]), y = float(sprite->position[1]);
        // The text's anchor is raised above the glyph's point in proportion to the scale. At twice
        // the size the rise is 10, the text size 13.5 and the width limit 9, the last two before
        // the layout's own scale.
        const auto [px, py] = layout.place({x, y - kDigitRise * s}, {x, y});
        out.push_back({.text = std::string(1, char('0' + digit->digit)),
                       .x = px,
                       .y = py,
                       .color = faded(scaled(sprite->color, kFullColour), dim),
                       .size = kDigitSize * s * layout.scale(),
                       .max_width = kDigitWidth * s * layout.scale(),
                       .centred = true});
    }
    return out;
}

std::vector<fonts::Text> bleeding_text(const Session& session, const render_effects::HudLayout& layout) {
    std::vector<fonts::Text> out;
    const auto& world = session.world;
    const auto* hero = world.player();
    // Nothing is shown without a player, without a bleeding record or after death. The checks
    // below also hide the line outside free play, under a complete fade and while the director is
    // active.
    if (!hero || !hero->bleeding || hero->health <= 0) return out;
    if (!world.free_play() || world.mission.fade == kCompleteFade) return out;
    if (session.director && session.director->director.active()) return out;
    const float dim = float(world.mission.fade.value_or(0)) / 255.0f;
    const auto& wound = *hero->bleeding;

    // The status.
    std::string status = "No bleeding";
    if (wound.active && wound.remaining > 0) {
        // Rounds up, so a single remaining update still reads 1 s and the countdown does not show
        // 0 while the wound is timed.
        const uint32_t seconds = (wound.remaining + morvek_core::game::bleeding::kUpdatesPerSecond - 1) /
                                 morvek_core::game::bleeding::kUpdatesPerSecond;
        status = "Bleeding · " + std::to_string(seconds) + " s";
    } else if (wound.active) {
        // An active wound with nothing remaining has no countdown to show.
        status = "Bleeding until treated";
    }
    // The line with the bandage count.
    out.push_back(fonts::placed({.text = status + " · " + std::to_string(wound.bandages) + " bandages",
                          .x = kStatusX,
                          .y = kStatusY,
                          .color = faded(wound.active ? kBleedingColour : kCalmColour, dim),
                          .size = kStatusSize,
                          .max_width = kStatusWidth,
                          .centred = false},
                         layout));
    // The prompt beside the bandage icon.
    if (world.controls.hud.bandage_selected) {
        // The prompt needs the icon's position, so the frame is searched for the first bandage
        // sprite; if there is none, no prompt is added.
        for (const auto& primitive : world.controls.hud.frame) {
            const auto* sprite = std::get_if<morvek_core::morvek2::hud::Sprite>(&primitive);
            if (!sprite || !std::holds_alternative<image::Bandage>(sprite->image)) continue;
            // The prompt follows the icon sideways only up to the right limit: an icon at 90 puts
            // it at 90, one at 140 puts it at 120. Its height is fixed.
            out.push_back(fonts::placed({.text = "Bandage",
                                  .x = std::min(float(sprite->position[0]), kPromptRight),
                                  .y = kPromptY,
                                  .color = faded({1.0f, 1.0f, 1.0f}, dim),
                                  .size = kStatusSize,
                                  .max_width = kPromptWidth,
                                  .centred = true},
                                 layout));
            break;
        }
    }
    return out;
}

}  // namespace morvek_pc::morvek2::native::render::hud
