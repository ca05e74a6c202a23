/*
 * Checks how a disc is matched to an edition and what hangs on that choice. Detection runs on
 * small in-memory disc images whose SYSTEM.CNF text varies, and it depends on an exact product
 * name within the first 4,096 bytes. The remaining tests fix the labels, a sample of the addresses
 * for each edition, and the JSON and binary forms of the enum.
 */
#include "assets/morvek2/edition.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/disc.h"
#include "tests/support/iso_builder.h"
#include "tests/support/json_checks.h"

namespace morvek_assets::morvek2::edition {
namespace {

// Wraps the text in a one-file disc image and runs detection on it. An image that fails to open is
// returned as an error too, so a broken fixture shows up as an unexpected message.
Result<Edition> detect_in(Bytes system_cnf) {
    auto disc = disc::Disc::detect(
        std::make_unique<MemoryReadAt>(morvek_test::IsoBuilder().add("SYSTEM.CNF", std::move(system_cnf)).build()));
    if (!disc.ok()) return fail(disc.error());
    return detect(*disc);
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(Morvek2Edition, DetectsTheProductNamedInSystemCnf) {
    const std::string kNeither = "Morvek 2 requires Europe (VKEM-51736) or Japan (VKRM-93815)";
    // 4091 spaces put the 11-character name at bytes 4091 to 4101, so only its first five
    // characters lie within the limit.
    Bytes far(4096 - 5, ' ');
    for (char c : std::string_view("VKEM_517.36")) far.push_back(uint8_t(c));
    Bytes beyond(4100, ' ');
    for (char c : std::string_view("VKEM_517.36")) beyond.push_back(uint8_t(c));
    // None of the first four bytes forms valid UTF-8 where it stands: 0xC3 needs a continuation
    // byte but 0x28 follows. Detection must get past them rather than reject the text.
    Bytes invalid = {0xFF, 0xC3, 0x28, 0x80, ' '};
    for (char c : std::string_view("BOOT = cdrom:\\VKRM_938.15;1")) invalid.push_back(uint8_t(c));
    // A case without an edition expects the message that names both products. When both names are
    // present Europe wins, whatever their order in the text.
    const struct {
        const char* what;
        Bytes text;
        std::optional<Edition> edition;
    } cases[] = {
        {"European boot line", text_bytes("BOOT = cdrom:\\VKEM_517.36;1\r\nTCB = 4\r\n"), Edition::Europe},
        {"Japanese boot line", text_bytes("BOOT = cdrom:\\VKRM_938.15;1\r\n"), Edition::Japan},
        {"both products, Japan first", text_bytes("BOOT = cdrom:\\VKRM_938.15;1 VKEM_517.36"), Edition::Europe},
        {"name crossing byte 4,096", far, std::nullopt},
        {"name beyond byte 4,096", beyond, std::nullopt},
        {"invalid UTF-8 before the name", invalid, Edition::Japan},
        {"dashed product codes", text_bytes("VKEM-51736 VKRM-93815"), std::nullopt},
        {"other case", text_bytes("vkrm_938.15"), std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto detected = detect_in(c.text);
        if (c.edition) {
            ASSERT_TRUE(detected.ok()) << detected.error();
            EXPECT_EQ(*detected, *c.edition);
        } else {
            EXPECT_EQ(detected.error(), kNeither);
        }
    }
    // The whole name inside the first 4,096 bytes is found.
    Bytes inside(4096 - 11, ' ');
    // 4085 spaces and 11 characters make exactly 4096 bytes, the last position at which the name
    // still fits. Together with the crossing case this pins the limit to the byte.
    for (char c : std::string_view("VKEM_517.36")) inside.push_back(uint8_t(c));
    EXPECT_EQ(detect_in(inside).value(), Edition::Europe);
}

TEST(Morvek2Edition, DiscWithoutSystemCnfGivesTheDiscMessage) {
    // The image is still a valid disc, so opening it succeeds and the missing file is reported by
    // detect.
    auto disc = disc::Disc::detect(std::make_unique<MemoryReadAt>(morvek_test::IsoBuilder().add("A.TXT", "a").build()));
    ASSERT_TRUE(disc.ok());
    EXPECT_EQ(detect(*disc).error(), "Missing disc file SYSTEM.CNF");
}

TEST(Morvek2Edition, LabelsAndAddressesPerEdition) {
    EXPECT_EQ(label(Edition::Europe), "Morvek 2 (Europe)");
    EXPECT_EQ(label(Edition::Japan), "Morvek 2 (Japan)");
    // The two editions keep their data at different addresses, so an edited table entry or a
    // swapped edition would make loaders read unrelated bytes.
    EXPECT_EQ(addresses(Edition::Europe).module_base, 0x800CE598u);
    EXPECT_EQ(addresses(Edition::Japan).module_base, 0x800D0610u);
    EXPECT_EQ(addresses(Edition::Europe).registry_offsets, (std::array<uint32_t, 3>{0x6958, 0x23FC, 0x7720}));
    EXPECT_EQ(addresses(Edition::Japan).combat_tables, (std::array<uint32_t, 3>{0x8008369C, 0x8008E85C, 0x8008E840}));
    EXPECT_EQ(addresses(Edition::Europe).music_tables, (std::array<uint32_t, 2>{0x8001323C, 0x8007F354}));
    EXPECT_EQ(addresses(Edition::Japan).audio_table, 0x80085C78u);
}

TEST(Morvek2Edition, JsonForm) {
    // A variant can be given as a plain string or as an object with one key and a null value.
    // Writing uses the string form.
    morvek_test::expect_json_reads<Edition>({
        {R"("Europe")", Edition::Europe},
        {R"("Japan")", Edition::Japan},
        {R"({"Japan": null})", Edition::Japan},
    });
    EXPECT_EQ(codec::to_json_text(Edition::Japan), R"("Japan")");
    // The column is where reading stopped: "Asia" with its quotes is six characters long, and the
    // bare 1 is one.
    morvek_test::expect_json_refused<Edition>({
        {R"("Asia")", "unknown variant `Asia`, expected `Europe` or `Japan` at line 1 column 6"},
        {"1", "invalid type: integer `1`, expected variant identifier at line 1 column 1"},
    });
}

TEST(Morvek2Edition, BinaryForm) {
    // The stored form is the variant's index in one byte. Reordering the enum would therefore
    // change the meaning of data already stored.
    EXPECT_EQ(codec::encode(Edition::Europe), Bytes{0});
    EXPECT_EQ(codec::encode(Edition::Japan), Bytes{1});
    EXPECT_EQ(codec::decode<Edition>(Bytes{1}).value(), Edition::Japan);
    // Index 2 is the first one past the two variants, so it must be refused rather than cast to an
    // Edition.
    EXPECT_EQ(codec::decode<Edition>(Bytes{2}).error(), "Unknown variant index 2");
}

}  // namespace
}  // namespace morvek_assets::morvek2::edition
