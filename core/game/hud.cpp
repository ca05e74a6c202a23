/*
 * Builds an update's screen sprites from the focus actor, the strain value and the clock, and
 * separately the minimap's image and marks. Hud::step empties the sprite list, moves the item
 * cursor, appends the panel, the gauges and the strain indicator, then adds the list's packet cost
 * to the shared byte counter. request_life only fills timed slots, which later steps draw and
 * count down. Map::step appends to the list it is given and adds its own cost, so on Hud's list it
 * has to run after Hud::step.
 */
#include "core/game/hud.h"

#include <utility>

#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/effects/effects.h"
#include "core/items/items.h"
#include "core/math/math.h"
#include "core/scene.h"

namespace morvek_core::hud {

namespace {

namespace w = morvek_assets::wrap;
using morvek_assets::texture::Image;
using Images = std::vector<Image>;
using Point = std::array<int16_t, 2>;

constexpr uint16_t kHoldPanel = 0x0010;  // held: the cursor stays
constexpr uint16_t kPanelBack = 0x0002;
constexpr uint16_t kPanelForward = 0x0001;
// Panel slots 0 to 24 are item kinds; 25 stands for aiming and 26 for the bandages.
constexpr size_t kAimSlot = 25;
constexpr size_t kBandageSlot = 26;
constexpr int16_t kPanelX = 140;
constexpr int16_t kIconY = 92;
constexpr int16_t kDigitY = 100;
constexpr int16_t kDigitStep = 6;
constexpr int16_t kDigitsFromIcon = 22;
constexpr int16_t kSlotStep = 20;
// 24576 / 4096 = 6 degrees a step, in the unit of Sprite::rotation.
constexpr int32_t kSpinStep = 0x6000;
constexpr int16_t kOtherIconScale = 2730;
constexpr int32_t kStrainLimit = 20000;
constexpr uint8_t kFlashColor = 230;
constexpr int32_t kMapStart = 160;
constexpr int32_t kMapStep = 40;
constexpr uint8_t kTrailColor = 60;
constexpr std::array<uint8_t, 3> kPlayerMark{20, 20, 200};
constexpr std::array<uint8_t, 3> kRiceMark{200, 20, 20};
constexpr uint32_t kSpriteBytes = 24;
constexpr uint32_t kTransformBytes = 16;
constexpr uint32_t kMapBytes = 56;
constexpr uint32_t kLineBytes = 16;

// The result points into `images`, so it holds only while that vector is neither resized nor
// destroyed.
morvek_assets::Result<const Image*> picture(const Images& images, size_t index) {
    if (index >= images.size()) return morvek_assets::fail("Incomplete HUD image table");
    return &images[index];
}

bool bleeding_off(const actor::Actor& a) { return !a.bleeding; }
uint16_t bandages(const actor::Actor& a) { return a.bleeding ? a.bleeding->bandages : 0; }

// One glyph of the digit strip, pivoted at the strip's centre.
Sprite digit(const Image& strip, int32_t d, Point at) {
    // Order matters: make takes the pivot from the full strip, before the width is cut to one
    // glyph. Digit 7 then starts 28 texels in.
    Sprite s = Sprite::make(strip, at);
    s.image.width = 4;
    s.image.uv[0] = w::to_u8(int32_t(strip.uv[0]) + 4 * d);
    return s;
}

// The digits of a count, least significant first, leftward from x.
void count(std::vector<Sprite>& out, const Image& strip, uint32_t value, int16_t x, int16_t y) {
    // The body runs before the test, so 0 still draws one digit. 120 at x = 162 draws 0 at 162, 2
    // at 156 and 1 at 150.
    do {
        out.push_back(digit(strip, int32_t(value % 10), {x, y}));
        x = w::to_i16(x - kDigitStep);
        value /= 10;
    } while (value != 0);
}

Sprite highlight(const Image& image, int16_t x, int32_t spin) {
    Sprite s = Sprite::make(image, {x, kIconY});
    s.rotation = spin;
    s.blend = 2;
    s.depth = 1;
    return s;
}

}  // namespace

morvek_assets::Result<Hud> Hud::create(const morvek_assets::executable::Executable& exe) {
    Hud hud;
    hud.styles = MORVEK_TRY(morvek_assets::hud::life_styles(exe));
    return hud;
}

morvek_assets::Status Hud::check(const Images& images) const {
    // The gauge pictures need their own test because their indices come from the executable's
    // styles, not from the constants in the header.
    bool whole = images.size() >= kHudImages;
    for (const auto& style : styles)
        whole = whole && style.frame_image < images.size() && style.bar_image < images.size();
    if (!whole) return morvek_assets::fail("Incomplete HUD image table");
    return {};
}

void Hud::request_life(size_t id, int16_t value, int16_t max) {
    LifeRequest* slot = nullptr;
    // A slot is this actor's only while its timer runs; an expired slot with the same id goes
    // through the free-slot search like any other.
    for (LifeRequest& r : requests)
        if (r.timer >= 1 && r.id == id) {
            slot = &r;
            break;
        }
    if (slot == nullptr)
        for (LifeRequest& r : requests)
            if (r.timer <= 0) {
                slot = &r;
                break;
            }
    if (slot == nullptr) return;
    slot->id = id;
    slot->value = value;
    slot->max = max < 1 ? int16_t(1) : max;
    // A gauge at zero shows for 100 steps, any other for 300; a repeated request restarts the
    // timer.
    slot->timer = value != 0 ? 300 : 100;
}

morvek_assets::Status Hud::life(const Images& images, Point position, int16_t value, int16_t max, size_t style,
                                int32_t clock) {
    if (style >= styles.size()) return morvek_assets::fail("Missing life gauge style");
    const morvek_assets::hud::LifeStyle& s = styles[style];
    // All three pictures are resolved before the first push, so a missing one fails without
    // leaving half a gauge in `sprites`.
    const Image* strip = MORVEK_TRY(picture(images, kDigitImage));
    const Image* frame = MORVEK_TRY(picture(images, s.frame_image));
    const Image* bar = MORVEK_TRY(picture(images, s.bar_image));

    // The loop ends after the last digit, negative values included.
    int32_t v = value;
    int16_t x = w::to_i16(position[0] + s.readout[0]);
    const int16_t y = w::to_i16(position[1] + s.readout[1]);
    while (true) {
        sprites.push_back(digit(*strip, v % 10, {x, y}));
        if (v >= -9 && v <= 9) break;
        v /= 10;
        x = w::to_i16(x - kDigitStep);
    }

    Sprite f = Sprite::make(*frame, position);
    f.pivot = {0, 0};
    f.rotation = s.sprite_word;
    f.blend = 1;
    f.depth = 1;
    sprites.push_back(f);

    Sprite b = Sprite::make(*bar, position);
    b.pivot = {0, 0};
    b.rotation = s.sprite_word;
    // Multiplying first keeps the fraction: length 80, value 25 and maximum 100 add 2000 / 100 =
    // 20 to the base. The player's maximum arrives unclamped, unlike a request's, so the divisor
    // is held at 1 or more.
    const int32_t span = int32_t(s.bar_length) * value / (max < 1 ? 1 : int32_t(max));
    b.image.height = w::to_u16(int32_t(s.bar_base) + span);
    if ((clock & 1) != 0 && value <= max / 4) b.color = {kFlashColor, kFlashColor, kFlashColor};
    b.blend = 2;
    sprites.push_back(b);
    return {};
}

std::optional<Point> Hud::bandage_position(const actor::Actor& focus) {
    if (bleeding_off(focus) || bandages(focus) == 0) return std::nullopt;
    int16_t owned = 0;
    // Follows the spacing of step's icon loop, so the two must change together: three owned items
    // give 140 - 60 = 80.
    for (uint8_t c : focus.inventory)
        if (c != 0) ++owned;
    return Point{int16_t(kPanelX - kSlotStep * owned), kIconY};
}

morvek_assets::Status Hud::step(const actor::Actor& focus, int32_t strain, int32_t clock, const Context& context) {
    const Images& images = *context.assets.images;
    const Image* strip = MORVEK_TRY(picture(images, kDigitImage));
    const Image* ring = MORVEK_TRY(picture(images, kHighlightImage));

    sprites.clear();
    const bool off = bleeding_off(focus);
    const size_t n = off ? 26 : 27;
    // The bandage slot exists only while the actor has bleeding state; once that is gone, a cursor
    // of 26 wraps to 0.
    cursor %= n;

    const auto available = [&](size_t k) {
        if (k < kAimSlot) return focus.inventory[k] != 0;
        if (k == kAimSlot) return focus.aiming;
        return bandages(focus) != 0;
    };
    if ((focus.pad.held & kHoldPanel) == 0) {
        size_t step = 0;
        // Back is a step of n - 1 modulo n, which avoids an unsigned subtraction below zero: from
        // 0 with n = 26, (0 + 25) % 26 = 25. If both buttons trigger, back wins.
        if ((focus.pad.trigger & kPanelBack) != 0)
            step = n - 1;
        else if ((focus.pad.trigger & kPanelForward) != 0)
            step = 1;
        if (step != 0) {
            const size_t start = cursor;
            // Skips unavailable slots and stops after one lap at the latest, so with nothing else
            // available the cursor ends where it began. The sound plays even then.
            do cursor = (cursor + step) % n;
            while (!available(cursor) && cursor != start);
            context.effects.sounds.emplace_back(math::Vector3<int32_t>{0, 0, 0}, kCursorSound);
        }
    }

    // Stays empty unless the cursor rests on an owned item; the aiming and bandage slots select
    // nothing.
    selected.reset();
    int16_t x = kPanelX;
    for (size_t k = 0; k < kAimSlot; ++k) {
        const uint8_t c = focus.inventory[k];
        // An empty slot takes no room, so the icons close up, running leftward from kPanelX.
        if (c == 0) continue;
        // A count of 255 gets its icon but no number.
        if (c != 255) count(sprites, *strip, c, int16_t(x + kDigitsFromIcon), kDigitY);
        const bool current = k == cursor;
        if (current) {
            spin = w::sub32(spin, kSpinStep);
            sprites.push_back(highlight(*ring, x, spin));
            selected = items::kind::Kind(k);
        }
        // Kinds 20 to 24 land on pictures 35 to 39, which kinds 15 to 19 use as well.
        const Image* icon = MORVEK_TRY(picture(images, k >= 20 ? kHighIconImage : kIconImage + k));
        Sprite s = Sprite::make(*icon, {x, kIconY});
        if (!current) s.scale = {kOtherIconScale, kOtherIconScale};
        sprites.push_back(s);
        x = int16_t(x - kSlotStep);
    }

    // x now equals the one bandage_position reports. This slot draws a number and the highlight,
    // but no icon.
    if (!off && bandages(focus) != 0) {
        count(sprites, *strip, bandages(focus), int16_t(x + kDigitsFromIcon), kDigitY);
        if (cursor == kBandageSlot) {
            spin = w::sub32(spin, kSpinStep);
            sprites.push_back(highlight(*ring, x, spin));
        }
    }

    MORVEK_TRY(life(images, {-148, 105}, focus.health, focus.max_health, 0, clock));
    // Each slot has a fixed place, at x = -140, -80, -20, 40 and 100. The timer drops only after
    // drawing, so a request of 300 is drawn in 300 steps.
    for (size_t i = 0; i < kLifeRequests; ++i) {
        LifeRequest& r = requests[i];
        if (r.timer <= 0) continue;
        MORVEK_TRY(life(images, {int16_t(-140 + 60 * int16_t(i)), -90}, r.value, r.max, 1, clock));
        --r.timer;
    }

    if (strain <= kStrainLimit) {
        size_t image = kStrainImage;
        // u is the indicator's strength: 20000 at zero strain and below, falling to 0 as strain
        // climbs to the limit. Above the limit nothing is drawn.
        int32_t u = kStrainLimit;
        if (strain == 0) {
            image = kStrainImage + 2;
        } else if (strain <= -kStrainLimit - 1) {
            image = kStrainImage + 3;
        } else if (strain < 0) {
            image = kStrainImage + 1;
            if (clock % 30 == 0) context.effects.sounds.emplace_back(math::Vector3<int32_t>{0, 0, 0}, kStrainSound);
        } else {
            u = kStrainLimit - strain;
            // 5243 / 2^20 is close to 1 / 200, which turns u into a percentage: strain 10000
            // leaves u = 10000 and shows 50.
            count(sprites, *strip, uint32_t((u * 5243) >> 20), -100, kDigitY);
        }
        // The pulse quickens with u, up to 625 a step. The 16-bit wrap causes no jump, since 65536
        // is a multiple of the 4096 table positions used.
        strain_phase = uint16_t(strain_phase + (u >> 5));
        const int32_t sine = context.math.tables().sin_cos[strain_phase & 4095][0];
        // A sine of 4096 gives 223 and one of -4096 gives 31.
        const uint8_t level = w::to_u8(sine * 96 / 4096 + 127);
        const Image* state = MORVEK_TRY(picture(images, image));
        Sprite s = Sprite::make(*state, {-134, kIconY});
        // Half size (2048) at u = 0, full size (4096) at u = 20000.
        const int16_t scale = int16_t(2048 + u * 2048 / kStrainLimit);
        s.scale = {scale, scale};
        s.color = {level, level, level};
        s.blend = 2;
        sprites.push_back(s);
    }

    for (const Sprite& s : sprites) {
        context.bytes += kSpriteBytes;
        // An unselected item icon is scaled, so it costs 24 + 16 = 40 bytes.
        if (s.scale[0] != 4096 || s.scale[1] != 4096 || s.rotation != 0) context.bytes += kTransformBytes;
    }
    return {};
}

namespace map {

namespace {

// The model's own matrix places it: actors' and items' models hang from
// the root, so no cached world frame is read or stamped.
morvek_assets::Result<math::Vector3<int32_t>> model_position(const scene::Scene& scene, size_t model) {
    if (model >= scene.models.size()) return morvek_assets::fail("Missing coordinate");
    return std::as_const(scene.models)[model].local.translation;
}

}  // namespace

morvek_assets::Status Map::step(bool shown, const actor::Actor& focus, const items::Items& items,
                                scene::Scene& scene, std::vector<Sprite>& sprites, const Context& context) {
    lines.clear();
    shade.reset();
    if (!shown) {
        // Hiding takes effect at once, and the next showing starts the slide and its sound again.
        state = 0;
        return {};
    }
    const Image& image = context.assets.map_image;

    if (state == 0) {
        offset = kMapStart;
        state = 1;
        shade = 0;
        context.effects.sounds.emplace_back(math::Vector3<int32_t>{0, 0, 0}, kMapSound);
    } else if (state == 1) {
        const int32_t e = offset;
        // The trail marks the x from before this update's move. Offset runs 160, 120, 80, 40, 0,
        // so four such updates open the map while shade goes 0, 10, 20, 30.
        Sprite trail = Sprite::make(image, {w::to_i16(e), 0});
        trail.color = {kTrailColor, kTrailColor, kTrailColor};
        trail.depth = 2;
        sprites.push_back(trail);
        context.bytes += kSpriteBytes;
        shade = w::to_u8((kMapStart - e) / 4);
        offset = w::sub32(e, kMapStep);
        if (offset <= 0) state = 2;
    } else {
        const int32_t e = offset;
        offset = 0;
        shade = w::to_u8((kMapStart - e) / 4);
        const auto& placement = context.assets.map_placement;
        const int32_t k = placement.scale < 1 ? 1 : placement.scale;
        const auto [s, c] = context.math.pair(int16_t(placement.rotation));
        // Bindings are captured by copy: clang before 16 cannot capture them by reference.
        const auto mark = [&, s = s, c = c](const math::Vector3<int32_t>& p, std::array<uint8_t, 3> color) {
            const int32_t x = p.x / k;
            const int32_t z = p.z / k;
            // Sine and cosine are scaled by 4096, hence the division. With cosine 4096, sine 0 and
            // scale 100, a point at x = 3000, z = 1000 lands 30 right of the centre and 10 above
            // it.
            const int32_t mx = w::add32(placement.center[0], w::add32(w::mul32(c, x), w::mul32(s, z)) / 4096);
            const int32_t my = w::add32(placement.center[1], w::sub32(w::mul32(s, x), w::mul32(c, z)) / 4096);
            const int16_t x0 = w::to_i16(w::sub32(mx, 2)), x1 = w::to_i16(w::add32(mx, 2));
            const int16_t y0 = w::to_i16(w::sub32(my, 2)), y1 = w::to_i16(w::add32(my, 2));
            // The two diagonals form a cross 4 units wide around the point.
            lines.push_back({{x0, y0}, {x1, y1}, color});
            lines.push_back({{x1, y0}, {x0, y1}, color});
        };
        mark(MORVEK_TRY(model_position(scene, focus.root_model)), kPlayerMark);
        for (const items::Item& item : items.items) {
            if (item.behavior.empty() || item.kind != items::kind::Kind::ColoredRice || item.owner() != focus.id)
                continue;
            mark(MORVEK_TRY(model_position(scene, item.model)), kRiceMark);
        }
    }

    sprites.push_back(Sprite::make(image, {w::to_i16(offset), 0}));
    sprites.back().depth = 1;
    // Marks exist only once the map is open; with the player's alone this adds 56 + 2 * 16 = 88
    // bytes.
    context.bytes += kMapBytes + kLineBytes * uint32_t(lines.size());
    return {};
}

}  // namespace map

}  // namespace morvek_core::hud
