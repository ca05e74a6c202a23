// Loading one disc stage, copying the loaded record and capturing it into a
// rewind frame when nothing changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "assets/executable.h"
#include "assets/stage/mission_assets.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/fake_assets.h"
#include "tests/support/mission_disc.h"
#include "tests/support/model_files.h"

namespace {

using namespace morvek_assets;
using morvek_test::FakeAssets;
using morvek_test::MissionDisc;

// The mission disc's stage; `faces` > 0 gives its scenery and each object
// that many more triangles (the synthetic stage is far smaller than a disc's).
FakeAssets game(size_t faces) {
    MissionDisc d;
    if (faces > 0) {
        d.map.front().geometry.push_back(morvek_test::strip_geometry(faces));
        for (auto& object : d.objects) object.geometry.push_back(morvek_test::strip_geometry(faces / 4));
        for (auto& [name, body] : d.bodies) body.front().geometry.push_back(morvek_test::strip_geometry(faces / 10));
    }
    morvek_test::DravelDisc disc;
    d.plant_tables(disc.main);
    FakeAssets g;
    g.main = disc.files().main;
    const auto files = d.assets();
    g.files.insert(files.begin(), files.end());
    return g;
}

Result<stage::MissionAssets> load(const FakeAssets& g) {
    const auto exe = MORVEK_TRY(executable::Executable::create(g.main));
    return stage::MissionAssets::load_equipped(g, exe, 3, 0, 0, script::Language::English, 0);
}

void load_equipped(benchmark::State& state) {
    const FakeAssets g = game(size_t(state.range(0)));
    if (!load(g).ok()) return state.SkipWithError("load failed");
    size_t bytes = 0;
    for (const auto& name : g.reads) bytes += g.files.at(name).size();
    for (auto _ : state) {
        auto m = load(g);
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["read_kB"] = double(bytes) / 1024;
}
BENCHMARK(load_equipped)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);

// Copies share every model; what is copied whole is the same for any
// model size (the 1 MiB image, scripts, layouts and tables).
void copy_record(benchmark::State& state) {
    const auto m = load(game(size_t(state.range(0)))).value();
    state.counters["models_kB"] =
        double(codec::encode(*m.map).size() + codec::encode(*m.objects).size() + codec::encode(*m.models).size()) /
        1024;
    for (auto _ : state) {
        stage::MissionAssets copy = m;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(copy_record)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A recorder that keeps the previous frame as the rewind recorder does:
// values are written into the frame, shared parts compared with the
// previous frame's (content or identity) and kept, the image's words
// compared with the previous frame's and copied only when they changed.
class Recorder final : public checkpoint::Capture {
public:
    void next_frame() {
        previous_ = std::move(current_);
        current_.clear();
        frame_.bytes.clear();
        word_place_ = 0;
    }
    size_t frame_bytes() const { return frame_.bytes.size(); }

    Status words(std::span<const uint16_t> w) override {
        if (word_place_ >= words_.size()) words_.emplace_back();
        auto& kept = words_[word_place_++];
        if (!std::equal(kept.begin(), kept.end(), w.begin(), w.end())) kept.assign(w.begin(), w.end());
        frame_.varint(w.size());
        return {};
    }

protected:
    Status append_value(const std::function<void(codec::Writer&)>& write) override {
        write(frame_);
        return {};
    }
    Status append_shared(const checkpoint::Held& value) override { return keep(value); }
    Status append_shared_arc(const checkpoint::Held& pointer, bool) override { return keep(pointer); }

private:
    // The previous frame's entry at this place when it matches, else a copy.
    Status keep(const checkpoint::Held& held) {
        const size_t place = current_.size();
        if (place < previous_.size() && previous_[place]->matches(held))
            current_.push_back(std::move(previous_[place]));
        else
            current_.push_back(held.keep());
        frame_.varint(place);
        return {};
    }

    codec::Writer frame_;
    std::vector<std::unique_ptr<checkpoint::Held>> previous_, current_;
    std::vector<std::vector<uint16_t>> words_;
    size_t word_place_ = 0;
};

void capture_unchanged(benchmark::State& state) {
    const auto m = load(game(0)).value();
    Recorder recorder;
    (void)m.capture(recorder);
    for (auto _ : state) {
        recorder.next_frame();
        auto status = m.capture(recorder);
        benchmark::DoNotOptimize(status);
    }
    state.counters["frame_bytes"] = double(recorder.frame_bytes());
}
BENCHMARK(capture_unchanged)->Unit(benchmark::kMicrosecond);

// Only the fields the capture writes as values every frame.
void capture_values_only(benchmark::State& state) {
    const auto m = load(game(0)).value();
    codec::Writer w;
    const auto write_values = [&] {
        w.bytes.clear();
        codec::write(w, m.trial_setup);
        codec::write(w, m.misc);
        codec::write(w, m.stage);
        codec::write(w, m.map_image);
        codec::write(w, m.map_placement);
        codec::write(w, m.object_names);
        codec::write(w, m.placements);
        codec::write(w, m.images);
        codec::write(w, m.characters);
        codec::write(w, m.imported_voices);
        codec::write(w, m.registrations);
        codec::write(w, m.death_events);
        codec::write(w, m.enemies);
        codec::write(w, m.stage_enemies);
        codec::write(w, m.stage_pickups);
        codec::write(w, m.pickups);
        codec::write(w, m.hero_stage_kind);
        codec::write(w, m.stage_kinds);
        codec::write(w, m.reinforcements);
        codec::write(w, m.story_actors);
        codec::write(w, m.stage_con);
        codec::write(w, m.layout_bytes);
        codec::write(w, m.layout);
        codec::write(w, m.layouts);
        codec::write(w, m.scripts);
        codec::write(w, m.font);
        codec::write(w, m.tanka_images);
    };
    for (auto _ : state) {
        write_values();
        benchmark::DoNotOptimize(w.bytes.data());
    }
    state.counters["value_bytes"] = double(w.bytes.size());
}
BENCHMARK(capture_values_only)->Unit(benchmark::kMicrosecond);

}  // namespace
