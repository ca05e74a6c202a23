#include "core/morvek2/story/presentation.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "assets/wrap.h"

namespace morvek_core::morvek2::story::presentation {

namespace w = morvek_assets::wrap;
namespace commands = morvek_assets::morvek2::story::commands;

namespace {

uint8_t portrait_opacity(uint8_t c) {
    if (c <= 8) return uint8_t(16 * c - 1);
    if (c <= kHiddenAge) return 128;
    return uint8_t(16 * (kPortraitLife - c));
}

}  // namespace

PresentationFrame Presentation::update(const morvek_assets::morvek2::story::resources::Resources& resources,
                                       int16_t frame, bool animate) {
    PresentationFrame out;
    const int32_t length = resources.script.duration;
    const auto& list = resources.script.commands;
    // The picture, which a command of this frame only shows from the next.
    if (animate && picture) {
        const int16_t r = picture->remaining;
        int16_t opacity = 0;
        const size_t shown = picture->index;
        if (r < 8) {
            opacity = w::to_i16(16 * int32_t(r));
            if (r <= 0)
                picture.reset();
            else
                picture->remaining = w::sub16(r, 1);
        } else {
            opacity = int32_t(picture->length) - 8 < r ? w::to_i16(16 * (int32_t(picture->length) - r)) : int16_t(128);
            picture->remaining = w::sub16(r, 1);
        }
        out.picture = ShownPicture{shown, opacity};
    }
    // The commands of exactly this frame; one whose frame has passed keeps
    // every later one from running.
    if (int32_t(frame) < length) {
        while (cursor < list.size() && list[cursor].time == frame) {
            const size_t index = cursor++;
            std::visit(
                [&](const auto& c) {
                    using C = std::decay_t<decltype(c)>;
                    if constexpr (std::is_same_v<C, commands::Effect>) {
                        out.effects.push_back(index);
                    } else if constexpr (std::is_same_v<C, commands::Fade>) {
                        // The start fade: `colour` swaps the blend, `frames` is the
                        // length. A length of 0 would divide by zero below: it
                        // runs as 1.
                        fade = Fade{c.colour, c.out, std::max<int16_t>(int16_t(c.frames), 1), 0};
                    } else if constexpr (std::is_same_v<C, commands::Cut>) {
                        // Clears the fade and the warp.
                        fade.reset();
                        warp.reset();
                    } else if constexpr (std::is_same_v<C, commands::Tint>) {
                        // The set overlay; `flag` is its blend.
                        overlay = Overlay{{c.red, c.green, c.blue}, c.flag, 1};
                    } else if constexpr (std::is_same_v<C, commands::ClearTint>) {
                        overlay.reset();
                    } else if constexpr (std::is_same_v<C, commands::Setting>) {
                        // The set warp; `flag` is whether it is active.
                        warp = Warp{c.flag, c.value};
                    } else if constexpr (std::is_same_v<C, commands::ShowPicture>) {
                        // The show portrait.
                        if (c.slot < kPortraits) portraits[c.slot] = Portrait{{c.x, c.y}, 1};
                    } else if constexpr (std::is_same_v<C, commands::HidePicture>) {
                        // The hide portrait: its fade-out starts.
                        if (c.slot < kPortraits) portraits[c.slot].age = kHiddenAge;
                    } else if constexpr (std::is_same_v<C, commands::Portrait>) {
                        // The show picture: `index` is the picture number,
                        // `frames` its length.
                        picture = Picture{c.index, c.frames, c.frames};
                    } else if constexpr (std::is_same_v<C, commands::Value>) {
                        roll = c.value;  // the camera roll
                    } else if constexpr (std::is_same_v<C, commands::Toggle>) {
                        style = uint8_t(c.flag);  // the presentation style
                    } else if constexpr (std::is_same_v<C, commands::Caption>) {
                        // `frames` is the duration; 0 clears.
                        if (c.frames != 0)
                            caption = Caption{index, w::to_i16(c.frames)};
                        else
                            caption.reset();
                    } else if constexpr (std::is_same_v<C, commands::ClearCaption>) {
                        caption.reset();
                    }
                },
                list[index].command);
        }
    }
    // The fade, which may reach just past 0..255 in its last frames.
    if (fade) {
        const int32_t a = int32_t(fade->age) * 255 / std::max<int32_t>(fade->length, 1);
        if (animate) {
            const int16_t v = w::to_i16(fade->out ? a : 255 - a);
            out.overlays.push_back(Overlay{{v, v, v}, !fade->swap_blend, 2});
        }
        const int16_t previous = fade->age;
        fade->age = w::add16(previous, 1);
        if (previous > fade->length) {
            if (fade->out)
                fade->age = fade->length;
            else
                fade.reset();
        }
    }
    // The persistent overlay, over the fade.
    if (animate && overlay) out.overlays.push_back(*overlay);
    // Portraits.
    for (size_t slot = 0; slot < kPortraits; ++slot) {
        Portrait& p = portraits[slot];
        const uint8_t c = p.age;
        if (c == 0) continue;
        if (animate) out.portraits.push_back(ShownPortrait{slot, p, portrait_opacity(c)});
        p.age = c >= kPortraitLife ? 0 : uint8_t(c + 1);
    }
    // The caption, still shown on its last frame.
    if (animate && int32_t(frame) < length && caption) {
        out.caption = caption->command;
        caption->remaining = w::sub16(caption->remaining, 1);
        if (caption->remaining == 0) caption.reset();
    }
    return out;
}

}  // namespace morvek_core::morvek2::story::presentation
