#include "tests/support/frontend_kit.h"

#include <random>

#include "assets/font/font.h"
#include "tests/support/mdec_encoder.h"
#include "tests/support/xa_track.h"

#include <utility>

#include "tests/support/actor_world.h"
#include "tests/support/model_files.h"
#include "tests/support/motion_files.h"

namespace morvek_test {

namespace {

namespace model = morvek_assets::model;

Bytes frontend_mad(const std::vector<model::Part>& parts) {
    std::vector<MadPart> out;
    for (const auto& p : parts) out.push_back(MadPart{p.parent, p.number, p.offset, tmd(p.geometry)});
    return mad(out);
}

std::vector<model::Part> hero_body(model::Texture texture) {
    auto body = humanoid_body();
    for (size_t i = 0; i < body.size(); ++i) {
        // Each box reaches from the part's joint toward its children.
        const int16_t w = i == 1 ? 180 : i == 2 ? 110 : 60;
        const int16_t low = i == 2 || i == 1 ? int16_t(-360) : int16_t(0);
        const int16_t high = i == 2 || i == 1 ? int16_t(-20) : int16_t(380);
        body[i].geometry = {textured_box({int16_t(-w), low, int16_t(-w)}, {w, high, w}, texture)};
    }
    return body;
}

}  // namespace

model::Geometry textured_box(model::Short3 low, model::Short3 high, std::optional<model::Texture> texture) {
    model::Geometry g;
    for (int i = 0; i < 8; ++i)
        g.vertices.push_back({i & 1 ? high[0] : low[0], i & 2 ? high[1] : low[1], i & 4 ? high[2] : low[2]});
    // Strip order: the diagonal from the first corner to the last.
    constexpr uint16_t kSides[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 6, 2}, {1, 5, 3, 7}, {4, 5, 0, 1}, {2, 3, 6, 7}};
    constexpr uint8_t kUv[4][2] = {{0, 0}, {15, 0}, {0, 15}, {15, 15}};
    for (size_t s = 0; s < 6; ++s) {
        model::Face face = polygon_face(texture ? 7 : 6, {kSides[s][0], kSides[s][1], kSides[s][2], kSides[s][3]});
        face.texture = texture;
        for (size_t c = 0; c < 4; ++c) {
            face.corners[c].uv = {kUv[c][0], kUv[c][1]};
            const auto grey = uint8_t(112 + 8 * s + 4 * c);
            face.corners[c].colour = {grey, grey, grey};
        }
        g.faces.push_back(std::move(face));
    }
    return g;
}

FrontendKit::FrontendKit() {
    heroes = {hero_body({kVendaryoPage, kVendaryoPalette}), hero_body({kQuiraPage, 0})};
    std::vector<uint16_t> palette;
    for (uint16_t i = 0; i < 16; ++i) palette.push_back(uint16_t(i == 0 ? 0x0421 : (i * 2) | (i << 6) | (31 - i) << 10));
    std::vector<uint16_t> indices;  // 16 × 16 texels, four to a word
    for (uint16_t y = 0; y < 16; ++y)
        for (uint16_t x = 0; x < 4; ++x) {
            const uint16_t a = uint16_t((x * 4 + y) & 15);
            indices.push_back(uint16_t(a | ((a + 1) & 15) << 4 | ((a + 2) & 15) << 8 | ((a + 3) & 15) << 12));
        }
    palette_and_picture = {TimBlock{0, 480, 16, 1, palette}, TimBlock{320, 0, 4, 16, indices}};
    std::vector<uint16_t> gradient;
    for (uint16_t y = 0; y < 16; ++y)
        for (uint16_t x = 0; x < 16; ++x) gradient.push_back(uint16_t((x * 2) << 10 | (y * 2) << 5 | 20));
    quira_picture = TimBlock{384, 0, 16, 16, gradient};
    // A long thin blade along the hand's y axis; Quira's untextured.
    weapons[0] = {textured_box({-10, 0, -10}, {10, 700, 10}, model::Texture{kVendaryoPage, kVendaryoPalette})};
    weapons[1] = {textured_box({-10, 0, -10}, {10, 400, 10}, std::nullopt)};
    clips = {humanoid_clip(kStandingClip, kIdleFrames), humanoid_clip(kHighlightedClip, kIdleFrames),
             humanoid_clip(kChosenClip, kChosenFrames)};
    first_motions = {{0x0501, kStandingClip}, {0x0F04, kHighlightedClip}, {0x080E, kChosenClip}};
    second_motions = first_motions;
}

std::map<std::string, Bytes> FrontendKit::files() const {
    std::map<std::string, Bytes> out;
    out["HUMAN/VENDARYO.MAD"] = frontend_mad(heroes[0]);
    out["HUMAN/QUIRA.MAD"] = frontend_mad(heroes[1]);
    out["HUMAN/VENDARYO.TPD"] = tpd({tim(8, {palette_and_picture[0], palette_and_picture[1]})});
    out["HUMAN/QUIRA.TPD"] = tpd({tim(2, {quira_picture})});
    out["HUMAN/WEAPON/NINJA.TMD"] = tmd(weapons[0]);
    out["HUMAN/WEAPON/KODATI.TMD"] = tmd(weapons[1]);
    out["HUMAN/MOTION/STAGE9.AMD"] = amd(clips);
    return out;
}

void FrontendKit::add(FakeAssets& game) const {
    for (auto& [name, bytes] : files()) game.files[name] = std::move(bytes);
}

morvek_assets::frontend::Tables FrontendKit::tables() const {
    morvek_assets::frontend::Tables t;
    t.first_motions = first_motions;
    t.second_motions = second_motions;
    return t;
}

void FrontendKit::poke(ExeBuilder& menu) const {
    const auto rows = [&](uint32_t address, const std::vector<morvek_assets::executable::MotionRegistration>& list) {
        for (const auto& row : list) {
            menu.poke_i16(address, row.action);
            menu.poke_i16(address + 2, row.clip);
            address += 8;
        }
        menu.poke_i16(address, -1);
    };
    rows(morvek_assets::frontend::kFirstMotionsAddress, first_motions);
    rows(morvek_assets::frontend::kSecondMotionsAddress, second_motions);
}

Bytes flat_picture(uint32_t number, uint16_t width, uint16_t height) {
    mdec::Picture picture{2, 1, {}};
    const size_t count = size_t((width + 15) / 16) * ((height + 15) / 16);
    const int32_t level = int32_t(number % 64) * 6 - 190;
    for (size_t m = 0; m < count; ++m) {
        mdec::Macroblock block;
        for (size_t b = 2; b < 6; ++b) block[b].dc = level;
        picture.macroblocks.push_back(block);
    }
    return mdec::encode(picture);
}

std::vector<RawSector> movie_sectors(const MovieFile& movie) {
    std::mt19937 rng(movie.seed);
    std::vector<RawSector> out;
    for (uint32_t i = 0; i < movie.pictures; ++i) {
        const uint32_t number = movie.first + i;
        for (Bytes& s : mdec::video_sectors(flat_picture(number, movie.width, movie.height), number, movie.width,
                                            movie.height))
            out.push_back(RawSector::form1(std::move(s), Subheader{1, 1, uint8_t(kSubmodeData | kSubmodeRealTime), 0}));
        if (movie.audio_every && (i + 1) % movie.audio_every == 0)
            for (uint32_t a = 0; a < movie.audio_sectors; ++a) out.push_back(xa_audio(1, 1, 0x01, xa_groups(rng)));
    }
    return out;
}

WrittenDisc write_movie_disc(const std::filesystem::path& folder, const std::vector<MovieFile>& movies,
                             SectorFormat format) {
    IsoBuilder builder;
    for (const MovieFile& m : movies) builder.add_sectors(m.path, movie_sectors(m));
    return write_disc(folder, builder.build_iso(), format);
}

void add_caption_font(FakeAssets& game) {
    ExeBuilder exe;
    for (uint32_t i = 0; i < morvek_assets::font::kWidthCount; ++i)
        exe.poke_u8(morvek_assets::font::kWidthsAddress + i, uint8_t(kCaptionAdvance + i % 3));
    for (uint32_t r = 0; r < 30; ++r) exe.poke_u8(morvek_assets::font::kSpecialGlyphAddress + r, 0xFF);
    game.main = exe.build();
    std::vector<uint16_t> palette(16, 0);
    palette[1] = 0x7FFF;
    game.files["IMAGE/FONT.TIM"] =
        tim(8, {TimBlock{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                TimBlock{.x = 640, .y = 0, .width = 48, .height = 160, .words = std::vector<uint16_t>(48 * 160, 0x1111)}});
}

}  // namespace morvek_test
