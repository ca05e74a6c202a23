// Custom assets: payloads under their SHA-256, the base64 data string read
// strictly, the checks and budgets, measuring once and decoding again only
// to draw or play however many copies and threads reach a payload, the
// decoded forms in use within their budget, the sharing of a library's
// payloads, and custom models built into a pack and a box part.
#include "pc/level_editor/custom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/sha256.h"
#include "pc/level_editor/custom/base64.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/peak_memory.h"
#include "tests/support/png_writer.h"
#include "tests/support/process.h"
#include "tests/support/studio_project.h"
#include "tests/support/sox_checks.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::custom {
namespace {

using morvek_assets::Bytes;
namespace codec = morvek_assets::codec;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Reads in binary so that no byte is translated. A file that can't be opened gives no bytes, which
// Payload::create then refuses by its size.
Bytes file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file is read back into memory before dir goes out of scope. The width is widened first, so
// the pixel count is computed as size_t.
Bytes png(uint32_t width, uint32_t height) {
    morvek_test::TempDir dir;
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0x80);
    EXPECT_EQ(morvek_test::write_png(dir / "t.png", width, height, rgba), "");
    return file(dir / "t.png");
}

// The PNG with the last byte of its image data flipped: its header and
// every chunk before the image read well, its pixels fail their check.
Bytes damaged_image_data(Bytes bytes) {
    static constexpr std::string_view kIdat = "IDAT";
    const auto found = std::search(bytes.begin(), bytes.end(), kIdat.begin(), kIdat.end());
    // In a PNG chunk the four bytes before the type hold the data length, most significant first,
    // and the data follows the type. With the type at `at`, the last data byte is therefore at + 4
    // + length - 1. That byte belongs to the zlib stream's closing checksum, which is why the
    // decoder reports an incorrect data check.
    EXPECT_NE(found, bytes.end());
    const size_t at = size_t(found - bytes.begin());
    const uint32_t length = uint32_t(bytes[at - 4]) << 24 | uint32_t(bytes[at - 3]) << 16 |
                            uint32_t(bytes[at - 2]) << 8 | uint32_t(bytes[at - 1]);
    bytes[at + 4 + length - 1] ^= 0xFF;
    return bytes;
}

// The smallest model used here, 32 bytes long. It also stands in as text that is no PNG.
const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// An OBJ of `count` triangles over one square, with material k % materials.
std::string obj(size_t count, size_t materials = 1) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // All faces reuse the same three vertices, so only the face count and the number of names
    // grow. With 1,000 faces and 257 materials each name from m0 to m256 is used at least once.
    for (size_t i = 0; i < count; ++i) text += "usemtl m" + std::to_string(i % materials) + "\nf 1 2 3\n";
    return text;
}

std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }
template <class T>
std::string text_of(const morvek_assets::Result<T>& r) {
    return r.ok() ? "ok" : r.error();
}

// Skips Asset::import, so just the payload's own size check runs here. That lets a test build an
// asset whose bytes don't fit its kind, which import would refuse.
Asset asset(std::string name, Kind kind, Bytes bytes) {
    return Asset{std::move(name), kind, Payload::create(std::move(bytes)).value()};
}

// Keys each asset by its content ID, as validate demands. Assets with equal bytes have equal IDs,
// and emplace keeps the first, so they end as one entry.
Assets map_of(std::initializer_list<Asset> assets) {
    Assets out;
    for (const Asset& a : assets) out.emplace(a.data.id(), a);
    return out;
}

TEST(CustomAssets, PayloadSizesAndContentIds) {
    EXPECT_EQ(text_of(Payload::create({})), "Custom assets must contain 1 byte to 32 MiB");
    EXPECT_EQ(text_of(Payload::create(Bytes(kMaxFile + 1))), "Custom assets must contain 1 byte to 32 MiB");
    const Payload largest = Payload::create(Bytes(kMaxFile, 7)).value();
    EXPECT_EQ(largest.bytes()->size(), kMaxFile);
    const Payload abc = Payload::create(bytes_of("abc")).value();
    // The well-known SHA-256 test value for "abc". It fixes the form of the ID as well: 64
    // lowercase hex digits.
    EXPECT_EQ(abc.id(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Copies share; a second import of the same bytes is equal by its ID.
    const Payload copy = abc;
    const Payload again = Payload::create(bytes_of("abc")).value();
    EXPECT_TRUE(copy.shares(abc));
    EXPECT_FALSE(again.shares(abc));
    EXPECT_EQ(again, abc);
    EXPECT_NE(largest, abc);
}

TEST(CustomAssets, DataStringIsStrictBase64) {
    const Asset a = asset("notes.obj", Kind::Model, bytes_of(kTriangle));
    const std::string json = codec::compact(codec::to_json(a));
    EXPECT_EQ(json, R"({"name":"notes.obj","kind":"Model","data":")" + base64::encode(bytes_of(kTriangle)) + R"("})");
    const Asset back = codec::read_json<Asset>(std::string_view(json)).value();
    EXPECT_EQ(back, a);
    EXPECT_EQ(back.data.id(), a.data.id());
    // An asset also reads from a JSON array, with its values in field order.
    EXPECT_EQ(codec::read_json<Asset>(R"(["notes.obj", "Model", ")" + base64::encode(bytes_of(kTriangle)) + "\"]").value(), a);

    struct Case {
        std::string data;
        std::string expected;  // the message, before its position
    };
    const Case cases[] = {
        {"", "Custom assets must contain 1 byte to 32 MiB"},
        {"QQ=", "Invalid base64: length 3 is not a multiple of 4"},
        {"QR==", "Invalid base64: nonzero trailing bits"},
        {"QUI=", "ok"},
        {"QUJ=", "Invalid base64: nonzero trailing bits"},
        {"Q===", "Invalid base64 character at 1"},
        {"QQ=A", "Invalid base64 character at 2"},
        {"QU I", "Invalid base64 character at 2"},
        {"QU-_", "Invalid base64 character at 2"},
        {"QUJDQUJD", "ok"},
        {"QUJDQU-_QUI=", "Invalid base64 character at 6"},
        {"QU=DQUJD", "Invalid base64 character at 2"},
        {"QUJD=QQ=", "Invalid base64 character at 4"},
        {"QUJDQUJ=", "Invalid base64: nonzero trailing bits"},
    };
    for (const Case& c : cases) {
        const auto read = codec::read_json<Asset>(R"({"name":"a","kind":"Audio","data":")" + c.data + "\"}");
        // Drops the position from the message. An error without one is compared whole, since find
        // then returns npos.
        EXPECT_EQ(read.ok() ? "ok" : read.error().substr(0, read.error().find(" at line")), c.expected) << c.data;
    }
    // Too long for 32 MiB: refused before any decoding.
    const std::string huge = R"({"name":"a","kind":"Audio","data":")" + std::string(kMaxData + 1, '!') + "\"}";
    // '!' is no base64 character, so had decoding begun, the message would name a character
    // instead of the size.
    EXPECT_TRUE(text_of(codec::read_json<Asset>(std::string_view(huge))).starts_with("Custom asset exceeds 32 MiB"));
    // Column 25 is the closing quote of "Font": the kind is refused as soon as it is read, before
    // the data field.
    EXPECT_EQ(text_of(codec::read_json<Asset>(R"({"name":"a","kind":"Font","data":"QQ=="})")),
              "unknown variant `Font`, expected one of `Texture`, `Model`, `Audio` at line 1 column 25");
    EXPECT_EQ(text_of(codec::read_json<Asset>(R"({"name":"a","data":"QQ=="})")), "missing field `kind` at line 1 column 26");

    // Skipping returns from the test at once, so this stands after the checks that need no outside
    // tool.
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    // python3's base64 and hashlib agree on every length's padding.
    Bytes all;
    // The Python line below builds the same bytes by the same rule, (i * 37) mod 256, so no data
    // has to be passed to it.
    for (int i = 0; i < 300; ++i) all.push_back(uint8_t(i * 37));
    // The lengths cover each remainder by 3, and so each padding: 1 ends in two '=', 2 and 299 in
    // one, 3 and 300 in none.
    for (size_t n : {1, 2, 3, 4, 5, 299, 300}) {
        const Bytes some(all.begin(), all.begin() + long(n));
        const auto r = morvek_test::run(
            {"python3", "-c",
             "import sys,base64,hashlib; d=bytes((i*37)%256 for i in range(" + std::to_string(n) +
                 ")); print(base64.b64encode(d).decode(), hashlib.sha256(d).hexdigest())"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, base64::encode(some) + " " + Payload::create(some).value().id() + "\n");
        EXPECT_EQ(base64::decode(base64::encode(some)).value(), some);
    }
}

TEST(CustomAssets, AssetChecksAndDescriptions) {
    const Bytes picture = png(640, 480);
    std::string long_name;
    // Each character takes three bytes in UTF-8, so 171 of them make 513 bytes. The name is
    // refused although it has far fewer than 512 characters: the limit counts bytes.
    for (int i = 0; i < 171; ++i) long_name += "見";
    struct Case {
        const char* what;
        std::string name;
        Kind kind;
        Bytes bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"512-byte name", std::string(512, 'n'), Kind::Texture, picture, "ok"},
        {"513-byte name", long_name, Kind::Texture, picture, "Asset names need 1–512 bytes"},
        {"empty name", "", Kind::Texture, picture, "Asset names need 1–512 bytes"},
        {"a PNG as a model", "x", Kind::Model, picture, "OBJ must be UTF-8 text"},
        {"text as a texture", "x", Kind::Texture, bytes_of(kTriangle), "the PNG decoder's message"},
        {"damaged image data", "x", Kind::Texture, damaged_image_data(picture), "IDAT: incorrect data check"},
        {"100,001 triangles", "x", Kind::Model, bytes_of(obj(100001)), "Models need 1–100,000 triangulated faces"},
        {"100,000 triangles", "x", Kind::Model, bytes_of(obj(100000)), "ok"},
        {"257 materials", "x", Kind::Model, bytes_of(obj(1000, 257)), "Models support up to 256 materials"},
        {"256 materials", "x", Kind::Model, bytes_of(obj(1000, 256)), "ok"},
        {"a long material", "x", Kind::Model, bytes_of("v 0 0 0\nusemtl " + std::string(257, 'm') + "\nf 1 1 1\n"),
         "Model material name is too long"},
        {"a quad", "x", Kind::Model, bytes_of("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 4 3\n"),
         "OBJ line 5: triangulate faces before exporting"},
    };
    for (const Case& c : cases) {
        // Import checks the contents in full, pixels included, so damaged image data is refused
        // here. An asset put together by asset() and then validated is measured from its header
        // instead.
        const auto imported = Asset::import(c.name, c.kind, c.bytes);
        // This text marks a case rather than being a real message: it asks for a failure of
        // whatever wording.
        if (c.expected == "the PNG decoder's message")
            EXPECT_NE(text_of(imported), "ok") << c.what;
        else
            EXPECT_EQ(text_of(imported), c.expected) << c.what;
    }
    const Asset texture = asset("wall.png", Kind::Texture, picture);
    // The measure is the decoded size in bytes, four for each pixel: 640 × 480 × 4 = 1,228,800.
    EXPECT_EQ(texture.validate().value(), 640u * 480 * 4);
    EXPECT_EQ(texture.description(), "640 × 480 pixels");
    EXPECT_EQ(text_of(texture.clip()), "Choose an audio asset");
    EXPECT_EQ(text_of(texture.model()), "Choose an OBJ model");
    const Asset model = asset("tri.obj", Kind::Model, bytes_of(obj(3)));
    EXPECT_EQ(model.description(), "3 triangles");
    // Models are measured at 192 bytes a triangle, so three count 576 bytes towards the decoded
    // budget.
    EXPECT_EQ(model.validate().value(), 3u * 192);
    EXPECT_EQ(model.model().value()->size(), 3u);
    const Asset broken = asset("b.png", Kind::Texture, bytes_of("not a png"));
    // An asset that can't be read shows its error where its size would be.
    EXPECT_EQ(broken.description(), text_of(broken.validate()));

    // A payload decoded as one kind and then claimed as another.
    Asset claimed = texture;
    // The copy still shares the payload that was measured as a texture above, so the mismatch is
    // found against that earlier result. Fresh PNG bytes taken as a model fail as "OBJ must be
    // UTF-8 text" instead.
    claimed.kind = Kind::Model;
    EXPECT_EQ(text_of(claimed.validate()), "Asset type does not match its contents");
}

// A texture is measured from its header; its image data is decoded when
// it is drawn, and a fault there is the asset's from then on.
TEST(CustomAssets, ATexturesDamagedImageDataFailsWhenDrawnAndStaysFailed) {
    // Built with asset() because import would already refuse these bytes. The measure and
    // description must be asked for before the first decoded() call, since that call changes their
    // answers.
    const Asset texture = asset("wall.png", Kind::Texture, damaged_image_data(png(64, 32)));
    EXPECT_EQ(texture.validate().value(), 64u * 32 * 4);
    EXPECT_EQ(texture.description(), "64 × 32 pixels");
    const std::string drawn = text_of(texture.decoded());
    EXPECT_EQ(drawn, "IDAT: incorrect data check");
    EXPECT_EQ(text_of(texture.validate()), drawn);
    EXPECT_EQ(texture.description(), drawn);
    EXPECT_EQ(text_of(texture.decoded()), drawn);
    // The map holds a copy of the asset. The copy shares the payload, and with it the failure
    // found by drawing the first one.
    EXPECT_EQ(text_of(validate(map_of({texture}))), drawn);

    // A whole texture measured from its header draws at the size measured.
    const Asset whole = asset("whole.png", Kind::Texture, png(64, 32));
    EXPECT_EQ(whole.validate().value(), 64u * 32 * 4);
    const auto image = whole.decoded();
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->size(), 64u * 32 * 4);
}

TEST(CustomAssets, AudioAssetsFromRealFiles) {
    if (!morvek_test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
    morvek_test::TempDir dir;
    // The length is given in samples: 88,200 at 44,100 Hz is exactly 2.0 seconds. -D turns off
    // dithering, so the output doesn't vary with random noise.
    const auto made = morvek_test::run({"sox", "-D", "-r", "44100", "-c", "2", "-n", "-b", "16",
                                        (dir / "two.flac").string(), "synth", "88200s", "sine", "300"});
    ASSERT_EQ(made.status, 0) << made.err;
    const Asset sound = Asset::import("two.flac", Kind::Audio, file(dir / "two.flac")).value();
    EXPECT_EQ(sound.description(), "2.0 seconds · 44100 Hz");
    // Four bytes for each of the 88,200 frames, 352,800 in all.
    EXPECT_EQ(sound.validate().value(), 88200u * 4);
    EXPECT_EQ(sound.clip().value()->frames.size(), 88200u);
    EXPECT_EQ(sound.clip().value(), sound.clip().value());  // one shared clip
}

// Counts the containers it opens; every decode opens one.
class CountedFacility final : public audio::Facility {
public:
    // Atomic because two threads may open containers at once, and mutable because probe is const.
    mutable std::atomic<int> probes{0};
    morvek_assets::Result<std::unique_ptr<audio::Container>> probe(const SharedBytes& bytes) const override {
        ++probes;
        // The pause keeps the first decode running long enough for a second thread to arrive
        // during it. Without it, the race below could pass by luck of timing. The count is raised
        // first, so a second entry would be seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return audio::system_facility().probe(bytes);
    }
};

TEST(CustomAssets, EachPayloadIsMeasuredOnceAndDecodedAgainOnlyToPlay) {
    if (!morvek_test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
    morvek_test::TempDir dir;
    const auto made = morvek_test::run({"sox", "-D", "-r", "8000", "-c", "1", "-n", "-b", "16",
                                        (dir / "a.wav").string(), "synth", "800s", "sine", "300"});
    ASSERT_EQ(made.status, 0) << made.err;
    CountedFacility counted;
    const Asset sound = Asset::import("a.wav", Kind::Audio, file(dir / "a.wav"), counted).value();
    const Asset copy = sound;
    Assets assets = map_of({copy});
    // Validation of the map and the description both use the measure taken at import, through
    // copies of the asset, so the count stays at 1.
    EXPECT_TRUE(validate(assets).ok());
    EXPECT_EQ(copy.description(), "0.1 seconds · 8000 Hz");
    EXPECT_EQ(counted.probes, 1);
    // The import kept only the measure: playing decodes again, once.
    const auto clip = copy.clip();
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(counted.probes, 2);
    // clip still holds the decoded sound here. Both assets share one payload, so the second gets
    // the very same clip and nothing is opened again.
    EXPECT_EQ(sound.clip().value(), clip.value());
    EXPECT_EQ(counted.probes, 2);

    // Two threads playing a fresh payload together: one decodes.
    CountedFacility raced;
    // Creating a payload decodes nothing, so the threads start from a count of 0 with no measure
    // to lean on.
    const Payload fresh = Payload::create(file(dir / "a.wav"), raced).value();
    const Asset left{"l", Kind::Audio, fresh}, right{"r", Kind::Audio, fresh};
    std::thread a([&] { EXPECT_TRUE(left.clip().ok()); });
    std::thread b([&] { EXPECT_TRUE(right.clip().ok()); });
    a.join();
    b.join();
    EXPECT_EQ(raced.probes, 1);
    // Playing has left the measure behind as well, so validating afterwards opens no container.
    EXPECT_TRUE(right.validate().ok());
    EXPECT_EQ(raced.probes, 1);

    // A failure is kept, not tried again.
    CountedFacility failing;
    // The payload is created directly with its own counter, so the failure first appears in
    // validate. The description and clip then repeat that same message from a single attempt.
    const Asset bad = Asset{"t", Kind::Audio, Payload::create(bytes_of("not sound"), failing).value()};
    const std::string first = text_of(bad.validate());
    EXPECT_TRUE(first.starts_with("Open audio (WAV, Ogg/Vorbis, MP3 or FLAC): ")) << first;
    EXPECT_EQ(bad.description(), first);
    EXPECT_EQ(text_of(bad.clip()), first);
    EXPECT_EQ(failing.probes, 1);
}

// Decoded forms held past the in-use budget (24 textures of 16 MiB, two
// whole projects): the next decode is refused with its message, and is
// made once a holder lets go. Run in a child: it holds 400 MiB.
TEST(CustomAssets, DecodedFormsInUseStayWithinTheirBudget) {
    // The colour differs by i, which gives 25 different contents and IDs, so no two share a
    // decoded form. At 16 MiB each, 24 fill the 384 MiB budget and the 25th is over.
    std::vector<Asset> textures;
    for (uint32_t i = 0; i < 25; ++i)
        textures.push_back(Asset::import("flat.png", Kind::Texture, morvek_test::studio::flat_png(0x405060 + i)).value());
    const auto peak = morvek_test::peak_in_child(
        [&]() -> std::string {
            // Holding the results is what keeps the decoded forms in use; if they were dropped in
            // the loop, the budget would not fill.
            std::vector<Decoded> held;
            size_t i = 0;
            std::string refused;
            for (; i < textures.size(); ++i) {
                auto d = textures[i].decoded();
                if (!d.ok()) {
                    refused = d.error();
                    break;
                }
                held.push_back(std::move(d).value());
            }
            // These early answers match neither expected text, so they fail the test and tell how
            // far the child got. Only 23 or 24 textures held count as reaching the budget.
            if (i == textures.size()) return std::string("all 25 held");
            // Forms an earlier test left held may take a texture's room.
            if (i + 2 < textures.size()) return std::to_string(i) + " held: " + refused;
            // The measure is not the budget's: the asset stays valid.
            const std::string valid = text_of(textures[i].validate());
            // Letting go of one texture frees the room for another. The decode that was just
            // refused is then tried again and works, so a budget refusal, unlike damaged data, is
            // not kept as the asset's failure.
            held.erase(held.begin());
            // The one added back is the texture just released, so the number is that held at the
            // moment of refusal.
            return std::to_string(held.size() + 1) + " held | " + refused + " | " + valid + " | " +
                   text_of(textures[i].decoded());
        },
        uint64_t(1) << 30);
    ASSERT_TRUE(peak.finished) << (peak.over_limit ? "over 1 GiB" : "the child failed");
    const std::string message = "Decoded custom assets would exceed 384 MiB in memory; save the project and open it again";
    EXPECT_TRUE(peak.answer == "24 held | " + message + " | ok | ok" || peak.answer == "23 held | " + message + " | ok | ok")
        << peak.answer;
    // Allows 128 MiB above the budget for the memory the child needs besides the decoded forms.
    EXPECT_LT(peak.growth, kMaxInUse + (128u << 20)) << (peak.growth >> 20) << " MiB";
}

TEST(CustomAssets, MapValidationAndBudgets) {
    const Asset model = asset("tri.obj", Kind::Model, bytes_of(kTriangle));
    Assets wrong_key;
    // The key has the length of a real ID, so what is refused is that it isn't the hash of this
    // content.
    wrong_key.emplace(std::string(64, 'a'), model);
    EXPECT_EQ(text_of(validate(wrong_key)), "Custom asset content hash does not match its ID");

    // 129 assets whose bytes are no valid file: refused before any decoding.
    CountedFacility counted;
    Assets many;
    // The number in each text makes the contents differ; equal ones would share an ID and the map
    // would stay short of 129.
    for (int i = 0; i < 129; ++i) {
        const Asset a{"s", Kind::Audio, Payload::create(bytes_of("sound " + std::to_string(i)), counted).value()};
        many.emplace(a.data.id(), a);
    }
    EXPECT_EQ(text_of(validate(many)), "A map supports up to 128 custom assets");
    EXPECT_EQ(counted.probes, 0);
    // With 128 left the count is allowed, so validation goes on to the contents and meets the
    // first that can't be opened.
    many.erase(many.begin());
    EXPECT_TRUE(text_of(validate(many)).starts_with("Open audio"));

    // Files: two 32 MiB files fill the budget exactly; more is over.
    const std::string big = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n#";
    // The shared text ends in '#', so the filler is an OBJ comment and each model still has one
    // triangle. The filler letter differs to give two IDs, and each file is padded to exactly
    // kMaxFile.
    Assets exact = map_of({asset("a", Kind::Model, bytes_of(big + std::string(kMaxFile - big.size(), 'a'))),
                           asset("b", Kind::Model, bytes_of(big + std::string(kMaxFile - big.size(), 'b')))});
    EXPECT_TRUE(validate(exact).ok());
    Assets over = exact;
    const Asset third = asset("c", Kind::Model, bytes_of(kTriangle));
    // These 32 bytes are enough to pass the total: the decoded side is tiny, so it is the file
    // budget that refuses the map.
    over.emplace(third.data.id(), third);
    EXPECT_EQ(text_of(validate(over)),
              "Map assets exceed 64 MiB of files or 192 MiB decoded; reduce textures, models or audio duration");
}

TEST(CustomAssets, GetAndSharePayloads) {
    const Asset texture = asset("t.png", Kind::Texture, png(2, 2));
    // Four bytes that are no playable sound. That doesn't matter here, because get looks at the ID
    // and the kind and nothing is decoded.
    const Asset sound = asset("s.wav", Kind::Audio, bytes_of("RIFF"));
    const Assets assets = map_of({texture, sound});
    // The result points at the map's own entry, so it lasts no longer than that entry does.
    EXPECT_EQ(get(assets, texture.data.id(), Kind::Texture).value(), &assets.at(texture.data.id()));
    // An asset of the wrong kind gives the same message as one that isn't there.
    EXPECT_EQ(text_of(get(assets, sound.data.id(), Kind::Texture)), "Missing PNG texture asset: " + sound.data.id());
    EXPECT_EQ(text_of(get(assets, "x", Kind::Model)), "Missing OBJ model asset: x");

    // Two projects with one file: same kind shares, another kind does not.
    const Bytes same = bytes_of(kTriangle);
    // The three maps hold the same bytes and ID but were created apart, so none share a payload
    // before share_payloads runs.
    Assets first = map_of({asset("one.obj", Kind::Model, same)});
    Assets second = map_of({asset("renamed.obj", Kind::Model, same)});
    Assets third = map_of({asset("one.obj", Kind::Texture, same)});
    Assets pool;
    // The pool starts empty and takes its first entry from here; the second map then finds the
    // same ID and kind in it and takes over that payload.
    share_payloads(first, pool);
    share_payloads(second, pool);
    EXPECT_TRUE(second.begin()->second.data.shares(first.begin()->second.data));
    share_payloads(third, pool);
    EXPECT_FALSE(third.begin()->second.data.shares(first.begin()->second.data));
    EXPECT_EQ(pool.begin()->second.kind, Kind::Texture);  // the last one entered the pool
}

TEST(CustomAssets, ASharedReadingDecodesEqualTextsOnce) {
    const auto text = [](std::string_view data) {
        return R"({"name":"a","kind":"Model","data":")" + std::string(data) + "\"}";
    };
    const std::string one = base64::encode(bytes_of(kTriangle));
    const auto read = [&](const std::string& data) { return codec::read_json<Asset>(text(data)).value(); };
    // Outside a SharedReading, two readings of one text give two payloads, equal but not shared.
    EXPECT_FALSE(read(one).data.shares(read(one).data));
    {
        // Nothing refers to this object afterwards: its lifetime is what makes the readings in
        // this block share, and the closing brace ends that.
        const SharedReading shared;
        const Asset first = read(one);
        const Asset second = read(one);
        EXPECT_TRUE(second.data.shares(first.data));
        // Another text is read on its own; the same text written with an
        // escape is the same text; a refused text is still refused.
        const Asset other = read(base64::encode(bytes_of("v 0 0 0\n")));
        EXPECT_FALSE(other.data.shares(first.data));
        ASSERT_EQ(one[0], 'd');
        const Asset escaped = read("\\u0064" + one.substr(1));
        EXPECT_TRUE(escaped.data.shares(first.data));
        EXPECT_FALSE(codec::read_json<Asset>(text("QU-_")).ok());
        // Read a second time to show that a refused text isn't remembered as though it had been
        // read.
        EXPECT_FALSE(codec::read_json<Asset>(text("QU-_")).ok());
    }
    // Once the reading ends nothing is kept.
    EXPECT_FALSE(read(one).data.shares(read(one).data));
}

TEST(CustomAssets, ModelValidation) {
    const Asset model = asset("m.obj", Kind::Model, bytes_of(kTriangle));
    const Asset texture = asset("t.png", Kind::Texture, png(4, 4));
    const Asset sound = asset("s.wav", Kind::Audio, bytes_of("RIFF"));
    const Assets assets = map_of({model, texture, sound});
    const std::string obj_id = model.data.id();
    struct Case {
        const char* what;
        Model m;
        std::string expected;
    };
    // One material more than the 256 allowed. None has a texture, so the count is the only thing
    // wrong.
    std::map<std::string, std::optional<std::string>> many;
    for (int i = 0; i < 257; ++i) many["m" + std::to_string(i)] = std::nullopt;
    // In the valid case the OBJ has no usemtl line, so neither "m" nor "unused" occurs in it:
    // material names aren't checked against the model. A texture, where given, must be in the map
    // with the right kind.
    const Case cases[] = {
        {"valid", {obj_id, 1000, true, {{"m", texture.data.id()}, {"unused", std::nullopt}}}, "ok"},
        {"scale 0", {obj_id, 0, true, {}}, "Invalid model scale or material count"},
        {"scale 100,001", {obj_id, 100001, true, {}}, "Invalid model scale or material count"},
        {"scale 100,000", {obj_id, 100000, true, {}}, "ok"},
        {"257 materials", {obj_id, 1, true, many}, "Invalid model scale or material count"},
        {"a long material name", {obj_id, 1, true, {{std::string(257, 'm'), std::nullopt}}}, "Material name is too long"},
        {"a sound as texture", {obj_id, 1, true, {{"m", sound.data.id()}}}, "Missing PNG texture asset: " + sound.data.id()},
        {"a texture as model", {texture.data.id(), 1, true, {}}, "Missing OBJ model asset: " + texture.data.id()},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(c.m.validate(assets)), c.expected) << c.what;
    const Model a{obj_id, 1, true, {}}, b{obj_id, 2, true, {}};
    EXPECT_LT(a, b);
    // Inserted with the larger key first, so the order comes from the comparison. The two models
    // differ only in scale, which shows that it takes part.
    std::map<Model, int> keyed{{b, 2}, {a, 1}};
    EXPECT_EQ(keyed.begin()->second, 1);
    EXPECT_EQ(morvek_assets::codec::compact(morvek_assets::codec::to_json(Model{"id", 5, false, {{"m", std::nullopt}}})),
              R"({"asset":"id","scale":5,"y_up":false,"materials":{"m":null}})");
    EXPECT_EQ(codec::read_json<Model>(R"(["id", 5, false, {"m": null}])").value(), (Model{"id", 5, false, {{"m", std::nullopt}}}));
    // The materials must be written even when there are none; the error's column is the closing
    // brace, at 42.
    EXPECT_EQ(text_of(codec::read_json<Model>(R"({"asset": "id", "scale": 5, "y_up": false})")),
              "missing field `materials` at line 1 column 42");
}

TEST(CustomAssets, ModelBuildsThePackAndItsBox) {
    const Asset texture = asset("t.png", Kind::Texture, png(4, 4));
    const auto model_of = [](std::string text) { return asset("m.obj", Kind::Model, bytes_of(text)); };
    // The farthest point lies 32 along x. At scale 1000 it comes to 32,000 units, which is just
    // allowed; at 1001 it is 32,032 and refused.
    const Asset reach = model_of("v 32 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    const Assets assets = map_of({reach, texture});
    EXPECT_TRUE(Model({reach.data.id(), 1000, false, {}}).build(assets, "studio/custom/0").ok());
    EXPECT_EQ(text_of(Model({reach.data.id(), 1001, false, {}}).build(assets, "studio/custom/0")),
              "Model extends beyond 32 metres from its origin; reduce its scale or split the model");

    // y up: A, B, C becomes A, C, B with y negated, the normal's y too.
    const Asset tri = model_of("v 0 1 0\nv 1 2 0\nv 0 3 1\nvn 0 1 0\nusemtl skin\nf 1//1 2//1 3//1\nusemtl bare\nf 1 2 3\n");
    const Assets with_tri = map_of({tri, texture});
    // Negating y mirrors the triangle, and swapping its last two corners keeps it facing the same
    // way. At scale 10 the second corner is the OBJ's third vertex: 0 3 1 becomes 0, -30, 10.
    const auto built = Model({tri.data.id(), 10, true, {{"skin", texture.data.id()}, {"unused", texture.data.id()}}})
                           .build(with_tri, "studio/custom/3")
                           .value();
    const auto& triangles = built.pack->models.at("studio/custom/3");
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[0].corners[0].position, (std::array<float, 3>{0, -10, 0}));
    EXPECT_EQ(triangles[0].corners[1].position, (std::array<float, 3>{0, -30, 10}));
    EXPECT_EQ(triangles[0].corners[2].position, (std::array<float, 3>{10, -20, 0}));
    // The vertex number counts from 0 and travels with its corner through the swap: the OBJ's
    // third vertex is 2.
    EXPECT_EQ(triangles[0].corners[1].vertex, 2u);
    // The normal has its y negated but isn't scaled, so it keeps its length of 1.
    EXPECT_EQ(triangles[0].corners[0].normal, (std::array<float, 3>{0, -1, 0}));
    EXPECT_EQ(built.pack->textures.size(), 1u);
    EXPECT_EQ(built.pack->textures.at(texture.data.id())->width, 4u);
    // The pack takes the materials the OBJ names, skin and bare. The assigned but unused one is
    // left out, while bare is kept without a texture.
    EXPECT_EQ(built.pack->materials.size(), 2u);
    EXPECT_EQ(built.pack->materials.at("skin"), (visuals::pack::Material{texture.data.id(), 0, true}));
    EXPECT_EQ(built.pack->materials.at("bare"), (visuals::pack::Material{std::nullopt, 0, true}));
    // Not flipped: the order stays.
    const auto plain = Model({tri.data.id(), 10, false, {}}).build(with_tri, "k").value();
    EXPECT_EQ(plain.pack->models.at("k")[0].corners[1].position, (std::array<float, 3>{10, 20, 0}));

    // The box from (−0.5, −10.2, 3) to (1.5, 0, 3) in game units.
    const Asset boxed = model_of("v -0.5 -10.2 3\nv 1.5 0 3\nv 0 -5 3\nf 1 2 3\n");
    // The box is rounded outwards to whole units so that it still encloses the model: the lowest
    // corner -0.5, -10.2, 3 becomes -1, -11, 3 and the highest 1.5, 0, 3 becomes 2, 0, 3.
    const auto part = Model({boxed.data.id(), 1, false, {}}).build(map_of({boxed}), "k").value().part;
    EXPECT_EQ(part.parent, -1);
    EXPECT_EQ(part.number, -1);
    EXPECT_EQ(part.offset, (morvek_assets::model::Short3{0, 0, 0}));
    ASSERT_EQ(part.geometry.size(), 1u);
    const auto& box = part.geometry[0];
    ASSERT_EQ(box.vertices.size(), 8u);
    EXPECT_EQ(box.vertices[0], (morvek_assets::model::Short3{-1, -11, 3}));
    EXPECT_EQ(box.vertices[7], (morvek_assets::model::Short3{2, 0, 3}));
    // Vertex 0 is the lowest corner and vertex 7 the highest; vertex 1 differs from vertex 0 in x
    // alone.
    EXPECT_EQ(box.vertices[1], (morvek_assets::model::Short3{2, -11, 3}));
    EXPECT_TRUE(box.normals.empty() && box.faces.empty() && box.vertex_tags.empty());
    // A texture that decodes as something else.
    Assets claimed = map_of({tri});
    // OBJ text marked as a texture. Its ID and kind both match when it is looked up, so the build
    // fails at reading the picture. The wording isn't fixed here, only that it fails.
    Asset fake = asset("f.png", Kind::Texture, bytes_of(kTriangle));
    claimed.emplace(fake.data.id(), fake);
    EXPECT_NE(text_of(Model({tri.data.id(), 1, true, {{"skin", fake.data.id()}}}).build(claimed, "k")), "ok");
}

}  // namespace
}  // namespace morvek_pc::level_editor::custom
