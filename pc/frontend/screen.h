// The front end in the window: the texts it shows under its picture and
// where the picture goes. `Frontend::show` puts them on screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/frontend/frontend.h"

namespace morvek_pc::frontend::screen {

// The id of the software picture among the GUI's images ("Original
// frontend").
inline constexpr uint64_t kTexture = 0x4F726967696E616C;
inline constexpr const char* kTextureName = "Original frontend";
inline constexpr size_t kItemKinds = 20;

// Item kinds 0-19; empty outside.
std::string_view item_name(uint64_t kind);
// The title menu's rows and the Options rows; empty outside.
std::string_view title_row(uint64_t row);
std::string_view option_row(uint64_t option);
// The name of a value on the Choice page of an option; empty outside.
std::string_view value_name(uint64_t option, uint64_t value);

// The line naming the page and its selection.
std::string caption(const Frontend& frontend, const campaign::Campaign& campaign);
// The key help: the notice when there is one.
std::string key_help(const Frontend& frontend, bool circle_confirm);

// In GUI points.
struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};
struct Placement {
    Rect picture;
    float strip = 0;  // reserved below the picture
};
// The picture at 4:3 on `screen` above the strip the page's lines take
// (none in compact mode).
Placement place(const Rect& screen, Page::Tag page, bool compact);

}  // namespace morvek_pc::frontend::screen
