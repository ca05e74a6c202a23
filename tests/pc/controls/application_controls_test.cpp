// The controls inside a built application: controls.json read from the
// per-user folder at start-up, and a virtual pad's input reaching the pad
// mask through the application's one Controls.
#include <gtest/gtest.h>

#include <string>

#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/files.h"
#include "tests/support/virtual_pad.h"

namespace morvek_pc::controls {
namespace {

// Builds the whole application over a broken controls.json, then plays it with a virtual pad. The
// file has to be written before build, because start-up reads it and prints why it fell back to
// the defaults. The same application is then polled by hand, so the pad's input runs through those
// default bindings into the walking mask.
TEST(ApplicationControls, BrokenFileKeptAndAVirtualPadPlays) {
    morvek_test::ApplicationBuilder b;
    b.env.set("SDL_JOYSTICK_HIDAPI", "0");
    const auto file = b.config() / "controls.json";
    // The comma with nothing after it makes the array invalid JSON, so the load has to fail.
    const std::string text = "{\"up\": {\"keys\": [\"KeyW\", ]}}";
    ASSERT_TRUE(morvek_test::write_text(file, text));

    testing::internal::CaptureStderr();
    auto built = b.build();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(built.ok()) << built.error();
    auto& app = *built.value();
    const std::string line = "Could not load controls; using defaults: ";
    const auto at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    // Cut down to the one line, since other start-up messages may share standard error.
    const std::string printed = err.substr(at, err.find('\n', at) - at);
    EXPECT_NE(printed.find(" at line 1 column "), std::string::npos) << printed;
    EXPECT_EQ(app.controls.editor.message, printed);
    EXPECT_EQ(app.controls.bindings, bindings::Bindings::defaults());
    EXPECT_EQ(morvek_test::read_text(file), text) << "left untouched";

    morvek_test::VirtualPad pad("Virtual pad");
    app.controls.poll(true);
    testing::internal::CaptureStdout();
    pad.press(SDL_CONTROLLER_BUTTON_A);
    pad.move(SDL_CONTROLLER_AXIS_LEFTY, 1.0f);
    const Polled polled = app.controls.poll(true);
    app.controls.poll(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Controller: Virtual pad\n") << "once, when first used";
    // The stick gives up, 0x1000, and the A button gives cross, 0x40, both within one poll.
    EXPECT_EQ(polled.pressed, 0x1040);
    const Walking w = app.controls.walking_buttons(20);
    EXPECT_EQ(w.mask, 0x1040u);
    EXPECT_EQ(w.magnitude, 1.0f);
}

}  // namespace
}  // namespace morvek_pc::controls
