// The interface and menu artwork of the disc as a template folder: one PNG
// per distinct picture, named by the texture identity artwork packs key on,
// and catalog.json with every identity, every place it was found and where
// the font's glyphs lie in texture memory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::font {
struct Font;
}

namespace morvek_pc::visuals::exports::interface {

// Members in ascending key order, as the catalog writes them.
struct Entry {
    std::string id;
    std::array<uint32_t, 2> size{};
    MORVEK_FIELDS(id, size)
    bool operator==(const Entry&) const = default;
};

struct Reference {
    std::string id;
    uint64_t index = 0;  // position of the picture within its file
    std::string source;  // the normalised disc path
    MORVEK_FIELDS(id, index, source)
    bool operator==(const Reference&) const = default;
};

struct Glyph {
    uint32_t advance = 0;
    uint32_t code = 0;
    int32_t nudge = 0;
    uint32_t page = 0;  // a texture-page word, semi-transparency mode 1
    std::array<uint32_t, 2> size{};
    std::array<uint32_t, 2> uv{};
    MORVEK_FIELDS(advance, code, nudge, page, size, uv)
    bool operator==(const Glyph&) const = default;
};

struct Catalog {
    std::vector<Entry> entries;  // by identity
    std::vector<Glyph> glyphs;
    std::vector<Reference> references;  // in discovery order
    std::vector<std::string> textures;
    uint32_t version = 1;
    MORVEK_FIELDS(entries, glyphs, references, textures, version)
};

// The interface picture files of the disc: the fixed ones, the per-language
// ones and those the main executable's screen and briefing tables name for
// every stage with a positive number; normalised, sorted, each once.
morvek_assets::Result<std::vector<std::string>> sources(const morvek_assets::AssetReader& assets);

// The placement of character codes 32 to 255 of a font loaded into texture
// memory.
morvek_assets::Result<std::vector<Glyph>> glyphs(const morvek_assets::font::Font& font);

// Writes "textures/{identity}.png" per distinct picture and catalog.json
// into a new or empty folder, and prints one summary line. The first failure
// ends the export; what was written before it stays.
morvek_assets::Status write(const morvek_assets::AssetReader& assets, const std::filesystem::path& folder);

}  // namespace morvek_pc::visuals::exports::interface
