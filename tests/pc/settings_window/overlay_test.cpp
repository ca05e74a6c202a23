/*
 * Checks the edits that the settings pages append, with one sample of each variant from
 * every_edit(). The place of a sample in that list is the index its variant must have, so the list
 * and the variant have to change together. The same samples then go through the codec and back,
 * and through item(), which yields a row for two of the variants and nothing for the rest.
 */
#include "pc/settings_window/overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "assets/codec.h"

namespace morvek_pc::settings::overlay {
namespace {

namespace codec = morvek_assets::codec;
using menu::Item;
using Kind = Item::Kind;

// One edit of every variant, in declaration order, each with a payload
// unlike the default so a field the stored form drops shows.
std::vector<std::pair<std::string_view, Edit>> every_edit() {
    touch::Settings touch;
    touch.visibility = touch::Visibility::Hidden;
    touch.size = 140;
    touch.opacity = 15;
    touch.left_handed = true;
    // Some payloads need the full width or a sign: 65535 fills 16 bits, 1ull << 33 does not fit in
    // 32, and -320000 is negative. A stored field that is too narrow would not come back equal.
    return {
        {"SeekWeather", {Edit::SeekWeather{65535}}},
        {"SelectCampaign", {Edit::SelectCampaign{std::numeric_limits<uint64_t>::max()}}},
        {"Preference", {Edit::Preference{{edit::Preference::Touch{touch}}}}},
        {"Apply", {Edit::Apply{Item::rumble(morvek_core::effects::RumbleAction::Scenery), -7}}},
        {"VisualPreset", {Edit::VisualPreset{{library::Choice::User{12}}}}},
        {"GameplayPreset", {Edit::GameplayPreset{4}}},
        {"Reset", {Edit::Reset{Item::inventory(0x1234'5678'9ABCull)}}},
        {"TeleportAxis", {Edit::TeleportAxis{2, -320000}}},
        {"OpenBenchmarks", {Edit::OpenBenchmarks{}}},
        {"OpenPresets", {Edit::OpenPresets{}}},
        {"OpenControls", {Edit::OpenControls{}}},
        {"ToggleRandomizer", {Edit::ToggleRandomizer{}}},
        {"SaveDiagnostics", {Edit::SaveDiagnostics{}}},
        {"SeekRewind", {Edit::SeekRewind{1ull << 33}}},
        {"Resume", {Edit::Resume{}}},
        {"PlayRewindForward", {Edit::PlayRewindForward{}}},
        {"RewindRange", {Edit::RewindRange{100, 400}}},
        {"ExportRewind", {Edit::ExportRewind{}}},
        {"ImportRewind", {Edit::ImportRewind{}}},
        {"ImportMoves", {Edit::ImportMoves{}}},
        {"ExportMoves", {Edit::ExportMoves{}}},
        {"RecordedView", {Edit::RecordedView{true}}},
    };
}

TEST(Edits, TheTwentyTwoVariantsInOrder) {
    const auto edits = every_edit();
    // Both counts are asserted: a variant without a sample would otherwise never reach the loop.
    ASSERT_EQ(std::variant_size_v<decltype(Edit::change)>, 22u);
    ASSERT_EQ(edits.size(), 22u);
    for (size_t i = 0; i < edits.size(); ++i) {
        EXPECT_EQ(edits[i].second.change.index(), i) << edits[i].first;
        std::visit([&](const auto& alt) { EXPECT_EQ(alt.variant_name, edits[i].first); }, edits[i].second.change);
    }
}

TEST(Edits, EveryPayloadSurvivesTheStoredForm) {
    for (const auto& [name, edit] : every_edit()) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = codec::encode(edit);
        const auto back = codec::decode<Edit>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, edit);
        // Encoding the decoded edit again also catches a difference that == does not compare.
        EXPECT_EQ(codec::encode(*back), bytes);
    }
}

TEST(Edits, RowsArePayloadsOfApplyAndResetOnly) {
    const Item light = Item::light(1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((Edit{Edit::Apply{light, 1}}.item()), light);
    EXPECT_EQ(Edit{Edit::Reset{light}}.item(), light);
    for (const auto& [name, edit] : every_edit()) {
        const bool row = name == "Apply" || name == "Reset";
        EXPECT_EQ(edit.item().has_value(), row) << name;
    }
}

}  // namespace
}  // namespace morvek_pc::settings::overlay
