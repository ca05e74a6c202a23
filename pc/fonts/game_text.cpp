/*
 * Reads the state of a running game and lists the text to draw for it, without changing the game.
 * Digits are not taken from stored numbers: each HUD sprite's texture cut is compared with the
 * known digit strips, and a match becomes a character at the sprite's place, size and colour. The
 * counter, the bandage label, the digits and the caption are collected in that order in game
 * coordinates. Only at the end does the layout move them all together.
 */
#include "pc/fonts/game_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "core/actor/context.h"
#include "core/game/game.h"

namespace morvek_pc::fonts {

namespace {

using morvek_assets::script::Language;
using morvek_core::hud::Sprite;

constexpr std::array<uint8_t, 4> kWhite{255, 255, 255, 255};
// The retail candle display shows at most this many characters.
constexpr size_t kRetailCharacters = 10;
// The timer font's strip: "0123456789:" stacked.
constexpr uint16_t kTimerGlyphs = 11;
// The HUD's small digits: ten glyphs 4 texels wide side by side.
constexpr uint16_t kDigitWidth = 4;
// Ten digits of 4 texels each; a cut starting at 40 or beyond is not a digit.
constexpr int32_t kDigitStrip = 40;
// Keeps the bandage label on screen: a centre at 120 plus half its 60 width reaches 150, inside
// the screen's edge at 160.
constexpr float kLabelLimit = 120.0f;
// Japanese captions longer than this are cut before decoding.
constexpr size_t kJapaneseCaption = 32;

// The colour comes last here so that it can default to white, although Text takes it before the
// size.
Text run(std::string text, float x, float y, float size, float max_width,
         std::array<uint8_t, 4> color = kWhite) {
    return Text{std::move(text), x, y, color, size, max_width, true};
}

// Sprite scales are fixed point with 4096 as 1.0, so 2048 gives 0.5.
float scale(int16_t value) { return float(value) / 4096.0f; }

// A sprite colour of 128 is full brightness. 64 becomes 0.5 x 255 = 127.5 and rounds to 128;
// anything above 128 is held at 255 so that the byte cannot wrap.
std::array<uint8_t, 4> sprite_color(const Sprite& sprite) {
    std::array<uint8_t, 4> out{0, 0, 0, 255};
    for (size_t i = 0; i < 3; ++i)
        out[i] = uint8_t(std::lround(std::min(float(sprite.color[i]) / 128.0f, 1.0f) * 255.0f));
    return out;
}

// Equal page and palette only show that both cuts come from the same sheet; callers must compare
// position and size as well.
bool same_picture(const morvek_assets::texture::Image& a, const morvek_assets::texture::Image& b) {
    return a.page == b.page && a.clut == b.clut;
}

// The index of the timer glyph the sprite shows.
std::optional<uint16_t> timer_glyph(const morvek_core::game::Game& game, const Sprite& sprite) {
    if (!game.trial || !game.assets.trial_setup) return std::nullopt;
    const morvek_assets::texture::Image& strip = game.assets.trial_setup->timer;
    const uint16_t height = strip.height / kTimerGlyphs;
    // A strip less than 11 texels tall divides to 0, which has to be refused before the remainder
    // below divides by it.
    if (height < 1) return std::nullopt;
    const morvek_assets::texture::Image& image = sprite.image;
    if (image.width != strip.width || image.height != height || !same_picture(image, strip) ||
        image.uv[0] != strip.uv[0] || image.uv[1] < strip.uv[1])
        return std::nullopt;
    const int32_t offset = int32_t(image.uv[1]) - int32_t(strip.uv[1]);
    // With glyphs 8 texels tall, an offset of 80 is glyph 10, the colon, while 12 falls between
    // two glyphs and is refused.
    if (offset % height != 0 || offset / height >= kTimerGlyphs) return std::nullopt;
    return uint16_t(offset / height);
}

// The digit the sprite cuts from the HUD's small digit strip.
std::optional<Text> hud_digit(const morvek_core::game::Game& game, const Sprite& sprite) {
    const auto& images = game.assets.images;
    if (images.size() <= morvek_core::hud::kDigitImage) return std::nullopt;
    const morvek_assets::texture::Image& strip = images[morvek_core::hud::kDigitImage];
    const morvek_assets::texture::Image& image = sprite.image;
    if (!same_picture(image, strip) || image.uv[1] != strip.uv[1] || image.width != kDigitWidth ||
        image.height != strip.height)
        return std::nullopt;
    // A cut 12 texels into the strip is the digit 3; one at 14 straddles two digits and gives
    // nothing.
    const int32_t d = int32_t(image.uv[0]) - int32_t(strip.uv[0]);
    if (d < 0 || d >= kDigitStrip || d % kDigitWidth != 0) return std::nullopt;
    const float sx = scale(sprite.scale[0]), sy = scale(sprite.scale[1]);
    const float height = float(image.height);
    // The 2 is half a digit's width, which turns the sprite's left edge into the centre of the
    // run: position 100, pivot 0 and scale 1 give x = 102.
    return run(std::string(1, char('0' + d / kDigitWidth)),
               float(sprite.position[0]) - (float(sprite.pivot[0]) - 2.0f) * sx,
               float(sprite.position[1]) - (0.4f * height + float(sprite.pivot[1])) * sy, 1.35f * height * sy,
               4.5f * sx, sprite_color(sprite));
}

// Step 4, the game's own caption while its glyphs are drawn.
std::string own_caption(const morvek_core::game::Game& game) {
    const auto& c = game.cinematic;
    const size_t markers = std::min(game.assets.tanka_images.size(), c.tanka.size());
    const auto shown = size_t(std::count(c.tanka.begin(), c.tanka.begin() + std::ptrdiff_t(markers), true));
    // Tanka pictures are sprites too. With two of them showing and two sprites in all, no caption
    // glyph is on screen, so there is no text to replace.
    if (c.sprites.size() <= shown) return {};
    const Language language = game.assets.scripts->language;
    morvek_assets::ByteSpan bytes(c.text);
    if (language == Language::Japanese) bytes = bytes.first(std::min(bytes.size(), kJapaneseCaption));
    return morvek_assets::script::decode(language, bytes);
}

// Step 4, the chosen language's caption of the playing cinematic, one frame
// behind the game's.
std::string chosen_caption(const morvek_core::game::Game& game, Language language) {
    const auto& c = game.cinematic;
    if (!c.active) return {};
    constexpr int16_t kLowest = std::numeric_limits<int16_t>::min();
    // Elapsed 120 looks up frame 119. The lowest value stays as it is, because one less would wrap
    // to 32767 when narrowed.
    const int16_t frame = c.elapsed == kLowest ? kLowest : int16_t(c.elapsed - 1);
    const auto& table = game.assets.scripts->subtitles[morvek_assets::script::language_index(language)];
    return std::string(table.text(c.sequence, frame));
}

// "A\r\nB" gives "A" at y 90 and "B" at 106. A blank line in the middle still takes up its 16
// units, while a newline at the very end adds no line.
void caption_lines(std::string_view caption, std::vector<Text>& out) {
    size_t line = 0;
    for (size_t at = 0; at < caption.size(); ++line) {
        const size_t end = std::min(caption.find('\n', at), caption.size());
        std::string_view text = caption.substr(at, end - at);
        if (text.ends_with('\r')) text.remove_suffix(1);
        out.push_back(run(std::string(text), 0.0f, 90.0f + 16.0f * float(line), 14.0f, 300.0f));
        at = end + 1;
    }
}

}  // namespace

namespace trial {

// Half the width less the pivot gives the glyph's centre: a sprite 8 wide with pivot 0 and scale 1
// puts the run 4 to the right of its position.
Text text(const Sprite& sprite, char character) {
    const float sx = scale(sprite.scale[0]), sy = scale(sprite.scale[1]);
    const float width = float(sprite.image.width), height = float(sprite.image.height);
    return run(std::string(1, character), float(sprite.position[0]) + (width / 2.0f - float(sprite.pivot[0])) * sx,
               float(sprite.position[1]) - (0.42f * height + float(sprite.pivot[1])) * sy, 1.1f * height * sy,
               width * sx, sprite_color(sprite));
}

// The early return guards the dereferences below. It takes at least 11 placements, a running phase
// and a count that is not negative.
bool extended_counter(const morvek_core::game::Game& game) {
    if (!game.trial || !game.assets.trial_setup) return false;
    const auto& mission = game.assets.trial_setup->mission;
    return mission.placements.size() > kRetailCharacters &&
           mission.objective == morvek_assets::trial::mission::Objective::EliminateEnemies &&
           std::holds_alternative<morvek_core::game::trial::phase::Running>(game.trial->phase) &&
           game.trial->remaining >= 0;
}

}  // namespace trial

std::vector<Text> game_text(const morvek_core::game::Game& game, bool show_hud, bool show_trial_timer,
                            bool sharp_text, std::optional<Language> subtitle_language,
                            const render_effects::HudLayout& layout) {
    std::vector<Text> out;
    if (show_hud && trial::extended_counter(game))
        out.push_back(
            run("Enemies remaining: " + std::to_string(game.trial->remaining), 0.0f, 90.0f, 10.0f, 180.0f));
    // A game restored or built by hand may lack the player.
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    if (show_hud && sharp_text && player && game.hud.cursor == morvek_core::actor::kBandageEntry) {
        if (const auto at = morvek_core::hud::Hud::bandage_position(*player))
            out.push_back(run("Bandage", std::clamp(float((*at)[0]), -kLabelLimit, kLabelLimit),
                              float((*at)[1]) - 24.0f, 9.0f, 60.0f));
    }
    if (show_hud && sharp_text) {
        for (const Sprite& sprite : game.hud.sprites) {
            // A run of text carries no angle, so a turned sprite is left out.
            if (sprite.rotation != 0) continue;
            if (const auto glyph = timer_glyph(game, sprite)) {
                if (show_trial_timer) out.push_back(trial::text(sprite, *glyph == 10 ? ':' : char('0' + *glyph)));
                // A timer glyph is finished with here even when the timer is hidden, so it is
                // never tried as a HUD digit.
                continue;
            }
            if (auto digit = hud_digit(game, sprite)) out.push_back(std::move(*digit));
        }
    }
    // The scripts must be loaded for each call, even when no caption is due.
    const Language language = game.assets.scripts->language;
    std::string caption;
    // In the game's own language the caption is already drawn as sprites, so text replaces it only
    // when sharp text is on. Another language has no such sprites and is written either way.
    if (!subtitle_language || *subtitle_language == language) {
        if (sharp_text) caption = own_caption(game);
    } else {
        caption = chosen_caption(game, *subtitle_language);
    }
    caption_lines(caption, out);
    for (Text& run : out) run = placed(std::move(run), layout);
    return out;
}

}  // namespace morvek_pc::fonts
