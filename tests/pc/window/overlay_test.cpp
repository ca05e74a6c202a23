// The overlay host on SDL's off-screen driver and llvmpipe: the keyboard
// filter, export frames, the kept copy of an unchanged frame, popups, the
// shell's questions, and the GUI upright in a target and in a presented
// window.
#include "pc/window/overlay.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/controls/controls.h"
#include "pc/frontend/gpu.h"
#include "pc/gpu/context.h"
#include "pc/gpu/surface.h"
#include "pc/renderer/renderer.h"
#include "pc/randomizer/menu.h"
#include "pc/session/options.h"
#include "pc/settings/menu.h"
#include "pc/trial/editor.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace overlay = morvek_pc::window::overlay;
using morvek_pc::renderer::Renderer;
using morvek_test::DriverAllocations;

// Drives the overlay host with hand-made SDL events and small ImGui layouts, then checks what a
// layout saw, what the kept draw lists hold or which pixels came out. The window, GPU instance and
// renderer live for the whole suite, while the overlay under test is made anew by SetUp. A test
// sends its events first and then runs update() or custom(), because queued input is seen by the
// layout of a later frame. Tests with a table of cases call SetUp again for each case that needs
// an empty input queue and fresh GUI state.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// One window, its GL instance and a renderer for the whole suite: the
// renderer's pipelines take a while to build on llvmpipe.
struct Shared {
    // A raw pointer that this struct does not free: TearDownTestSuite destroys the window by hand,
    // after the GPU objects made on it.
    SDL_Window* window = nullptr;
    std::optional<gpu::Instance> instance;
    std::optional<Renderer> renderer;
    // Filled by the set-up step that failed. SetUp prints it as the reason when it skips a test.
    std::string why_not;
};
// On the heap, so that the GPU objects go at the end of the suite and not during static
// destruction.
Shared* shared = nullptr;

// Adds the event builders and one-line helpers the tests share. The static part builds what is
// slow once; the per-test part builds the host.
class OverlayHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Comes first so that an early return below still leaves a struct that SetUp and
        // TearDownTestSuite can read.
        shared = new Shared;
        morvek_test::pin_software_driver();
        // SDL picks its video driver when the video subsystem starts, so the variable must be set
        // before SDL_InitSubSystem.
        morvek_test::ScopedEnv env{{{"SDL_VIDEODRIVER", "offscreen"}}};
        DriverAllocations ignored;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // A machine without a usable display does not fail the suite: the renderer stays empty
            // and each test skips with this text.
            shared->why_not = std::string("No EGL display for SDL: ") + SDL_GetError();
            return;
        }
        // Must run before the window is made, since SDL applies GL attributes at window creation.
        gpu::Instance::prepare_window();
        shared->window = SDL_CreateWindow("Morvek", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!shared->window) {
            shared->why_not = std::string("No EGL display for SDL: ") + SDL_GetError();
            return;
        }
        auto instance = gpu::Instance::window(shared->window);
        if (!instance) {
            shared->why_not = instance.error();
            return;
        }
        shared->instance.emplace(std::move(*instance));
        // Same size as the window and same format as the overlay that SetUp makes, so the targets,
        // the surface and the pipelines agree.
        auto renderer = Renderer::create(shared->instance->adapter(), {kWidth, kHeight},
                                         gpu::TextureFormat::Rgba8Unorm, {});
        if (!renderer) {
            shared->why_not = renderer.error();
            return;
        }
        shared->renderer.emplace(std::move(*renderer));
    }
    static void TearDownTestSuite() {
        // The reverse of the order of creation: the renderer was made from the instance's adapter
        // and the instance from the window.
        shared->renderer.reset();
        shared->instance.reset();
        if (shared->window) SDL_DestroyWindow(shared->window);
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        // The skip returns from SetUp, and the test body is then not run. Later calls from inside
        // a test body get past this line, as the body only runs when the renderer exists.
        if (!shared->renderer) GTEST_SKIP() << shared->why_not;
        morvek_test::fail_on_gpu_errors(renderer().device);
        auto made = overlay::Overlay::create(window(), renderer(), gpu::TextureFormat::Rgba8Unorm);
        ASSERT_TRUE(made) << made.error();
        // Emplacing destroys the host of the case before, with its queued input, open popups and
        // ImGui context. The menu and the record are fixture members and keep their values, so a
        // test that changes them has to reset them itself.
        host.emplace(std::move(*made));
    }
    // The host goes before the suite's renderer does. After a skipped SetUp there is no host and
    // the reset does nothing.
    void TearDown() override { host.reset(); }

    SDL_Window* window() const { return shared->window; }
    Renderer& renderer() const { return *shared->renderer; }

    // One update with a test layout over default settings-window state.
    overlay::Outcome update(const std::function<void()>& body, overlay::Extras extras = {}) {
        // The menu is the fixture's own, so a change made before the call is seen by the host. The
        // extras come in by value: what the update writes to them is lost to the caller.
        return overlay::update(*host, window(), renderer(), menu, record, extras,
                            [&](ImGuiContext&, const overlay::Frame&, overlay::Extras&, overlay::Outcome&) { body(); });
    }
    overlay::Response send(const SDL_Event& event) { return host->event(window(), event); }

    // The modifier state stays zero, which is KMOD_NONE. A test about Ctrl or Shift writes
    // keysym.mod into the returned event before it sends it.
    SDL_Event key(SDL_Scancode code, bool down) const {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        return e;
    }
    SDL_Event text(const char* typed) const {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window());
        // Copies at most one byte less than the array holds. The event was zeroed, so the text
        // ends in a null even when it is cut.
        std::strncpy(e.text.text, typed, sizeof(e.text.text) - 1);
        return e;
    }
    // The position is not held to the 96 × 64 window: tests use x = 200 or 300 to put the pointer
    // clear of their layouts.
    SDL_Event motion(int x, int y) const {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window());
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // `clicks` counts as SDL does: 2 for a double-click's second press.
    SDL_Event button(bool down, uint8_t clicks = 1) const {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        return e;
    }
    // The letter A as a player presses it: down, its text, then up later.
    void press_a() {
        send(key(SDL_SCANCODE_A, true));
        send(text("a"));
    }

    // Optional because it can only be built once a renderer exists, and because tests replace or
    // drop it while they run.
    std::optional<overlay::Overlay> host;
    morvek_pc::settings::menu::Menu menu;
    overlay::Record record;
};

// A fixed window at the top left with one line of text.
void small_window(const char* name = "Small", ImVec2 size = {40, 30}) {
    ImGui::SetNextWindowPos({0, 0});
    // Without a condition the size applies on every call, so passing {41, 30} resizes the existing
    // window of that name and changes its vertices.
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("Hi");
    ImGui::End();
}

// A window with a text field that asks for the keyboard while `focus` is
// set, until it has it.
struct Field {
    // Holds 31 characters and the closing null.
    char buffer[32] = {};
    bool focus = true;
    void operator()() {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({90, 40});
        ImGui::Begin("Field", nullptr, ImGuiWindowFlags_NoDecoration);
        // The request goes to the next widget, so it must stand directly before the InputText. It
        // takes effect over later frames, which is why callers run three updates before they
        // expect editing(). It stops once an item is active, so it does not disturb a field in the
        // middle of typing.
        if (focus && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##name", buffer, sizeof(buffer));
        ImGui::End();
    }
};

// What the frame's layout saw of the letter A.
struct Seen {
    bool down = false;
    int text = 0;
    void operator()() {
        // The key array is indexed by SDL scancode here, not by an ImGui key name.
        down = ImGui::GetIO().KeysDown[SDL_SCANCODE_A];
        // ImGui empties this queue at the end of a frame and an active text field takes from it.
        // It is therefore counted inside a layout that has no field.
        text = ImGui::GetIO().InputQueueCharacters.Size;
    }
};

// The press and its text are sent in each state, and one layout then reports whether they arrived.
// The release is sent in each state too, because filtering it could leave a key held in the GUI.
TEST_F(OverlayHost, PlayKeysReachTheGuiOnlyWhenSomethingTakesTheKeyboard) {
    morvek_pc::controls::Controls controls;
    struct Case {
        const char* name;
        std::function<void(overlay::Extras&, morvek_pc::settings::menu::Menu&)> arrange;
        bool reaches;
    };
    const Case cases[] = {
        {"nothing open", [](auto&, auto&) {}, false},
        {"the bindings editor open",
         [&](overlay::Extras& e, auto&) {
             // Captured by reference and handed on as a pointer, so the controls are declared
             // outside the loop and outlive the extras of each case.
             controls.editor.open = true;
             e.controls = &controls;
         },
         true},
        {"the bindings editor closed",
         [&](overlay::Extras& e, auto&) {
             controls.editor.open = false;
             // The pointer is still set here: having controls is not enough, their editor has to
             // be open.
             e.controls = &controls;
         },
         false},
        {"a settings value being typed",
         [](auto&, morvek_pc::settings::menu::Menu& m) { m.editing = morvek_pc::settings::menu::Editing{}; }, true},
        {"the touch-controls dialog open", [](auto&, morvek_pc::settings::menu::Menu& m) { m.touch_open = true; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Otherwise a value set by one case, such as the editing one, would still be there in the
        // next and open the filter for the wrong reason.
        menu = {};
        overlay::Extras extras;
        c.arrange(extras, menu);
        // event() is given neither the extras nor the menu. What the case arranged reaches the
        // host only through an update, so one has to run before the key is sent.
        update([] {}, extras);
        send(key(SDL_SCANCODE_A, true));
        const auto response = host->event(window(), text("a"));
        EXPECT_FALSE(response.consumed) << "no field was active: the shell gives it to the game";
        Seen seen;
        update(std::ref(seen), extras);
        EXPECT_EQ(seen.down, c.reaches);
        // Exactly one character when it passes: the text must be neither dropped nor counted
        // twice.
        EXPECT_EQ(seen.text, c.reaches ? 1 : 0);
        send(key(SDL_SCANCODE_A, false));
        update(std::ref(seen), extras);
        EXPECT_FALSE(seen.down) << "a release always passes";
    }
}

// The randomizer's pages have no row cursor of their own: while it is open
// the arrows move the GUI's focus, drawn; closed, they move nothing.
TEST_F(OverlayHost, TheArrowsMoveADrawnFocusOnlyWhileTheRandomizerIsOpen) {
    const auto buttons = [] {
        ImGui::Begin("Pages");
        ImGui::Button("First");
        ImGui::Button("Second");
        ImGui::End();
    };
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        SetUp();
        // No file is at this path, so no saved settings can change what the test sees.
        auto editor = morvek_pc::randomizer::menu::Editor::create("/nonexistent/randomizer.json");
        editor.open = open;
        overlay::Extras extras;
        extras.randomizer = overlay::Extras::Randomizer{&editor};
        // The first frame creates the window and the second lets ImGui settle on it, before an
        // arrow has to find a button.
        update(buttons, extras);
        update(buttons, extras);
        std::vector<ImGuiID> focused;
        // Each press and each release gets a frame of its own, so the second Down is a new press
        // and not the first one still held.
        for (int i = 0; i < 2; ++i) {
            send(key(SDL_SCANCODE_DOWN, true));
            update(buttons, extras);
            send(key(SDL_SCANCODE_DOWN, false));
            update(buttons, extras);
            const ImGuiContext& g = *host->context;
            // ImGui can keep a focused item without drawing its outline. Zero therefore stands for
            // no visible focus, whatever NavId holds.
            focused.push_back(g.NavDisableHighlight ? 0 : g.NavId);
        }
        const ImGuiWindow* pages = nullptr;
        for (const ImGuiWindow* w : host->context->Windows)
            if (std::string_view(w->Name) == "Pages") pages = w;
        ASSERT_NE(pages, nullptr);
        // The hash ImGui makes for a label at the root of a window's ID stack: the label seeded
        // with the window's ID. A length of zero means the label ends at its null.
        const auto id = [&](const char* label) { return ImHashStr(label, 0, pages->ID); };
        // The first Down shows the focus on First and the second moves it to Second. Closed, both
        // readings are zero.
        const std::vector<ImGuiID> expected =
            open ? std::vector<ImGuiID>{id("First"), id("Second")} : std::vector<ImGuiID>{0, 0};
        EXPECT_EQ(focused, expected);
    }
}

TEST_F(OverlayHost, AFocusedFieldTakesTheTextAndAnswersEditing) {
    Field field;
    // The field needs some frames to appear, ask for the focus and become active. The assert below
    // makes sure it did before any typing.
    for (int i = 0; i < 3; ++i) update(std::ref(field));
    ASSERT_TRUE(host->editing());
    // With a field active both the key and its text are consumed, so typing a name does not also
    // play the game.
    EXPECT_TRUE(send(key(SDL_SCANCODE_A, true)).consumed);
    EXPECT_TRUE(send(text("a")).consumed);
    send(key(SDL_SCANCODE_A, false));
    update(std::ref(field));
    EXPECT_STREQ(field.buffer, "a");
}

// A slow frame gathers a whole burst of typing; the field ends with every
// character once, in order, whatever modifiers came and went in between (a
// frame that reads Ctrl drops the characters typed in it).
TEST_F(OverlayHost, TextTypedInOneFrameReachesTheFieldWholeAndInOrder) {
    // One keyboard event in the order SDL delivers it. `mod` is the modifier state the event
    // itself carries.
    struct Event {
        SDL_Scancode code;
        bool down;
        uint16_t mod = KMOD_NONE;
        const char* text = nullptr;  // the text the key's press types
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        const char* field;
    };
    constexpr auto kA = SDL_SCANCODE_A, kB = SDL_SCANCODE_B, kC = SDL_SCANCODE_C;
    constexpr auto kCtrl = SDL_SCANCODE_LCTRL, kShift = SDL_SCANCODE_LSHIFT;
    // The expected text shows the order. After "ab", a Backspace and "c" the field holds "ac",
    // while a Backspace read last would leave "ab". In the last case Left moves the caret before
    // the a and Delete removes it. Read with the caret still behind the a, Delete would remove
    // nothing.
    const Case cases[] = {
        {"a letter, then Ctrl going down for a shortcut",
         {{kB, true, KMOD_NONE, "b"}, {kB, false}, {kCtrl, true, KMOD_LCTRL}},
         "b"},
        {"a capital between small letters",
         {{kA, true, KMOD_NONE, "a"},
          {kA, false},
          {kShift, true, KMOD_LSHIFT},
          {kB, true, KMOD_LSHIFT, "B"},
          {kB, false, KMOD_LSHIFT},
          {kShift, false},
          {kC, true, KMOD_NONE, "c"},
          {kC, false}},
         "aBc"},
        {"a letter after a Backspace",
         {{kA, true, KMOD_NONE, "a"},
          {kA, false},
          {kB, true, KMOD_NONE, "b"},
          {kB, false},
          {SDL_SCANCODE_BACKSPACE, true},
          {SDL_SCANCODE_BACKSPACE, false},
          {kC, true, KMOD_NONE, "c"},
          {kC, false}},
         "ac"},
        {"two editing keys: Left, then Delete",
         {{kA, true, KMOD_NONE, "a"},
          {kA, false},
          {SDL_SCANCODE_LEFT, true},
          {SDL_SCANCODE_LEFT, false},
          {SDL_SCANCODE_DELETE, true},
          {SDL_SCANCODE_DELETE, false}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Field field;
        for (int i = 0; i < 3; ++i) update(std::ref(field));
        ASSERT_TRUE(host->editing());
        for (const Event& e : c.events) {
            SDL_Event sent = key(e.code, e.down);
            // key() leaves the modifiers empty, so the ones of this event are put in here.
            sent.key.keysym.mod = e.mod;
            send(sent);
            // Text follows its key press and comes before the next key event, as it does from SDL.
            if (e.text) send(text(e.text));
        }
        // One update for each event is enough even if the host gives every event a frame of its
        // own. The capital case has eight events and so gets eight updates.
        for (size_t i = 0; i < c.events.size(); ++i) update(std::ref(field));
        EXPECT_STREQ(field.buffer, c.field);
    }
}

TEST_F(OverlayHost, AKeyPressedInAFieldIsNotLeftDownWhenReleasedAfterFocusLeft) {
    Field field;
    for (int i = 0; i < 3; ++i) update(std::ref(field));
    ASSERT_TRUE(host->editing());
    send(key(SDL_SCANCODE_A, true));
    Seen seen;
    // The field runs first and the probe after it in one layout, so the press is seen while the
    // field still has the focus.
    update([&] {
        field();
        seen();
    });
    ASSERT_TRUE(seen.down);
    // ImGui drops an active item that is no longer submitted. After these frames nothing takes the
    // keyboard, and that is the state in which the release below has to get through.
    for (int i = 0; i < 3; ++i) update([] {});  // the field is gone
    ASSERT_FALSE(host->editing());
    send(key(SDL_SCANCODE_A, false));
    update(std::ref(seen));
    EXPECT_FALSE(seen.down);
}

// The vertex, index and command bytes of a kept copy.
std::string bytes(const overlay::Primitives& p) {
    std::string out;
    for (const auto& list : p.lists) {
        out.append(reinterpret_cast<const char*>(list->VtxBuffer.Data), size_t(list->VtxBuffer.size_in_bytes()));
        out.append(reinterpret_cast<const char*>(list->IdxBuffer.Data), size_t(list->IdxBuffer.size_in_bytes()));
        // The clip rectangle, element count and index offset are taken. A command's texture and
        // callback are not, so copies that differ only there compare as equal.
        for (const ImDrawCmd& c : list->CmdBuffer) {
            out.append(reinterpret_cast<const char*>(&c.ClipRect), sizeof(c.ClipRect));
            out.append(std::to_string(c.ElemCount) + "/" + std::to_string(c.IdxOffset));
        }
    }
    return out;
}

// A layout whose look depends on the pointer, a click and a key.
void reactive() {
    ImGui::SetNextWindowPos({100, 100});
    ImGui::SetNextWindowSize({300, 120});
    ImGui::Begin("Export", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Button("Press me", {200, 40});
    // Printing the key and the clock turns either one into different glyphs, and so into different
    // vertices that the byte comparison finds.
    ImGui::Text("%s %.3f", ImGui::IsKeyDown(SDL_SCANCODE_A) ? "down" : "up", ImGui::GetTime());
    ImGui::End();
}

TEST_F(OverlayHost, ExportFramesDependOnlyOnTheirTime) {
    // Each run builds its own host, so the quiet and the busy one start from the same empty state
    // and differ only in their events.
    const auto run = [&](bool with_events) {
        auto made = overlay::Overlay::create(window(), renderer(), gpu::TextureFormat::Rgba8Unorm);
        EXPECT_TRUE(made);
        overlay::Overlay o(std::move(*made));
        std::string last;
        for (int frame = 0; frame < 3; ++frame) {
            if (with_events) {
                o.event(window(), motion(150, 120));
                // Up in frame 0, down in frame 1 and up again in frame 2: a whole click, if the
                // export let it through.
                o.event(window(), button(frame == 1));
                o.event(window(), key(SDL_SCANCODE_A, true));
            }
            overlay::Extras extras;
            // The three frames are at 0, 1/60 and 2/60 of a second, given directly and not
            // measured.
            extras.export_time = frame / 60.0;
            ::morvek_pc::window::overlay::update(o, window(), renderer(), menu, record, extras,
                     [](ImGuiContext&, const overlay::Frame&, overlay::Extras&, overlay::Outcome&) { reactive(); });
            // An export frame has its own fixed layout size. At 3 pixels per point, 1280 × 720
            // points make 3840 × 2160 pixels, whatever the 96 × 64 window is.
            EXPECT_EQ(o.context->IO.DisplaySize.x, 1280.0f);
            EXPECT_EQ(o.context->IO.DisplaySize.y, 720.0f);
            EXPECT_EQ(o.pixels_per_point, 3.0f);
            EXPECT_NEAR(o.context->Time, frame / 60.0, 1e-9);
            // Only the last frame is kept. Input that leaked into an earlier frame and lingered,
            // such as the held A, would still show in it.
            last = bytes(o.primitives);
        }
        EXPECT_FALSE(o.pointer_over_ui());
        return last;
    };
    const std::string quiet = run(false);
    const std::string busy = run(true);
    // Two empty strings would also be equal, so this makes sure that something was drawn.
    EXPECT_FALSE(quiet.empty());
    EXPECT_EQ(quiet, busy);
}

TEST_F(OverlayHost, AnIdleFrameKeepsItsCopy) {
    // A new window can change over its first frames. After three the layout is steady, and a
    // fourth one just like it has nothing new to draw.
    for (int i = 0; i < 3; ++i) host->custom(window(), renderer(), [](ImGuiContext&) { small_window(); });
    ASSERT_FALSE(host->primitives.empty());
    // The address is remembered because the bytes cannot tell a kept list from a fresh clone of
    // the same frame.
    const ImDrawList* first = host->primitives.lists[0].get();
    const ImDrawData* data = &host->primitives.data;
    const std::string before = bytes(host->primitives);
    host->custom(window(), renderer(), [](ImGuiContext&) { small_window(); });
    EXPECT_EQ(host->primitives.lists[0].get(), first) << "no new clone";
    EXPECT_EQ(&host->primitives.data, data);
    EXPECT_EQ(bytes(host->primitives), before);
    // One pixel wider, 41 in place of 40, is enough to move vertices.
    host->custom(window(), renderer(), [](ImGuiContext&) { small_window("Small", {41, 30}); });
    EXPECT_NE(bytes(host->primitives), before) << "a changed layout replaces the copy";
}

TEST_F(OverlayHost, TheCopyIsReplacedOnAnyChangeButAFree) {
    for (int i = 0; i < 3; ++i) host->custom(window(), renderer(), [](ImGuiContext&) { small_window(); });
    // A reference to the host's member, so it shows the new lists after a replacement.
    const overlay::Primitives& kept = host->primitives;
    const morvek_pc::renderer::overlay::Image image{1, 1, {1, 2, 3, 4}};
    // `last` and `size` are written into the host as if the frame before had left them; `now` and
    // `changes` are passed to finish_output. Each case but the first changes one thing, or uses a
    // value that cannot be compared.
    struct Case {
        const char* name;
        float last;  // the scale the last frame recorded
        float now;
        std::array<uint32_t, 2> size;
        morvek_pc::renderer::overlay::TextureChanges changes;
        bool replaced;
    };
    // NaN is not equal to itself, so a NaN scale counts as a change even when both frames have it.
    // The released texture is the only listed change that keeps the copy.
    const Case cases[] = {
        {"nothing", 1.0f, 1.0f, {kWidth, kHeight}, {}, false},
        {"a released texture only", 1.0f, 1.0f, {kWidth, kHeight}, {false, {}, {42}}, false},
        {"another scale", 2.0f, 1.0f, {kWidth, kHeight}, {}, true},
        {"a NaN scale twice", NAN, NAN, {kWidth, kHeight}, {}, true},
        {"another surface size", 1.0f, 1.0f, {kWidth + 1, kHeight}, {}, true},
        {"a texture set", 1.0f, 1.0f, {kWidth, kHeight}, {false, {{5, image}}, {}}, true},
        {"the fonts made again", 1.0f, 1.0f, {kWidth, kHeight}, {true, {}, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites what the host recorded of its last frame, so finish_output finds the
        // difference the case describes.
        host->pixels_per_point = c.last;
        host->size_in_pixels = c.size;
        const ImDrawList* before = kept.lists[0].get();
        // The same lists as the copy.
        overlay::Primitives same;
        // A clone with equal contents at another address, owned by `same`. Only the first list is
        // cloned while the list count is taken over below, so this relies on small_window drawing
        // a single list.
        same.lists.emplace_back(kept.lists[0]->CloneOutput());
        same.pointers.push_back(same.lists[0].get());
        same.data = kept.data;
        // The copied draw data still points at the kept lists. Without this line finish_output
        // would compare the copy with itself.
        same.data.CmdLists = same.pointers.data();
        host->finish_output(renderer(), &same.data, c.now, c.changes);
        EXPECT_EQ(kept.lists[0].get() != before, c.replaced);
        // The size is brought up to date in each case, also in those where the copy stays.
        EXPECT_EQ(host->size_in_pixels, (std::array<uint32_t, 2>{kWidth, kHeight}));
        // A free that one case queued must not be carried into the next.
        host->pending_frees.clear();
    }
}

TEST_F(OverlayHost, AReleasedTextureKeepsTheCopyAndIsFreedAFrameLate) {
    // Two by two pixels of four bytes each, hence the 16 bytes.
    const morvek_pc::renderer::overlay::Image image{2, 2, std::vector<uint8_t>(16, 200)};
    const auto frame = [&] { host->custom(window(), renderer(), [](ImGuiContext&) { small_window(); }); };
    for (int i = 0; i < 3; ++i) frame();
    host->set_image(7, image);
    frame();
    EXPECT_NE(host->painter->texture(7), nullptr);
    // Read after the frame that set the image, since setting a texture replaces the copy by
    // itself.
    const ImDrawList* kept = host->primitives.lists[0].get();
    host->release_image(7);
    frame();
    EXPECT_EQ(host->primitives.lists[0].get(), kept) << "a free alone changes nothing drawn";
    EXPECT_NE(host->painter->texture(7), nullptr) << "the submitted frame may still use it";
    // The second frame after the release carries out the free that the first one only queued.
    frame();
    EXPECT_EQ(host->painter->texture(7), nullptr);
    EXPECT_EQ(host->primitives.lists[0].get(), kept);
}

TEST_F(OverlayHost, ClosingAPopupSparesTheModal) {
    // Requests that the layout takes once. The test raises one and the next frame opens the popup
    // and lowers it again.
    bool modal_open = false, inner_open = false;
    const auto layout = [&](ImGuiContext&) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({90, 40});
        ImGui::Begin("Combo", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetNextItemWidth(74);
        if (ImGui::BeginCombo("##pick", "one")) {
            ImGui::Selectable("one");
            ImGui::Selectable("two");
            ImGui::EndCombo();
        }
        ImGui::End();
        // The flag is cleared in the same step. If it stayed set, the layout would open the popup
        // again in each frame and a close could not be seen.
        if (modal_open) ImGui::OpenPopup("Controls"), modal_open = false;
        if (ImGui::BeginPopupModal("Controls")) {
            // Opened between the modal's begin and end, so it is stacked on the modal: one entry
            // becomes two.
            if (inner_open) ImGui::OpenPopup("Pick"), inner_open = false;
            if (ImGui::BeginPopup("Pick")) {
                ImGui::TextUnformatted("choice");
                ImGui::EndPopup();
            }
            ImGui::EndPopup();
        }
    };
    const auto frame = [&] { host->custom(window(), renderer(), layout); };
    // ImGui keeps combo lists, popups and modals on this one stack, the innermost last.
    const auto stack = [&] { return host->context->OpenPopupStack.Size; };
    frame();
    EXPECT_FALSE(host->close_popup()) << "nothing open";
    EXPECT_EQ(stack(), 0);

    // A click on the combo opens its list.
    send(motion(30, 18));
    frame();
    send(button(true));
    frame();
    send(button(false));
    frame();
    ASSERT_EQ(stack(), 1);
    EXPECT_TRUE(host->close_popup());
    // The stack is read after another frame, so a popup that the layout opened again would be
    // noticed.
    frame();
    EXPECT_EQ(stack(), 0);

    modal_open = true;
    frame();
    ASSERT_EQ(stack(), 1);
    // The answer says whether something was closed. With the modal on top nothing is, just as with
    // an empty stack.
    EXPECT_FALSE(host->close_popup());
    frame();
    EXPECT_EQ(stack(), 1) << "the modal stays";

    inner_open = true;
    frame();
    ASSERT_EQ(stack(), 2);
    EXPECT_TRUE(host->close_popup()) << "the popup inside it closes";
    frame();
    ASSERT_EQ(stack(), 1);
    // A count of one does not say which of the two is left, so the modal flag is checked on the
    // entry that stayed.
    EXPECT_TRUE(host->context->OpenPopupStack[0].Window->Flags & ImGuiWindowFlags_Modal);
}

TEST_F(OverlayHost, ThePointerOverAWindowIsTheGuis) {
    const auto frame = [&] { host->custom(window(), renderer(), [](ImGuiContext&) { small_window(); }); };
    frame();  // ImGui hovers the windows of the frame before
    // Inside the 40 × 30 window; (80, 50) further down is outside it on both axes.
    send(motion(10, 10));
    frame();
    EXPECT_TRUE(host->pointer_over_ui());
    EXPECT_TRUE(send(button(true)).consumed);
    send(button(false));
    send(motion(80, 50));
    // The press, then its release, each read where the pointer was, then
    // the move after them.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(host->pointer_over_ui());
    EXPECT_FALSE(send(button(true)).consumed) << "a click on the game";
    EXPECT_FALSE(host->editing());
}

TEST_F(OverlayHost, TheTargetFormatWaitsForThePaintCallbacks) {
    // The resources are looked up by type. No frame has been run here, so the entry must have been
    // put there when the overlay was created.
    const auto* format = host->painter->resources().get<morvek_pc::frontend::gpu::TargetFormat>();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->format, gpu::TextureFormat::Rgba8Unorm);
}

// Red everywhere, then the overlay's kept copy over it.
morvek_test::Pixels draw_over_red(Renderer& r, overlay::Overlay& o, const gpu::Texture& texture) {
    auto view = texture.create_view();
    auto encoder = r.device.create_command_encoder("Clear");
    // The pass draws nothing: its load operation alone fills the target. It is ended and submitted
    // before the overlay draws, so the red lies underneath.
    auto pass = encoder.begin_render_pass(
        {"Clear", {{view, std::nullopt, gpu::LoadOp::Clear, {1, 0, 0, 1}}}, std::nullopt});
    pass.end();
    r.queue.submit(encoder.finish());
    o.draw(r, view);
    return morvek_test::read_texture(r.device, texture);
}

// The window colour inside a 40 × 30 box at the top left, red elsewhere.
void expect_upright(const morvek_test::Pixels& pixels) {
    // Turned upside down, the box would cover rows 34 to 63 in place of 0 to 29. Row 25 would then
    // be red, and rows 40 and 62 would show the window. The colour may be off by 2 for rounding,
    // while the red has to be exact.
    EXPECT_TRUE(pixels.near(2, 25, {23, 27, 33, 255}, 2)) << "the window at the top left";
    EXPECT_TRUE(pixels.near(2, 40, {255, 0, 0, 255}, 0)) << "the game below it";
    EXPECT_TRUE(pixels.near(60, 2, {255, 0, 0, 255}, 0)) << "the game beside it";
    EXPECT_TRUE(pixels.near(2, kHeight - 2, {255, 0, 0, 255}, 0));
}

TEST_F(OverlayHost, AKeptCopyIsDrawnUprightEveryTime) {
    DriverAllocations ignored;  // the window's GL context keeps some for its read-backs
    gpu::TextureDescriptor d;
    d.label = "Overlay target";
    d.size = {kWidth, kHeight, 1};
    d.format = gpu::TextureFormat::Rgba8Unorm;
    // CopySrc lets read_texture copy the picture back after the overlay has been drawn into it.
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const auto texture = renderer().device.create_texture(d);
    for (int i = 0; i < 3; ++i) host->custom(window(), renderer(), [](ImGuiContext&) { small_window(); });
    const auto first = draw_over_red(renderer(), *host, texture);
    first.write_png("overlay_host_first");
    expect_upright(first);
    const ImDrawList* kept = host->primitives.lists[0].get();
    host->custom(window(), renderer(), [](ImGuiContext&) { small_window(); });
    // Makes sure the second drawing really uses the same lists. A fresh clone would hide a change
    // the first drawing made to them.
    ASSERT_EQ(host->primitives.lists[0].get(), kept);
    const auto second = draw_over_red(renderer(), *host, texture);
    second.write_png("overlay_host_second");
    EXPECT_EQ(second.bytes, first.bytes) << "the kept copy is not mirrored in place";
}

// A context freed while it is the current one would stay current, and
// every later GUI allocation would count itself in the freed memory.
TEST_F(OverlayHost, AFreedContextIsNeverLeftCurrent) {
    // Stands for a context that belongs to someone else and that the host must leave current.
    ImGuiContext* const caller = ImGui::CreateContext();
    enum class Before { None, Caller, Own };
    for (const Before before : {Before::None, Before::Caller, Before::Own}) {
        // Sets up the three states a host can be destroyed in: no current context, another one, or
        // its own.
        ImGui::SetCurrentContext(before == Before::None     ? nullptr
                                 : before == Before::Caller ? caller
                                                            : host->context.get());
        host.reset();
        // Another's context stays current. In the other two cases nothing may be current
        // afterwards.
        EXPECT_EQ(ImGui::GetCurrentContext(), before == Before::Caller ? caller : nullptr) << int(before);
        auto made = overlay::Overlay::create(window(), renderer(), gpu::TextureFormat::Rgba8Unorm);
        ASSERT_TRUE(made) << made.error();
        // The next round needs a host again, as its Own case reads the host's context.
        host.emplace(std::move(*made));
    }
    ImGui::DestroyContext(caller);
    ImGui::SetCurrentContext(nullptr);
}

TEST_F(OverlayHost, TheGuiIsUprightInAPresentedWindow) {
    DriverAllocations ignored;
    auto surface = gpu::Surface::create(*shared->instance);
    ASSERT_TRUE(surface) << surface.error();
    // The surface has the size and format of the renderer and the overlay. Immediate presents
    // without waiting for the display's refresh.
    surface->configure(renderer().device, {kWidth, kHeight, gpu::TextureFormat::Rgba8Unorm, gpu::PresentMode::Immediate});
    for (int i = 0; i < 3; ++i) host->custom(window(), renderer(), [](ImGuiContext&) { small_window(); });
    // The clear and the overlay both go into this one acquired texture, before it is presented.
    auto frame = surface->acquire();
    ASSERT_TRUE(frame) << frame.error();
    auto view = frame->create_view();
    auto encoder = renderer().device.create_command_encoder("Clear");
    auto pass = encoder.begin_render_pass(
        {"Clear", {{view, std::nullopt, gpu::LoadOp::Clear, {1, 0, 0, 1}}}, std::nullopt});
    pass.end();
    renderer().queue.submit(encoder.finish());
    host->draw(renderer(), view);
    surface->present();
    // Read after present(), so anything presenting does to the texture would show in the pixels.
    const auto pixels = morvek_test::read_texture(renderer().device, *frame);
    pixels.write_png("overlay_host_window");
    expect_upright(pixels);
}

}  // namespace

namespace {

TEST_F(OverlayHost, TextHidesBehindTheFrontEndTheLauncherAndTheOpenTileEditor) {
    // The launcher's shell is given the options and the extras hold a pointer to the editor, so
    // both are declared outside the loop.
    morvek_pc::session::Options options;
    morvek_pc::trial::Editor trial;
    struct Case {
        const char* name;
        std::function<void(overlay::Extras&)> arrange;
        bool hidden;
    };
    // One host runs all the cases in turn, so the flag also has to go back: the closed tile editor
    // follows the front end, which hid the text.
    const Case cases[] = {
        {"play", [](overlay::Extras&) {}, false},
        {"the quick launcher",
         [&](overlay::Extras& e) { e.launcher = ::morvek_pc::morvek2::menu::launcher::Shell{.options = options}; },
         true},
        {"the front end", [](overlay::Extras& e) { e.frontend = overlay::Extras::Frontend{}; }, true},
        {"the tile editor closed", [&](overlay::Extras& e) { trial.open = false, e.trial = {{&trial}}; }, false},
        {"the tile editor open", [&](overlay::Extras& e) { trial.open = true, e.trial = {{&trial}}; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        overlay::Extras extras;
        c.arrange(extras);
        // Starts as the wrong answer, so the check below fails if the layout is not run at all.
        bool seen = !c.hidden;
        overlay::update(*host, window(), renderer(), menu, record, extras,
                        [&](ImGuiContext&, const overlay::Frame& frame, overlay::Extras&, overlay::Outcome&) {
                            seen = frame.hide_text;
                        });
        EXPECT_EQ(host->hide_text, c.hidden);
        EXPECT_EQ(seen, c.hidden) << "the layout is told";
    }
}

}  // namespace

namespace {

// What one frame's layout reads of a key the way every editor asks: pressed
// now, held, and Ctrl with it.
struct Reading {
    // The tables fill these in order as pressed, down, Ctrl, and a value left out is false.
    bool pressed = false;
    bool down = false;
    bool ctrl = false;
};

// Each frame's events of one key (Z), and what each frame must read. A key
// pressed and released between two frames counts once, in the first; its
// release reaches the next.
TEST_F(OverlayHost, EveryKeyPressIsReadByOneFrame) {
    constexpr SDL_Scancode kZ = SDL_SCANCODE_Z;
    struct Event {
        SDL_Scancode code;
        bool down;
        uint16_t mod = KMOD_NONE;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Event>> frames;
        // One reading for each entry of `frames`, as both are read with the same index.
        std::vector<Reading> read;
    };
    // Two taps sent before one frame show the queue at work. The first update reads the first tap,
    // the second update reads the second, and the third reads nothing. With Ctrl+Z and a plain Z
    // together, the two presses are read in separate frames, so Ctrl is true for the first and
    // false for the second.
    const Case cases[] = {
        {"a tap inside one frame", {{{kZ, true}, {kZ, false}}, {}, {}}, {{true, true}, {false, false}, {false, false}}},
        {"a press and a release a frame apart", {{{kZ, true}}, {{kZ, false}}, {}},
         {{true, true}, {false, false}, {false, false}}},
        {"two taps in two frames", {{{kZ, true}, {kZ, false}}, {{kZ, true}, {kZ, false}}, {}},
         {{true, true}, {true, true}, {false, false}}},
        {"two taps inside one frame count in two", {{{kZ, true}, {kZ, false}, {kZ, true}, {kZ, false}}, {}, {}},
         {{true, true}, {true, true}, {false, false}}},
        {"a quick Ctrl+Z, the modifiers of its events",
         {{{SDL_SCANCODE_LCTRL, true, KMOD_LCTRL},
           {kZ, true, KMOD_LCTRL},
           {kZ, false, KMOD_LCTRL},
           {SDL_SCANCODE_LCTRL, false, KMOD_NONE}},
          {},
          {}},
         {{true, true, true}, {false, false, false}, {false, false, false}}},
        {"a quick Ctrl+Z whose Ctrl went down a frame before",
         {{{SDL_SCANCODE_LCTRL, true, KMOD_LCTRL}},
          {{kZ, true, KMOD_LCTRL}, {kZ, false, KMOD_LCTRL}, {SDL_SCANCODE_LCTRL, false, KMOD_NONE}},
          {}},
         {{false, false, true}, {true, true, true}, {false, false, false}}},
        {"a Ctrl+Z whose Ctrl went down a frame before and up before the Z",
         {{{SDL_SCANCODE_LCTRL, true, KMOD_LCTRL}},
          {{kZ, true, KMOD_LCTRL}, {SDL_SCANCODE_LCTRL, false, KMOD_NONE}, {kZ, false, KMOD_NONE}},
          {}},
         {{false, false, true}, {true, true, true}, {false, false, false}}},
        {"a plain Z with Ctrl pressed after it inside one frame",
         {{{kZ, true}, {kZ, false}, {SDL_SCANCODE_LCTRL, true, KMOD_LCTRL}}, {}, {}},
         {{true, true, false}, {false, false, true}, {false, false, true}}},
        {"a Ctrl+Z and a plain Z inside one frame, each with its own modifiers",
         {{{SDL_SCANCODE_LCTRL, true, KMOD_LCTRL},
           {kZ, true, KMOD_LCTRL},
           {kZ, false, KMOD_LCTRL},
           {SDL_SCANCODE_LCTRL, false, KMOD_NONE},
           {kZ, true},
           {kZ, false}},
          {},
          {}},
         {{true, true, true}, {true, true, false}, {false, false, false}}},
        {"a Ctrl+Z and another key pressed after its Ctrl inside one frame",
         {{{SDL_SCANCODE_LCTRL, true, KMOD_LCTRL},
           {kZ, true, KMOD_LCTRL},
           {kZ, false, KMOD_LCTRL},
           {SDL_SCANCODE_LCTRL, false, KMOD_NONE},
           {SDL_SCANCODE_X, true},
           {SDL_SCANCODE_X, false}},
          {},
          {}},
         {{true, true, true}, {false, false, false}, {false, false, false}}},
        {"a plain X and then a Z inside one frame: the Z a frame later, in order",
         {{{SDL_SCANCODE_X, true}, {SDL_SCANCODE_X, false}, {kZ, true}, {kZ, false}}, {}, {}},
         {{false, false, false}, {true, true, false}, {false, false, false}}},
        {"a key held: one press, then held", {{{kZ, true}}, {}, {{kZ, false}}},
         {{true, true}, {false, true}, {false, false}}},
    };
    morvek_pc::controls::Controls controls;
    controls.editor.open = true;  // an editor takes the keyboard
    overlay::Extras extras;
    extras.controls = &controls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Tells the new host that an editor is open before the first key comes. Without it Z would
        // be filtered as a play key.
        update([] {}, extras);
        for (size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE(f);
            for (const Event& e : c.frames[f]) {
                SDL_Event sent = key(e.code, e.down);
                sent.key.keysym.mod = e.mod;
                send(sent);
            }
            Reading seen;
            update(
                [&] {
                    // Repeat is off, so a held key counts as pressed only in the frame it goes
                    // down. The held case reads pressed and down first, then down alone.
                    seen = {ImGui::IsKeyPressed(kZ, false), ImGui::IsKeyDown(kZ), ImGui::GetIO().KeyCtrl};
                },
                extras);
            EXPECT_EQ(seen.pressed, c.read[f].pressed);
            EXPECT_EQ(seen.down, c.read[f].down);
            EXPECT_EQ(seen.ctrl, c.read[f].ctrl);
        }
    }
}

// A click inside a slow frame is read with the modifiers it was made with,
// whatever the keys did after it in the same frame.
TEST_F(OverlayHost, AClickIsReadWithTheModifiersItWasMadeWith) {
    struct Event {
        // False for `button` means the left Ctrl key, so {false, true} is Ctrl going down and
        // {true, true} is the mouse button going down.
        bool button;  // a button event, else Ctrl's
        bool down;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;  // all inside the first frame
        std::vector<std::array<bool, 2>> read;  // each frame: clicked, Ctrl
    };
    // All the events are sent before the first update. In the first case Ctrl is up again by then,
    // yet the click must read it as held. In the second the Ctrl pressed after the click has to
    // wait for the next frame.
    const Case cases[] = {
        {"a quick Ctrl+click", {{false, true}, {true, true}, {true, false}, {false, false}},
         {{true, true}, {false, false}}},
        {"a click, then Ctrl pressed", {{true, true}, {true, false}, {false, true}}, {{true, false}, {false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        update([] {});
        for (const Event& e : c.events) {
            if (e.button) {
                send(button(e.down));
                continue;
            }
            SDL_Event ctrl = key(SDL_SCANCODE_LCTRL, e.down);
            // SDL reports the modifiers as they are after the event, so the release of Ctrl
            // carries none.
            ctrl.key.keysym.mod = e.down ? KMOD_LCTRL : KMOD_NONE;
            send(ctrl);
        }
        for (size_t f = 0; f < c.read.size(); ++f) {
            SCOPED_TRACE(f);
            std::array<bool, 2> seen{};
            update([&] { seen = {ImGui::IsMouseClicked(0), ImGui::GetIO().KeyCtrl}; });
            EXPECT_EQ(seen, c.read[f]);
        }
    }
}

// A slow frame gathers clicks; each still reaches the GUI as a press and a
// release of its own, so a checkbox turns once per click, also when the
// pointer moves off the box after the click before the frame reads it.
TEST_F(OverlayHost, EveryClickIsReadByFramesOfItsOwn) {
    struct Case {
        const char* name;
        std::vector<std::vector<bool>> frames;  // button down or up, in order
        int toggles;
        bool moved = false;  // the pointer reaches the box in the first frame
        bool left = false;   // and leaves it after the first frame's buttons
    };
    // Two clicks in one frame are four button events, and the empty entries after them give later
    // updates to read them in. Read at once, they would cancel out or count as one. The cases with
    // a move check that each press and release is placed where the pointer was when it was made.
    const Case cases[] = {
        {"a click inside one frame", {{true, false}, {}, {}}, 1},
        {"two clicks inside one frame", {{true, false, true, false}, {}, {}, {}, {}}, 2},
        {"two clicks in two frames", {{true, false}, {true, false}, {}, {}, {}}, 2},
        {"a press held over frames", {{true}, {}, {false}, {}}, 1},
        {"a move onto the box and a click inside one frame", {{true, false}, {}, {}}, 1, true},
        {"a click and a move off the box inside one frame", {{true, false}, {}, {}}, 1, false, true},
        {"a press, then a release and a move off the box inside one frame", {{true}, {false}, {}, {}}, 1, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        bool value = false;
        int toggles = 0;
        const auto body = [&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({120, 40});
            ImGui::Begin("Box", nullptr, ImGuiWindowFlags_NoDecoration);
            // Checkbox answers true only in the frame in which it toggles, so this counts toggles
            // and not frames.
            if (ImGui::Checkbox("##box", &value)) ++toggles;
            ImGui::End();
        };
        update(body);
        // Starts on the box at (14, 14), or at x = 200 beyond the 120-wide window when the case
        // brings the pointer in later.
        send(motion(c.moved ? 200 : 14, 14));
        update(body);
        for (size_t f = 0; f < c.frames.size(); ++f) {
            if (c.moved && f == 0) send(motion(14, 14));
            for (bool down : c.frames[f]) send(button(down));
            // Leaves only after a frame that ends in a release, so in the last case the pointer
            // stays put in frame 0 and moves off in frame 1. The empty check comes before back(),
            // which needs an element.
            if (c.left && !c.frames[f].empty() && !c.frames[f].back()) send(motion(200, 14));
            update(body);
        }
        EXPECT_EQ(toggles, c.toggles);
        // The count alone could be right with the wrong final state: two toggles must leave the
        // box off and one must leave it on.
        EXPECT_EQ(value, c.toggles % 2 == 1);
    }
}

// A double-click is the GUI's however slow the frames it is spread over
// (no double-click time of the GUI's own is met here): SDL's count of the
// clicks decides, once, in the frame that reads the second press.
TEST_F(OverlayHost, ADoubleClickIsReadOnceHoweverSlowTheFrames) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> frames;  // each press's click count; 0 a release
        std::vector<int> double_clicked;           // the frames that read one
    };
    // Frame 0 reads the first press, frame 1 its release and frame 2 the second press, hence {2}.
    // When the second click is sent before frame 1, that frame still reads the waiting release
    // first, so the answer is again 2.
    const Case cases[] = {
        {"a double-click inside one frame", {{1, 0, 2, 0}, {}, {}, {}}, {2}},
        {"its clicks in two frames", {{1, 0}, {2, 0}, {}, {}}, {2}},
        {"two single clicks", {{1, 0}, {1, 0}, {}, {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        update([] {});
        send(motion(14, 14));
        // Zero turns off ImGui's own timing of double-clicks. It is set inside a layout because
        // there the host's context is the current one.
        update([] { ImGui::GetIO().MouseDoubleClickTime = 0; });
        std::vector<int> seen;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            // Zero in the table marks a release, which is sent with a click count of 1.
            for (const uint8_t clicks : c.frames[f]) send(button(clicks != 0, clicks == 0 ? 1 : clicks));
            update([&] {
                if (ImGui::IsMouseDoubleClicked(0)) seen.push_back(int(f));
            });
        }
        EXPECT_EQ(seen, c.double_clicked);
    }
}

// A drop-down opens for a click however many events its frame brings: the
// pointer arriving on it and the whole click inside one slow frame too.
TEST_F(OverlayHost, AClickOpensADropDownWhereThePointerArrivedInItsFrame) {
    // The first round gives the pointer a frame to hover the combo. The second sends the move, the
    // press and the release before a single update.
    for (const bool arrived_with_click : {false, true}) {
        SCOPED_TRACE(arrived_with_click ? "moved and clicked in one frame" : "moved a frame before");
        SetUp();
        bool open = false;
        const auto body = [&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({160, 60});
            ImGui::Begin("Choices", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::SetNextItemWidth(120);
            open = ImGui::BeginCombo("##preset", "Original");
            if (open) {
                ImGui::Selectable("Original");
                ImGui::Selectable("Enhanced");
                ImGui::EndCombo();
            }
            ImGui::End();
        };
        // Far outside the 160 × 60 window, so the combo is not hovered before the move onto it.
        send(motion(300, 200));
        update(body);
        if (!arrived_with_click) {
            send(motion(30, 14));
            update(body);
        } else {
            send(motion(30, 14));
        }
        send(button(true));
        send(button(false));
        bool opened = false;
        // Enough frames for the move, the press and the release to be read one by one.
        for (int frame = 0; frame < 3; ++frame) {
            update(body);
            // Remembers an opening in any of the frames, while `open` holds only the last.
            // Together they tell a list that did not open from one that opened and closed again.
            opened = opened || open;
        }
        EXPECT_TRUE(opened);
        EXPECT_TRUE(open) << "the list closed again";
    }
}

// With no editor taking the keyboard a tap never reaches the GUI, and its
// release is not held for a later frame that would take it.
TEST_F(OverlayHost, AFilteredTapLeavesNothingForTheNextFrame) {
    update([] {});
    send(key(SDL_SCANCODE_Z, true));
    send(key(SDL_SCANCODE_Z, false));
    // Starts true, so the check also fails if the layout is not run.
    bool pressed = true;
    update([&] { pressed = ImGui::IsKeyPressed(SDL_SCANCODE_Z, false); });
    EXPECT_FALSE(pressed);
    // Reads the queue itself: a release still waiting there would take up a later frame without
    // being seen as a press.
    EXPECT_TRUE(host->input.held_back.empty());
}

}  // namespace
