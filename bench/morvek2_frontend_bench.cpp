// The second game's title screen: recording its canvas (at most twice per
// tick) and looking up the HD artwork of its four pictures in a pack that
// holds them all (the wait when the title appears).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "pc/morvek2/native/presentation/artwork.h"
#include "pc/morvek2/native/presentation/title/drawing.h"
#include "pc/settings/graphics.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/env.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_pc::morvek2::native::title::Title;

const Title& kit_title() {
    static const Title title = [] {
        morvek_test::Morvek2Disc game;
        game.add_menu_files({});
        game.add_sound_banks({.menu = morvek_test::program_bank(9, 5)});
        const auto files = game.files();
        Title loaded = Title::load(game.input(files)).value();
        loaded.state.fade = -40;
        loaded.state.menu_open = true;
        return loaded;
    }();
    return title;
}

void BM_Morvek2TitleBuild(benchmark::State& state) {
    const Title& title = kit_title();
    const auto artwork = std::make_shared<const morvek_pc::frontend::draw::Replacements>();
    for (auto _ : state) {
        auto frame = morvek_pc::morvek2::native::presentation::title::build(title, artwork);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_Morvek2TitleBuild)->Unit(benchmark::kMicrosecond);

void BM_Morvek2TitleArtwork(benchmark::State& state) {
    const Title& title = kit_title();
    morvek_test::TempDir dir;
    morvek_test::PackFolder pack(dir.path() / "pack");
    nlohmann::json textures = nlohmann::json::object();
    for (size_t i = 0; i < title.resources.images.size(); ++i) {
        const auto& image = title.resources.images[i];
        const std::string name = "t" + std::to_string(i) + ".png";
        pack.png(name, morvek_test::solid(uint32_t(image.width * 2), uint32_t(image.height * 2),
                                          {uint8_t(i), 2, 3, 255}));
        textures[morvek_test::image_key(image)] = name;
    }
    pack.manifest["textures"] = textures;
    pack.write();
    morvek_test::ScopedEnv env({{"MORVEK2_ASSET_PACK", pack.root().string()}});
    morvek_pc::settings::Graphics graphics;
    graphics.asset_pack = true;
    for (auto _ : state) {
        auto map = morvek_pc::morvek2::native::presentation::artwork::load(
            std::span<const morvek_assets::frontend::Image>(title.resources.images), graphics);
        if (!map.ok() || map->size() != 4) state.SkipWithError("the pack's four pictures were not found");
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_Morvek2TitleArtwork)->Unit(benchmark::kMillisecond);

}  // namespace
