// The showcase controller over a stub window: keys reach it only while a
// showcase runs with the settings window shut, each action starts its clip
// once, a refused start halts the window with the refusal, and the end of
// the order stops the sound instead of starting anything.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/showcase/mode.h"
#include "tests/support/demo_clip.h"

namespace morvek_pc::showcase {
namespace {

using Key = controls::bindings::Key;
using Code = demo::overlay::Action::Code;
using morvek_assets::fail;
using morvek_assets::Status;

// Counts what the controller asks of the window; a clip tick runs one update.
struct Stub final : Session {
    std::vector<std::string> calls;
    std::optional<std::string> refusal;  // what start_clip answers
    std::optional<std::string> halted_with;
    bool menu = false;

    void notice(std::string) override {}
    void halt(std::string text) override { halted_with = std::move(text); }
    void sync_pause() override { calls.push_back("sync_pause"); }
    void update_view() override {}
    void release_pointer() override {}
    void reset_frame_clock() override {}
    void end_recording() override {}
    host::mode::Kind active() const override { return host::mode::Kind::Showcase; }

    void drop_history() override { calls.push_back("drop_history"); }
    Status start_clip(demo::Player&, const demo::catalog::Clip& clip) override {
        calls.push_back("start " + clip.id);
        if (refusal) return fail(*refusal);
        return {};
    }
    Status start_studio_clip(demo::Player&, const demo::catalog::Clip& clip) override {
        calls.push_back("studio " + clip.id);
        return {};
    }
    Status leave_studio() override { return {}; }
    bool clip_tick(demo::Player&, const demo::catalog::Clip&, uint16_t) override { return true; }
    bool studio_tick(demo::Player&, const demo::catalog::Clip&, uint16_t) override { return true; }
    void follow(demo::Player&) override {}
    bool held() const override { return false; }
    bool halted() const override { return halted_with.has_value(); }
    bool cinematic() const override { return false; }
    bool benchmarking() const override { return false; }
    bool menu_open() const override { return menu; }
    void close_menu() override { menu = false; }
    void toggle_pause() override { calls.push_back("pause"); }
    void exit() override { calls.push_back("exit"); }
    void silence() override { calls.push_back("silence"); }

    std::vector<std::string> starts() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.starts_with("start ")) out.push_back(c);
        return out;
    }
};

demo::Player two_clips() {
    return demo::Player::create({morvek_test::demo_clip("a", "A", 1), morvek_test::demo_clip("b", "B", 1)});
}

TEST(ShowcaseController, KeysReachItOnlyWhileItRunsWithTheSettingsWindowShut) {
    const struct {
        const char* name;
        bool running;
        bool menu;
        Key key;
        bool pressed;
        bool taken;
        std::vector<std::string> calls;
    } cases[] = {
        {"no showcase: every key goes on", false, false, Key::ArrowRight, true, false, {}},
        {"no showcase: Escape goes on", false, false, Key::Escape, true, false, {}},
        {"the settings window takes the keys", true, true, Key::ArrowRight, true, false, {}},
        {"a release is consumed", true, false, Key::ArrowRight, false, true, {}},
        {"right starts the next clip", true, false, Key::ArrowRight, true, true, {"drop_history", "start b"}},
        {"space pauses", true, false, Key::Space, true, true, {"pause"}},
        {"escape asks to end", true, false, Key::Escape, true, true, {"exit"}},
        {"tab opens the picker", true, false, Key::Tab, true, true, {"sync_pause"}},
        {"another key is consumed", true, false, Key::KeyQ, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stub stub;
        stub.menu = c.menu;
        Controller controller;
        if (c.running) controller.player = two_clips();
        EXPECT_EQ(controller.key(stub, c.key, c.pressed), c.taken);
        EXPECT_EQ(stub.calls, c.calls);
        EXPECT_EQ(controller.running(), c.running);
    }
}

TEST(ShowcaseController, ActionsStartTheirClipOnceAndARefusalHalts) {
    Stub stub;
    Controller controller;
    // No showcase: a clip action does nothing, the pause toggle still reaches the window.
    controller.act(stub, {Code::NextClip});
    controller.act(stub, {Code::TogglePause});
    EXPECT_EQ(stub.calls, std::vector<std::string>{"pause"});

    stub.calls.clear();
    controller.player = two_clips();
    stub.menu = true;
    controller.act(stub, {Code::NextClip});
    EXPECT_EQ(stub.starts(), std::vector<std::string>{"start b"});
    EXPECT_FALSE(stub.menu) << "a clip starts with the settings window shut";
    // Past the last clip without looping: halted, nothing started, no refusal.
    controller.act(stub, {Code::NextClip});
    EXPECT_EQ(stub.starts(), std::vector<std::string>{"start b"});
    EXPECT_TRUE(controller.player->halted);
    EXPECT_FALSE(stub.halted_with);
    // An out-of-range clip and an empty selection start nothing.
    controller.act(stub, {Code::PlayClip, 9});
    controller.player->checked.assign(2, false);
    controller.act(stub, {Code::PlaySelected});
    EXPECT_EQ(stub.starts().size(), 1u);

    stub.refusal = "Demo window is not ready";
    controller.act(stub, {Code::Restart});
    EXPECT_EQ(stub.halted_with, std::optional<std::string>("Demo window is not ready"));
}

TEST(ShowcaseController, TheLastClipsEndStopsTheSoundAndTheNextClipStarts) {
    Stub stub;
    Controller controller;
    controller.player = two_clips();
    ASSERT_TRUE(controller.start(stub).ok());
    // Each clip is one second: 60 ticks, a tenth of a second a frame.
    for (int frame = 0; frame < 30; ++frame) controller.advance(stub, 0.1);
    EXPECT_EQ(stub.starts(), (std::vector<std::string>{"start a", "start b"}));
    EXPECT_EQ(stub.calls.back(), "silence");
    EXPECT_TRUE(controller.player->halted);
}

}  // namespace
}  // namespace morvek_pc::showcase
