// The second game's campaign contents by tag, the index of each in the
// playback's content variant:
//
//     EXPECT_EQ(playback.content.tag(), morvek_test::kResults);
#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_test {

// The order must follow the variant's alternatives, since a tag is compared with the variant's
// index. The enum is unscoped so that its values convert to that index without a cast.
enum ContentTag : uint8_t {
    kTitle,
    kTitleMovie,
    kMissionSelection,
    kPrologue,
    kEquipment,
    kGameplay,
    kIntroduction,
    kMovie,
    kStory,
    kResults,
    kMissionFailed,
    kCampaignComplete
};

namespace campaign_content {
namespace content = morvek_pc::morvek2::native::campaign::content;
template <ContentTag tag, class T>
inline constexpr bool kIs =
    std::is_same_v<std::variant_alternative_t<tag, decltype(morvek_pc::morvek2::native::campaign::Content::value)>, T>;
// Swapping two alternatives, or two enumerators, stops the build here instead of letting tests
// compare against the wrong content.
static_assert(kIs<kTitle, content::Title> && kIs<kTitleMovie, content::TitleMovie> &&
              kIs<kMissionSelection, content::MissionSelection> && kIs<kPrologue, content::Prologue> &&
              kIs<kEquipment, content::Equipment> && kIs<kGameplay, content::Gameplay> &&
              kIs<kIntroduction, content::Introduction> && kIs<kMovie, content::Movie> &&
              kIs<kStory, content::Story> && kIs<kResults, content::Results> &&
              kIs<kMissionFailed, content::MissionFailed> && kIs<kCampaignComplete, content::CampaignComplete>);
// The pairs above would not notice an alternative appended at the end. The last tag is 11, so the
// variant must have exactly 12.
static_assert(std::variant_size_v<decltype(morvek_pc::morvek2::native::campaign::Content::value)> ==
              kCampaignComplete + 1);
}  // namespace campaign_content

}  // namespace morvek_test
