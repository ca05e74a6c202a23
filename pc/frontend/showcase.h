// A front-end page staged at once in a given language, for showcase clips
// and retail recordings: the request as a JSON document and the front end
// put into a reproducible state for it (`Frontend::stage_showcase`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_pc::frontend::showcase {

using morvek_assets::Result;
using morvek_assets::Status;

// The pages a scene can stage, in this order.
enum class Menu : uint8_t { Title, Character, Missions, Options, Controls, Volume, Language, Shop, Briefing };
MORVEK_ENUM_NAMES(Menu, "title", "character", "missions", "options", "controls", "volume", "language", "shop",
                  "briefing")

// The default language code.
inline constexpr std::string_view english = "en";

// {"page": "shop", "language": "ja"}, or ["shop", "ja"]; the language may be
// left out, nothing else.
struct Scene {
    static constexpr std::string_view json_name = "Scene";
    static constexpr size_t json_required = 1;
    static constexpr bool json_deny_unknown = true;

    Menu page = Menu::Title;
    std::string language_code = std::string(english);  // "en", "fr", "it" or "ja", exactly

    template <class Self, class V>
    static void fields(Self& s, V&& v) {
        v("page", s.page);
        v("language", s.language_code);
    }
    bool operator==(const Scene&) const = default;

    // 0 English, 1 French, 2 Italian, 3 Japanese, or
    // "Frontend demo language must be en, ja, fr or it".
    Result<uint8_t> language() const;
    // The language's error, also when a document is read.
    Status validate() const;
};

}  // namespace morvek_pc::frontend::showcase
