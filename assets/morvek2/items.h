// What the second game draws its items with: the item textures in a private
// video-memory image and one model per item id. Loaded once per mission area
// and immutable after; rewind frames share its parts with the frame before.
// The live item state of a World is another record.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_assets::morvek2::items {

using morvek_assets::model::Part;

inline constexpr std::string_view kFolder = "o:\\cdimage\\game\\item";
inline constexpr std::string_view kArchive = "item.arc";
// The count word and the zero word read as one: the game refuses archives
// outside this range, so a non-zero second word fails too.
inline constexpr uint32_t kMinTextures = 65;
inline constexpr uint32_t kMaxTextures = 256;
// The highest item kind; higher kinds draw nothing.
inline constexpr uint8_t kMaxKind = 36;
// The model drawn for a kind that has none of its own.
inline constexpr uint8_t kFallbackId = 4;

// Item id and model stem; the file is the stem and ".mdl". The other ids up
// to 36 have no model of their own.
inline constexpr std::array<std::pair<uint8_t, std::string_view>, 22> kModelStems = {{
    {0, "kagihead"}, {1, "jinmyo"},   {2, "dokumyo"},   {4, "syuriken"},  {5, "makibisi"},  {6, "kansyaku"},
    {7, "jirai"},    {10, "enmaku"},  {11, "dango"},    {15, "nigiri"},   {18, "nemuri"},   {20, "utusemi"},
    {22, "ya"},      {23, "tutu"},    {24, "yari"},     {30, "kunai"},    {31, "tudura"},   {32, "goshiki1"},
    {33, "goshiki2"}, {34, "goshiki3"}, {35, "goshiki4"}, {36, "goshiki5"},
}};

struct Items {
    morvek_assets::texture::Vram vram;
    std::vector<morvek_assets::texture::Image> textures;  // one per archive entry, in order
    std::map<uint8_t, std::vector<Part>> models;           // by item id, ascending

    MORVEK_FIELDS(vram, textures, models)
    bool operator==(const Items&) const = default;

    // The volume's "item.arc" and the models of kModelStems. "Invalid Morvek
    // 2 item texture archive" for a count outside 65 to 256; the first
    // failing texture or model ends the load with its message.
    static Result<Items> load(const DiscInput& input);

    // The parts an item of this kind is drawn with: none above 36; kind 12
    // draws id 7's and kind 9 id 22's; an id without a model falls back to
    // id 4's, and without that to none.
    const std::vector<Part>* model(uint8_t kind) const;

    // The three fields as shared parts, so that an unchanged table costs a
    // comparison per frame, not a copy.
    Status capture(checkpoint::Capture& capture) const;
};

}  // namespace morvek_assets::morvek2::items
