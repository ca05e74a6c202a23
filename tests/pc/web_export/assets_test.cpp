// The browser tree's names, its manifest document and the bounded inflate of
// its page files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pc/web_export/assets.h"

namespace morvek_pc::web_assets {
namespace {

using morvek_assets::audio::stream::Track;

// Page numbers are padded to three digits but never cut, so 1000 keeps all four. A track's name is
// the SHA-256 of its path and three numbers joined by colons, which keeps it stable between
// exports.
TEST(WebAssets, Names) {
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {movie_file(0), "movies/OPEN06.webm"},
        {movie_file(1), "movies/TRAINING.webm"},
        {movie_file(4), "movies/ENDING.webm"},
        {page_file("game", 11), "pages/game-011.gz"},
        {page_file("menu", 4), "pages/menu-004.gz"},
        {page_file("boot", 1000), "pages/boot-1000.gz"},
        // hashlib.sha256(b"MORVEK/XA/M1.XA:3:0:150").hexdigest()
        {track_file(Track{"MORVEK/XA/M1.XA", 3, 0, 150, true}),
         "audio/388c7e662d862863775045a3ef37d7c8e16cc66b312fb57b5de39ecc90b0c0b8.ogg"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, c.expected);
    // The loop flag plays no part; every one of the four fields does.
    const Track track{"MORVEK/XA/M1.XA", 3, 0, 150, true};
    Track other = track;
    other.repeat = false;
    EXPECT_EQ(track_file(other), track_file(track));
    // Each track differs from the first in exactly one field, so a field left out of the hash
    // would make one of these names collide.
    for (Track changed : {Track{"MORVEK/XA/M2.XA", 3, 0, 150}, Track{"MORVEK/XA/M1.XA", 4, 0, 150},
                          Track{"MORVEK/XA/M1.XA", 3, 1, 150}, Track{"MORVEK/XA/M1.XA", 3, 0, 151}})
        EXPECT_NE(track_file(changed), track_file(track));
}

// Writes a manifest, reads it back and compares, first without artwork and then with it. An unset
// artwork leaves no key at all, which is why the first key list ends at movies.
TEST(WebAssets, ManifestDocument) {
    Manifest manifest;
    manifest.length = 5000000;
    manifest.format = "Mode2";
    manifest.start_sector = 0;
    manifest.boot = {"pages/boot-000.gz"};
    manifest.game = {"pages/game-000.gz", "pages/game-001.gz"};
    manifest.audio = {"audio/a.ogg"};
    manifest.movies = {"movies/OPEN06.webm"};
    const std::string text = manifest.write();
    EXPECT_TRUE(text.starts_with("{\n  \"version\": 1,\n  \"length\": 5000000,\n")) << text;
    // The ordered parser keeps the keys as written; the plain one sorts them, and the order could
    // not be checked.
    const auto keys = nlohmann::ordered_json::parse(text);
    std::vector<std::string> names;
    for (const auto& [key, value] : keys.items()) names.push_back(key);
    EXPECT_EQ(names, (std::vector<std::string>{"version", "length", "format", "start_sector", "boot", "game", "audio",
                                               "movies"}));
    const auto back =
        Manifest::read(morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, manifest);

    manifest.artwork = Artwork{{"pack.json"}, {"models/a.obj"}};
    auto json = nlohmann::ordered_json::parse(manifest.write());
    EXPECT_EQ(json["artwork"], nlohmann::ordered_json::parse(R"({"boot": ["pack.json"], "game": ["models/a.obj"]})"));
    // Unknown keys are ignored at both levels, so the document still reads as the same manifest.
    json["artwork"]["extra"] = 3;
    json["unknown"] = "kept out";
    const auto read = [](const nlohmann::ordered_json& document) {
        const std::string s = document.dump();
        return Manifest::read(morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    };
    const auto extra = read(json);
    ASSERT_TRUE(extra.ok()) << extra.error();
    EXPECT_EQ(*extra, manifest);

    // The version is the caller's to check.
    json["version"] = 2;
    EXPECT_TRUE(read(json).ok());
    // Each bad document starts from a fresh copy with one change, so its refusal has one cause.
    // The version is already 2 by now, which reading accepts.
    auto missing = json;
    missing.erase("boot");
    EXPECT_NE(read(missing).error().find("missing field `boot`"), std::string::npos) << read(missing).error();
    auto typed = json;
    typed["length"] = "long";
    EXPECT_FALSE(read(typed).ok());
    auto inner = json;
    // An artwork object may be absent, but when present it needs both of its lists.
    inner["artwork"].erase("game");
    EXPECT_NE(read(inner).error().find("missing field `game`"), std::string::npos) << read(inner).error();
}

// A page file inflates to at most a full bundle; more is refused before it
// is all held.
TEST(WebAssets, PageFileInflateIsBounded) {
    // A run of one repeated byte packs very small, so the limit has to act on the inflated size
    // and not on the packed one.
    const morvek_assets::Bytes full(kMaxBundleSize, 7);
    const auto packed = gzip(full);
    ASSERT_TRUE(packed.ok());
    const auto back = gunzip(*packed, kMaxBundleSize);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, full);
    // One byte past the limit is enough for a refusal, while the exact maximum above passes.
    const auto over = gzip(morvek_assets::Bytes(kMaxBundleSize + 1, 7));
    EXPECT_EQ(gunzip(*over, kMaxBundleSize).error(), "Invalid disc page bundle");
    // A stream cut in half must be an error and not a shorter result, or a partly written page
    // file would pass for a whole one.
    morvek_assets::Bytes cut = *packed;
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(gunzip(cut, kMaxBundleSize).ok());
    // Level 6, no name, time 0: the header python's gzip.compress(mtime=0)
    // writes, but for the level flag byte.
    EXPECT_EQ(std::vector<uint8_t>(packed->begin(), packed->begin() + 8),
              (std::vector<uint8_t>{0x1f, 0x8b, 8, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace morvek_pc::web_assets
