/*
 * Checks the binary save format from both ends, encoding saves, editing single bytes or lengths,
 * and comparing what decode returns or which error it gives. The last 32 bytes are a digest of the
 * rest and are checked before the contents, so a test that wants a later refusal must pass its
 * edited bytes through reseal. The expected errors also fix the order of the checks: length,
 * digest, magic and version, then the fields.
 */
#include "core/progress/save.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assets/codec.h"
#include "assets/sha256.h"

namespace morvek_core::progress::save {
namespace {

using morvek_assets::Bytes;

// Puts a correct digest back after the body was edited.
Bytes reseal(Bytes body_and_digest) {
    // The last 32 bytes are dropped whatever they hold, so zero padding will do in their place.
    // With fewer than 32 bytes, end() - 32 would lie before begin().
    Bytes body(body_and_digest.begin(), body_and_digest.end() - 32);
    const auto digest = morvek_assets::sha256::digest(body);
    body.insert(body.end(), digest.begin(), digest.end());
    return body;
}

// The offset must lie in the body, because reseal throws away an edit in the last 32 bytes. Calls
// can be nested to change several bytes.
Bytes with_byte(Bytes file, size_t offset, uint8_t value) {
    file[offset] = value;
    return reseal(std::move(file));
}

// Many values sit at the edge of what decode accepts, such as mission 10 and layout -1. The
// nonzero completed word and a record for each hero keep the mission progress from being reset in
// the round trip.
Save sample() {
    Save s;
    s.rng = 0xDEADBEEF;
    s.difficulty = 2;
    s.language = 3;
    s.character = 1;
    s.mission = 10;
    s.layout = -1;
    s.progress.completed = 0x80000403;
    s.progress.mission_progress = {10, 4};
    s.progress.stock[1][19] = 7;
    s.progress.records[1][10][2] = {1, 2, 3, 4, 5, 6, -7};
    s.progress.records[0][0][0] = {0, 9, 0, 0, 0, 0, 107970};
    s.progress.trainings[4] = {1, 4, 1234};
    return s;
}

TEST(ProgressSave, DefaultLayout) {
    const Bytes file = Save{}.encode();
    ASSERT_EQ(file.size(), kFileSize);
    const Bytes head = {'M', 'O', 'R', 'V', 'E', 'K', 'P', 'C', 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
    // The default stock of both heroes, at 29 and 49.
    EXPECT_EQ(file[29], 0xFF);
    EXPECT_EQ(file[29 + 6], 0xFE);
    EXPECT_EQ(file[49 + 8], 5);
    auto back = Save::decode(file);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, Save{});
}

TEST(ProgressSave, RoundTripKeepsEveryField) {
    const Save s = sample();
    const Bytes file = s.encode();
    // A record is its six counters, then the clock.
    const size_t record = 69 + (33 + 10 * 3 + 2) * 10;
    // Records count 33 per hero and 3 per mission, so this one has index 65 and starts at byte 69
    // + 650 = 719. It is the last, ending where the trainings begin at 729.
    EXPECT_EQ(file[record], 1);
    EXPECT_EQ(file[record + 5], 6);
    EXPECT_EQ(morvek_assets::load_i32_le(&file[record + 6]), -7);
    auto back = Save::decode(file);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
    // The compact form used by save states round-trips too.
    auto again = morvek_assets::codec::decode<Save>(morvek_assets::codec::encode(s));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, s);
}

TEST(ProgressSave, ShortFilesAreTruncated) {
    const Bytes file = Save{}.encode();
    for (size_t n = 0; n < 32; ++n) EXPECT_EQ(Save::decode(Bytes(file.begin(), file.begin() + n)).error(), "Truncated save");
    // A correct digest over fewer bytes than the magic, or than the version.
    for (size_t body : {0, 5, 8, 11}) {
        Bytes short_body(file.begin(), file.begin() + body);
        // The added zeros only hold the digest's place. A body of 8 has the whole magic but no
        // version, and one of 11 lacks the version's last byte.
        short_body.resize(body + 32);
        EXPECT_EQ(Save::decode(reseal(short_body)).error(), "Truncated save") << body;
    }
}

TEST(ProgressSave, AnyFlippedByteBreaksTheChecksum) {
    const Bytes file = sample().encode();
    // A damaged magic also gives the checksum error, so the digest must be compared before the
    // body is parsed.
    for (size_t i = 0; i < file.size(); ++i) {
        Bytes damaged = file;
        damaged[i] ^= 0x01;
        ASSERT_EQ(Save::decode(damaged).error(), "Save checksum mismatch") << "byte " << i;
    }
}

TEST(ProgressSave, Refusals) {
    const Bytes file = Save{}.encode();
    Bytes longer(file.begin(), file.end() - 32);
    longer.push_back(0);
    longer.resize(longer.size() + 32);
    Bytes shorter(file.begin(), file.end() - 33);
    shorter.resize(shorter.size() + 32);
    // Each training record takes 6 bytes, character first and grade second, so the grade of the
    // third is at 729 + 12 + 1 = 742.
    const size_t training = 729;
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    // Layout is a signed byte: 0xFE is -2 and refused, while 0xFF is -1 and accepted.
    const std::vector<Case> cases = {
        {"other magic", with_byte(file, 0, 'X'), "Unsupported save format"},
        {"version 2", with_byte(file, 8, 2), "Unsupported save format"},
        {"one extra byte", reseal(longer), "Unexpected data at end of save"},
        {"one byte short", reseal(shorter), "Truncated save"},
        {"character 2", with_byte(file, 12, 2), "Invalid saved mission selection"},
        {"mission 11", with_byte(file, 13, 11), "Invalid saved mission selection"},
        {"layout 3", with_byte(file, 14, 3), "Invalid saved mission selection"},
        {"layout 0xFE", with_byte(file, 14, 0xFE), "Invalid saved mission selection"},
        {"difficulty 3", with_byte(file, 15, 3), "Invalid saved difficulty"},
        {"language 4", with_byte(file, 16, 4), "Invalid saved language"},
        {"mission progress 11", with_byte(file, 25, 11), "Invalid saved mission progress"},
        {"mission progress 0xFFFF", with_byte(with_byte(file, 27, 0xFF), 28, 0xFF), "Invalid saved mission progress"},
        {"training grade 5", with_byte(file, training + 6 * 2 + 1, 5), "Invalid training record"},
        {"training character 2", with_byte(file, training, 2), "Invalid training record"},
        {"selection before difficulty", with_byte(with_byte(file, 15, 9), 12, 9), "Invalid saved mission selection"},
    };
    for (const Case& c : cases) EXPECT_EQ(Save::decode(c.bytes).error(), c.error) << c.what;
}

TEST(ProgressSave, AcceptedEdges) {
    const Bytes file = Save{}.encode();
    auto layout = Save::decode(with_byte(file, 14, 0xFF));
    ASSERT_TRUE(layout.ok());
    EXPECT_EQ(layout->layout, -1);
    // Byte 21 is the low byte of completed. Setting it keeps the progress of 10 clear of the
    // half-started reset, as this file has no records.
    Bytes ten = with_byte(with_byte(file, 25, 10), 21, 1);
    auto progress = Save::decode(ten);
    ASSERT_TRUE(progress.ok());
    EXPECT_EQ(progress->progress.mission_progress[0], 10);
    auto grade = Save::decode(with_byte(file, 729 + 1, 4));
    ASSERT_TRUE(grade.ok());
    EXPECT_EQ(grade->progress.trainings[0].grade, 4);
}

// With completed at 0, progress survives only for the hero who has a record. Decoding still
// succeeds, so this state is repaired and not refused.
TEST(ProgressSave, HalfStartedCampaignIsReset) {
    Save s;
    s.progress.mission_progress = {1, 1};
    s.progress.records[1][3][1].enemies = 2;  // hero 1 has a result
    auto back = Save::decode(s.encode());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->progress.mission_progress[0], 0);
    EXPECT_EQ(back->progress.mission_progress[1], 1);
    s.progress.completed = 1;
    back = Save::decode(s.encode());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->progress.mission_progress[0], 1);
}

}  // namespace
}  // namespace morvek_core::progress::save
