/*
 * Exports the front end's pictures and the font's glyph layout. A sorted list of source paths is
 * decoded picture by picture; each distinct picture is saved once under its identity, while each
 * occurrence adds a reference to its source. The glyph table is computed from the loaded font, and
 * the catalog is written last, so a failure in an earlier step leaves no new catalog.
 */
#include "pc/asset_export/interface.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <system_error>

#include "assets/codec_json.h"
#include "assets/executable.h"
#include "assets/font/font.h"
#include "assets/font/glyphs.h"
#include "assets/format.h"
#include "assets/frontend/image.h"
#include "assets/frontend/mission.h"
#include "assets/game/stage.h"
#include "assets/script/language.h"
#include "assets/texture/vram.h"
#include "pc/capture/png.h"
#include "pc/capture/review.h"
#include "pc/visuals/catalog.h"
#include "pc/asset_export/files.h"

namespace morvek_pc::visuals::exports::interface {

namespace {

namespace fs = std::filesystem;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::fail;
using morvek_assets::format;

// Spelled as normalise() would return them, in upper case with forward slashes.
constexpr std::array<const char*, 5> kFixed = {"DEMO/OPEN/TITLE.ARC", "DEMO/MENU/MENU_J.ARC", "DEMO/NUMBER.TIM",
                                               "IMAGE/FONT.TIM", "IMAGE/IMAGES.ARC"};
constexpr std::array<char, 4> kLetters = {'E', 'J', 'F', 'I'};
constexpr std::array<const char*, 4> kCodes = {"ENG", "JAP", "FRE", "ITA"};

// Changes ASCII letters alone and ignores the locale: demo\number.tim becomes DEMO/NUMBER.TIM, the
// spelling that the duplicate removal and the .TIM test compare.
std::string normalise(std::string path) {
    for (char& c : path) {
        if (c == '\\')
            c = '/';
        else if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return path;
}

// Case-sensitive, so it expects a normalised path; write() treats a path that fails this test as
// an archive.
bool ends_with_tim(std::string_view path) { return path.size() >= 4 && path.substr(path.size() - 4) == ".TIM"; }

}  // namespace

Result<std::vector<std::string>> sources(const morvek_assets::AssetReader& assets) {
    std::vector<std::string> paths(kFixed.begin(), kFixed.end());
    for (const char letter : kLetters) {
        paths.push_back(format("DEMO/PLAYER/PLAY_{}.ARC", letter));
        paths.push_back(format("DEMO/SCORE/SELSTG_{}.ARC", letter));
        paths.push_back(format("DEMO/RANKS_{}.ARC", letter));
    }
    for (const char* code : kCodes) paths.push_back(format("DEMO/RS_E_{}.TIM", code));
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    const auto stages = MORVEK_TRY(morvek_assets::game::read_stages(main));
    for (const auto language : morvek_assets::script::kLanguages) {
        const auto index = uint8_t(morvek_assets::script::language_index(language));
        const auto screens = MORVEK_TRY(morvek_assets::frontend::mission::Screens::load(main, index));
        paths.insert(paths.end(), screens.names.begin(), screens.names.end());
        for (const auto& stage : stages) {
            // Stages without a positive mission number add no briefing pages.
            if (stage.mission <= 0) continue;
            const auto briefing = MORVEK_TRY(morvek_assets::frontend::mission::Briefing::load(main, index, stage.index, 0));
            paths.push_back(briefing.first_page);
            paths.push_back(briefing.second_page);
        }
    }
    // Spellings must agree before the sort, and equal paths must be neighbours before unique() can
    // drop them. The order also fixes the order of the catalog's references.
    for (auto& path : paths) path = normalise(std::move(path));
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

// Gives 224 glyphs, codes 32 to 255 in order, each with its own texture page word and the cell's
// place within that page.
Result<std::vector<Glyph>> glyphs(const morvek_assets::font::Font& font) {
    const uint32_t word = font.image.page;
    const uint32_t depth = (word >> 7) & 3;
    // A 24-bit page never reaches here through the upload; the shift below
    // would be negative for it.
    if (depth == 3) return fail("Unsupported font texture depth");
    // A 16-bit VRAM word holds 1 << shift texels: 4 at depth 0, 2 at depth 1 and 1 at depth 2.
    const uint32_t shift = 2 - depth;
    const uint32_t u = font.image.uv[0], v = font.image.uv[1];
    std::vector<Glyph> out;
    out.reserve(224);
    for (uint32_t c = 32; c <= 255; ++c) {
        // The character drawn may differ from the code asked for. The column comes from the drawn
        // code t, the row and the advance from its glyph index p, while the entry stays listed
        // under c.
        const uint32_t t = morvek_assets::font::drawn_code(uint8_t(c));
        const auto p = uint32_t(morvek_assets::font::glyph_index(uint8_t(t)));
        // Counted in VRAM words, not texels: 64 per page and 3 per cell. At depth 0 with page
        // column 5, t = 0x41 and u = 0, x is 320 + 3 + 0 = 323.
        const uint32_t x = (word & 15) * 64 + (t & 15) * 3 + (u >> shift);
        const uint32_t y = (p & ~15u) + v + 256 * ((word >> 4) & 1);
        Glyph glyph;
        glyph.advance = font.widths[p];
        glyph.code = c;
        // The exceptions 199 and 231 must be tried inside or ahead of the ranges that contain
        // them; codes below 192 keep the field's default.
        if (c >= 192 && c <= 223)
            glyph.nudge = c == 199 ? 0 : -4;
        else if (c == 231)
            glyph.nudge = 3;
        else if (c >= 224)
            glyph.nudge = -2;
        // Rebuilt from the cell's position instead of copied, because a cell may lie beyond the
        // font's first page. x = 323 gives column 323 >> 6 = 5; the 32 sets the two blend bits to
        // 1.
        glyph.page = (((y >> 8) & 1) << 4) + (depth << 7) + ((x >> 6) & 15) + 32;
        glyph.size = {3u << shift, 16};
        // The mask keeps the texel offset within a page 64 words wide, which is 256, 128 or 64
        // texels by depth. For x = 323 at depth 0, 1292 & 255 = 12, one cell width from the left.
        glyph.uv = {(x << shift) & ((1u << (8 - depth)) - 1), y & 255};
        out.push_back(glyph);
    }
    return out;
}

Status write(const morvek_assets::AssetReader& assets, const fs::path& folder) {
    MORVEK_TRY(capture::review::prepare_directory(folder));
    const fs::path textures = folder / "textures";
    std::error_code error;
    fs::create_directory(textures, error);
    if (error) return fail(error.message());

    Catalog catalog;
    // Ordered by identity, which gives the catalog its ascending order however the sources are
    // visited.
    std::map<std::string, Entry> identities;
    std::vector<uint8_t> rgba;
    for (const auto& path : MORVEK_TRY(sources(assets))) {
        const auto bytes = MORVEK_TRY(assets.asset(path));
        std::vector<morvek_assets::frontend::Image> pictures;
        if (ends_with_tim(path)) {
            auto picture = morvek_assets::frontend::Image::parse(bytes);
            // The path is added because the parser is handed bytes alone and cannot name the
            // source.
            if (!picture) return fail(format("{}: {}", path, picture.error()));
            pictures.push_back(std::move(*picture));
        } else {
            auto archive = morvek_assets::frontend::Image::archive(bytes);
            if (!archive) return fail(format("{}: {}", path, archive.error()));
            pictures = std::move(*archive);
        }
        for (size_t i = 0; i < pictures.size(); ++i) {
            const auto& image = pictures[i];
            rgba.clear();
            rgba.reserve(image.pixels.size() * 4);
            for (const uint16_t texel : image.pixels) {
                const auto colour = morvek_assets::texture::rgba8(texel);
                rgba.insert(rgba.end(), colour.begin(), colour.end());
            }
            const auto width = uint16_t(image.width), height = uint16_t(image.height);
            std::string id = catalog::image_id({width, height}, rgba);
            // A picture repeated within or across sources is written once, but each occurrence
            // still gets a reference below, with its position in that source; a .TIM source has
            // just position 0.
            if (!identities.contains(id)) {
                MORVEK_TRY(capture::write_png(textures / (id + ".png"), uint32_t(image.width), uint32_t(image.height),
                                              rgba));
                identities.emplace(id, Entry{id, {width, height}});
            }
            // The identity is moved away here, so this must stay after its last use above.
            catalog.references.push_back(Reference{std::move(id), i, path});
        }
    }

    morvek_assets::texture::Vram vram;
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    const auto font = MORVEK_TRY(morvek_assets::font::Font::load(assets, main, vram));
    catalog.glyphs = MORVEK_TRY(glyphs(font));
    // Both lists are filled in the same pass, so the identity and the entry at one position belong
    // together.
    for (auto& [id, entry] : identities) {
        catalog.textures.push_back(id);
        catalog.entries.push_back(std::move(entry));
    }
    MORVEK_TRY(exports::write_text(folder / "catalog.json", morvek_assets::codec::to_json_text(catalog)));
    std::cout << format("Saved {} interface identities to {}", catalog.entries.size(), folder.string()) << '\n';
    return {};
}

}  // namespace morvek_pc::visuals::exports::interface
