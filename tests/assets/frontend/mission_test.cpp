// Mission screens and briefings from the main executable's tables.
#include "assets/frontend/mission.h"

#include <gtest/gtest.h>

#include "assets/format.h"
#include "tests/support/exe_builder.h"

namespace morvek_assets::frontend::mission {
namespace {

using morvek_test::ExeBuilder;

constexpr uint32_t screen_tables[6] = {0x8008EF28, 0x800138F8, 0x8008EF38, 0x8008EF48, 0x8008EF68, 0x8008EF58};

// Every entry of every language points at its own text.
ExeBuilder with_screens() {
    ExeBuilder exe;
    uint32_t text = 0x80020000;
    for (uint32_t entry = 0; entry < 6; ++entry)
        for (uint32_t language = 0; language < 4; ++language) {
            exe.poke_u32(screen_tables[entry] + 4 * language, text);
            exe.poke_text(text, format("SCREEN/E{}L{}.TIM", entry, language));
            text += 32;
        }
    return exe;
}

TEST(MissionScreens, ReadsEachEntrysPointerForTheLanguage) {
    const Bytes main = with_screens().build();
    for (uint8_t language = 0; language < 4; ++language) {
        auto screens = Screens::load(main, language);
        ASSERT_TRUE(screens.ok()) << screens.error();
        for (size_t entry = 0; entry < 6; ++entry)
            EXPECT_EQ(screens->names[entry], format("SCREEN/E{}L{}.TIM", entry, language));
    }
}

TEST(MissionScreens, Faults) {
    EXPECT_EQ(Screens::load(Bytes(8, 0), 0).error(), "Invalid PS-X EXE header");
    // Entry 3's pointer leads below the executable's base.
    EXPECT_EQ(Screens::load(with_screens().poke_u32(0x8008EF48 + 4, 0x80000000).build(), 1).error(),
              "EXE string before base");
    EXPECT_EQ(Screens::load(with_screens().poke_u32(0x8008EF48 + 4, 0x80200000).build(), 1).error(),
              "EXE string outside file");
    // A language index past the tables reads whatever follows; here the end.
    const Bytes main = with_screens().build();
    auto far = Screens::load(main, 255);
    ASSERT_FALSE(far.ok());
    EXPECT_EQ(far.error().rfind("Missing asset bytes ", 0), 0u) << far.error();
}

}  // namespace
}  // namespace morvek_assets::frontend::mission
