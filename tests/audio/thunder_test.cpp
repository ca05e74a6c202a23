#include "audio/thunder.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/json_read.h"

namespace morvek_audio::thunder {
namespace {

namespace codec = morvek_assets::codec;

TEST(ThunderStyleJson, NamesReadBackAndOtherCasesFail) {
    for (ThunderStyle style : {ThunderStyle::Simple, ThunderStyle::Rolling, ThunderStyle::Retro, ThunderStyle::Natural}) {
        const std::string text = codec::to_json_text(style);
        EXPECT_EQ(codec::read_json<ThunderStyle>(std::string_view(text)).value_or(ThunderStyle::Simple), style) << text;
    }
    EXPECT_EQ(codec::to_json_text(ThunderStyle::Natural), "\"natural\"");
    EXPECT_EQ(codec::read_json<ThunderStyle>(std::string_view(R"("Natural")")).error(),
              "unknown variant `Natural`, expected one of `simple`, `rolling`, `retro`, `natural` at line 1 column 9");
    EXPECT_EQ(codec::read_json<ThunderStyle>(std::string_view("3")).error(),
              "invalid type: integer `3`, expected variant identifier at line 1 column 1");
}

}  // namespace
}  // namespace morvek_audio::thunder
