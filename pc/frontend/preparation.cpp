/*
 * Loads the pictures the mission menu, shop, results and briefing screens need, and answers small
 * questions about slots, stages and room files. The language selects a set of asset paths from the
 * main executable, and those paths lead to single pictures or archives; the sprites come from
 * video memory instead. Artwork::load builds the whole set, after which Artwork::localized can
 * swap the language-dependent part. navigate works on the positions that slot_positions unpacks.
 * Failures travel up to the caller through MORVEK_TRY, and nothing is cached between calls.
 */
#include "pc/frontend/preparation.h"

#include <utility>

#include "assets/asset_reader.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/shop/shop.h"
#include "assets/texture/vram.h"
#include "pc/campaign/campaign.h"

namespace morvek_pc::frontend::preparation {

namespace {

using morvek_assets::fail;
using morvek_assets::frontend::Image;
using morvek_assets::frontend::mission::Screens;

// Screen entries (screen paths 1 to 6 less one); entry 3 is not shown.
constexpr size_t kShop = 0;
constexpr size_t kDescriptions = 1;
constexpr size_t kMissionResults = 2;
constexpr size_t kTrainingResults = 4;
constexpr size_t kTrainingMarks = 5;
constexpr std::string_view kIncomplete = "Incomplete mission menu artwork";

Result<Screens> screens(const morvek_assets::AssetReader& assets, uint8_t language) {
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    return Screens::load(main, language);
}

// The minimum is checked here so that later code can index pictures below `least` without testing
// the size again.
Result<std::vector<Image>> archive(const morvek_assets::AssetReader& assets, const std::string& name, size_t least) {
    auto images = MORVEK_TRY(Image::archive(MORVEK_TRY(assets.asset(name))));
    if (images.size() < least) return fail(std::string(kIncomplete));
    return images;
}

Result<Image> picture(const morvek_assets::AssetReader& assets, const std::string& name) {
    return Image::parse(MORVEK_TRY(assets.asset(name)));
}

// The rectangle is filled by position, so the order width, height, page, clut, u, v must match
// SpriteRect.
Result<Image> sprite(const morvek_assets::texture::Vram& vram, const morvek_assets::texture::Image& rect) {
    return Image::from_vram(vram, morvek_assets::frontend::SpriteRect{rect.width, rect.height, rect.page, rect.clut,
                                                                       rect.uv[0], rect.uv[1]});
}

}  // namespace

Result<Artwork> Artwork::load(const morvek_assets::AssetReader& assets, const morvek_assets::texture::Vram& vram,
                              std::span<const morvek_assets::texture::Image> sheet, uint8_t language) {
    // 1-2. The paths, then the two archives.
    const Screens paths = MORVEK_TRY(screens(assets, language));
    // Filled as a local, so a failure at any step hands the caller an error and no half-loaded
    // set.
    Artwork out;
    out.descriptions = MORVEK_TRY(archive(assets, paths.names[kDescriptions], kDescriptionsAtLeast));
    out.training_marks = MORVEK_TRY(archive(assets, paths.names[kTrainingMarks], kTrainingMarksAtLeast));
    // The single pictures.
    out.shop = MORVEK_TRY(picture(assets, paths.names[kShop]));
    out.mission_results = MORVEK_TRY(picture(assets, paths.names[kMissionResults]));
    out.training_results = MORVEK_TRY(picture(assets, paths.names[kTrainingResults]));
    // The sprites.
    if (sheet.size() <= kDigitsSprite)
        return fail(morvek_assets::format("Sprite sheet holds {} pictures, fewer than {}", sheet.size(),
                                          kDigitsSprite + 1));
    // The size check above tests the digits index alone, so the icon and cursor indices must not
    // exceed kDigitsSprite.
    for (size_t i = 0; i < kIcons; ++i) out.icons[i] = MORVEK_TRY(sprite(vram, sheet[kFirstIcon + i]));
    out.cursor = MORVEK_TRY(sprite(vram, sheet[kCursorSprite]));
    out.digits = MORVEK_TRY(sprite(vram, sheet[kDigitsSprite]));
    return out;
}

// Replaces the members one by one and returns at the first failure, leaving the earlier ones in
// the new language and the later ones in the old. Icons, cursor and digits are not touched.
Status Artwork::localized(const morvek_assets::AssetReader& assets, uint8_t language) {
    const Screens paths = MORVEK_TRY(screens(assets, language));
    shop = MORVEK_TRY(picture(assets, paths.names[kShop]));
    descriptions = MORVEK_TRY(archive(assets, paths.names[kDescriptions], kDescriptionsAtLeast));
    mission_results = MORVEK_TRY(picture(assets, paths.names[kMissionResults]));
    training_results = MORVEK_TRY(picture(assets, paths.names[kTrainingResults]));
    training_marks = MORVEK_TRY(archive(assets, paths.names[kTrainingMarks], kTrainingMarksAtLeast));
    return {};
}

SlotPositions slot_positions(const morvek_assets::shop::Shop& shop) {
    static_assert(morvek_assets::shop::kShopRows == kSlots);
    SlotPositions out{};
    for (size_t i = 0; i < kSlots; ++i) {
        // x is the low half and y the high half, each signed: 0x0030FFF0 gives x -16 and y 48.
        const auto word = static_cast<uint32_t>(shop.row_values[i]);
        out[i] = {static_cast<int16_t>(word & 0xFFFF), static_cast<int16_t>(word >> 16)};
    }
    return out;
}

// Aims at a point 16 units from the current slot and takes the slot nearest to it, skipping those
// short of that point along the direction. From (100, 100) going Right the aim is (116, 100): a
// slot at (110, 100) is skipped, (140, 100) scores 576 and beats (120, 130) with 916. Empty when
// the command is no direction, `current` is out of range or no slot qualifies.
std::optional<size_t> navigate(const SlotPositions& slots, size_t current, campaign::Command direction) {
    using campaign::Command;
    constexpr int64_t kStep = 16;
    int64_t dx = 0;
    int64_t dy = 0;
    switch (direction) {
        case Command::Up: dy = -kStep; break;
        case Command::Down: dy = kStep; break;
        case Command::Left: dx = -kStep; break;
        case Command::Right: dx = kStep; break;
        default: return std::nullopt;
    }
    if (current >= slots.size()) return std::nullopt;
    const int64_t rx = slots[current][0] + dx;
    const int64_t ry = slots[current][1] + dy;
    std::optional<size_t> best;
    int64_t best_distance = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i == current) continue;
        const int64_t ox = slots[i][0] - rx;
        const int64_t oy = slots[i][1] - ry;
        // One of dx and dy is zero, so only the axis of travel can reject a slot; one exactly
        // level with the aim stays in.
        if (dx * ox < 0 || dy * oy < 0) continue;
        const int64_t distance = ox * ox + oy * oy;
        // The strict comparison lets the lower index win a tie.
        if (!best || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

Result<Briefing> Briefing::load(const morvek_assets::AssetReader& assets, uint8_t language, uint64_t stage,
                                uint16_t hero) {
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    Briefing briefing;
    // Must come first, since the data names the two pages loaded next.
    briefing.data = MORVEK_TRY(morvek_assets::frontend::mission::Briefing::load(main, language, stage, hero));
    briefing.first_picture = MORVEK_TRY(picture(assets, briefing.data.first_page));
    briefing.second_picture = MORVEK_TRY(picture(assets, briefing.data.second_page));
    return briefing;
}

// The first matching stage wins, and null means none. Negative missions are passed over before the
// cast, which would turn them into huge numbers. The result points into the campaign's stages and
// must not outlive them.
const morvek_assets::game::Stage* stage_of(const campaign::Campaign& campaign, uint64_t mission) {
    for (const auto& stage : campaign.stages)
        if (stage.mission >= 0 && uint64_t(stage.mission) == mission) return &stage;
    return nullptr;
}

bool room_lighting(std::span<const uint8_t> file) {
    constexpr size_t kRecord = 32;
    constexpr uint16_t kEnvironment = 11;
    constexpr size_t kBudget = 200;
    size_t counted = 0;
    // A trailing partial record is ignored: 70 bytes hold records at 0 and 32 only.
    for (size_t at = 0; at + kRecord <= file.size(); at += kRecord) {
        if (morvek_assets::load_u16_le(file.data() + at) != kEnvironment) continue;
        const bool lit = morvek_assets::load_u32_le(file.data() + at + 4) == 3;
        // A lit record ends the search with true, the 200th unlit one with false. After 199 unlit
        // records a lit one still counts; after 200 it is never reached.
        if (lit || ++counted == kBudget) return lit;
    }
    return false;
}

}  // namespace morvek_pc::frontend::preparation
