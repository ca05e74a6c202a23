// The native campaign's save states: slot files written and loaded through
// the container, their refusals, the restore order (campaign, presentation,
// then the saved choices), drawing reuse on rewind, rewind frames and the
// slot folder.
#include "pc/morvek2/native/savestate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/campaign/state.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/renderer/renderer.h"
#include "pc/rewind/history.h"
#include "pc/savestate/container.h"
#include "pc/savestate/json.h"
#include "pc/settings/settings.h"
#include "pc/storage/storage.h"
#include "tests/support/capture.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2::native::savestate {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;
using settings::Graphics;

// Nothing that draws through the visual environment, so that drawings are
// quick to make on the software rasterizer.
Graphics quick_graphics() {
    // The rewind test compares live settings with a fresh call of this function, so it must return
    // the same value each time and must match what a new Rig starts with.
    Graphics graphics;
    graphics.weather.mode = settings::weather::WeatherMode::Original;
    graphics.weather.footprints = false;
    graphics.water.enabled = false;
    graphics.effects.sparks = graphics.effects.splashes = graphics.effects.scatter = graphics.effects.leaves = false;
    graphics.blood.amount = 0;
    graphics.lighting.shadows = false;
    return graphics;
}

// Two campaigns are compared through their serialised form. A failed snapshot has already failed
// the test by the time empty bytes come back, so two empty results comparing equal cannot pass
// unnoticed.
Bytes campaign_bytes(const campaign::Playback& playback) {
    auto borrowed = playback.snapshot();
    EXPECT_TRUE(borrowed.ok()) << borrowed.error();
    return borrowed.ok() ? campaign::state::serialise(borrowed.value()) : Bytes{};
}

// A drawing without a state to capture yields nullopt, which fails the test and gives empty bytes.
Bytes presentation_bytes(const presentation::ContentDrawing& drawing) {
    const auto state = drawing.capture_state();
    EXPECT_TRUE(state.has_value());
    return state ? codec::encode(*state) : Bytes{};
}

// A campaign in gameplay on the first hero's first area, drawn by its own
// renderer, with live settings and tools.
struct Rig {
    // The order of these members matters: they are constructed top to bottom, and building the
    // frame calls image(), which reads the playback's content. They are destroyed in reverse, so
    // the drawing goes before the renderer it was made with.
    campaign::Playback playback;
    morvek_test::LitFrame frame;
    presentation::ContentDrawing drawing;
    settings::Settings settings;
    tools::Tools tools;

    Rig(const gpu::Adapter& adapter, campaign::Playback from)
        : playback(std::move(from)), frame(adapter, {320, 240}, image()) {
        settings.graphics = quick_graphics();
        // The renderer is configured first because the drawing is created from renderer.graphics,
        // not from the settings directly. If creation fails, the drawing stays blank and the test
        // is already marked as failed.
        frame.renderer.configure(preferences::graphics(settings));
        auto made = presentation::ContentDrawing::create(playback.content, frame.renderer.graphics, frame.renderer);
        EXPECT_TRUE(made.ok()) << made.error();
        if (made.ok()) drawing = std::move(made).value();
    }
    explicit Rig(const gpu::Adapter& adapter)
        : Rig(adapter, morvek_test::session_playback(morvek_test::kSessionSequences[0])) {}

    // Reads the level's video memory out of the playback's own content. std::get throws for
    // content that is not Gameplay, so a Rig can only be built on a playback that is already in
    // gameplay.
    const morvek_assets::texture::Vram& image() const {
        return *std::get<campaign::content::Gameplay>(playback.content.value).session.assets.level.vram;
    }
    // Steps the campaign and then its drawing, one tick per update, so both stay on the same
    // frame. The asserts return from this function alone; the calling test carries on after a
    // failure.
    void play(size_t updates) {
        for (size_t i = 0; i < updates; ++i) {
            // Input runs in cycles of 40 updates: 0x0010 for the first 20, nothing for the next
            // 20. The count restarts with each call, so play(12) holds it throughout and play(30)
            // holds it for 20 updates and releases it for 10.
            const auto stepped = playback.step(i % 40 < 20 ? 0x0010 : 0);
            ASSERT_TRUE(stepped.ok()) << stepped.error();
            ASSERT_TRUE(drawing.tick(playback.content, frame.renderer.graphics).ok());
        }
    }
    // Builds the complete slot file in memory; nothing is written to disk here.
    Bytes file() {
        auto bytes = capture(playback, drawing, settings, tools);
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        return bytes.ok() ? std::move(bytes).value() : Bytes{};
    }
    // Captures one rewind frame and closes it into a snapshot. The recorder belongs to the caller,
    // so consecutive frames can share data through it. The tools travel inside a menu because that
    // is what the capture takes.
    morvek_pc::rewind::Snapshot frame_bytes(morvek_pc::rewind::capture::Recorder& recorder) {
        preferences::Menu menu;
        menu.tools = tools;
        const auto captured = capture_rewind(playback, drawing, settings, menu, recorder);
        EXPECT_TRUE(captured.ok()) << captured.error();
        auto finished = recorder.finish();
        EXPECT_TRUE(finished.ok()) << finished.error();
        return finished.ok() ? std::move(finished).value() : morvek_pc::rewind::Snapshot{};
    }
};

class GlNativeSaveState : public morvek_test::GlTest {};

TEST_F(GlNativeSaveState, ASlotFileRestoresIntoAFreshPlaybackAndPlaysOnAlike) {
    Rig saved(adapter());
    saved.play(12);
    saved.settings.cutscene_speed = 4;
    saved.settings.live_death_scene = true;  // the playback's own value wins
    // The hold contradicts the settings' live death scene set above. After loading,
    // wait_after_death must be true and live_death_scene false, which shows that the file took
    // both from the playback.
    saved.playback.hold.wait_after_death = true;
    saved.settings.walking.enabled = !saved.settings.walking.enabled;
    saved.settings.reinforcement_limit = 9;
    saved.settings.retro = true;
    saved.playback.keep_enemies_active = true;
    saved.tools.camera.yaw = 1.25f;
    saved.tools.debug.actors_edited = true;
    const Bytes bytes = saved.file();

    // Starting in a different area means the restore has to replace the content itself; equal
    // campaign bytes afterwards cannot come from two rigs that merely began alike.
    Rig loaded(adapter(), morvek_test::session_playback(morvek_test::kSessionOtherArea));
    const Graphics live_graphics = loaded.settings.graphics;
    auto restored = restore(loaded.playback, bytes, loaded.settings, loaded.tools, loaded.frame.renderer);
    ASSERT_TRUE(restored.ok()) << restored.error();
    // The restore changes the playback, settings, tools and renderer in place but hands back the
    // drawing. The caller has to move it in before the next tick, since the old drawing was made
    // for the previous content.
    loaded.drawing = std::move(restored.value());

    EXPECT_EQ(campaign_bytes(loaded.playback), campaign_bytes(saved.playback));
    EXPECT_EQ(presentation_bytes(loaded.drawing), presentation_bytes(saved.drawing));
    // The saved choices, and the playback's own values, without the graphics.
    EXPECT_EQ(loaded.settings.cutscene_speed, 4);
    EXPECT_TRUE(loaded.settings.wait_after_death);
    EXPECT_FALSE(loaded.settings.live_death_scene);
    EXPECT_EQ(loaded.settings.walking, saved.settings.walking);
    EXPECT_EQ(loaded.settings.reinforcement_limit, 9);
    // Saved as true and still false here: retro stays with the live settings, as the graphics do.
    EXPECT_FALSE(loaded.settings.retro);
    EXPECT_EQ(loaded.settings.graphics, live_graphics);
    EXPECT_TRUE(loaded.settings.keep_enemies_active);
    EXPECT_EQ(loaded.tools.camera, saved.tools.camera);
    EXPECT_TRUE(loaded.tools.debug.actors_edited);

    // Save, restore, continue: the same campaign bytes.
    saved.play(30);
    // Both calls count from zero and so feed identical input. Equal bytes after 30 more updates
    // show that the file also carried whatever state steers later updates, not just what was
    // visible when saving.
    loaded.play(30);
    EXPECT_EQ(campaign_bytes(loaded.playback), campaign_bytes(saved.playback));
}

TEST_F(GlNativeSaveState, ASlotFileIsTheContainerAGzipReaderChecks) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 missing";
    const morvek_test::TempDir states;
    // Both variables point into the temporary folder, because the slot path depends on the states
    // folder and on the campaign index kept beside the progress file. The environment is declared
    // after the folder, so it is put back before the folder is removed.
    const morvek_test::ScopedEnv env({{"MORVEK_STATES", states.path().string()},
                                      {"MORVEK_M2_SAVE", (states / "progress.json").string()}});
    Rig rig(adapter());
    // Slots count from zero, so this is the file named m2-jp-slot-3.mstate.
    const auto slot = path(2);
    ASSERT_TRUE(slot.ok()) << slot.error();
    ASSERT_TRUE(storage::atomic_write(*slot, rig.file()).ok());
    // An independent reader walks the layout: 8 bytes of magic, a little-endian format number, a
    // length-prefixed version, the payload's length, its SHA-256 and the gzip stream. With the
    // six-character version, the length starts at byte 19, the digest at 27 and the stream at 59.
    // The payload's first byte is the length of its 25-character format text, hence the slice from
    // 1 to 26. A failed assert ends the script with a non-zero status.
    const auto checked = morvek_test::run({"python3", "-c", R"(
import gzip, hashlib, struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'MORVEKST'
assert struct.unpack('<I', data[8:12])[0] == 41
n = data[12]
assert data[13:13 + n] == b'0.35.1'
at = 13 + n
length = struct.unpack('<Q', data[at:at + 8])[0]
digest = data[at + 8:at + 40]
payload = gzip.decompress(data[at + 40:])
assert len(payload) == length and hashlib.sha256(payload).digest() == digest
assert payload[1:26] == b'native-morvek2-jp-state-1'
print('ok')
)",
                                           slot->string()});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "ok\n");
}

// The container's fields written by hand: magic, format 41, the version
// text, then whatever follows.
Bytes header(std::string_view version) {
    Bytes out(morvek_pc::savestate::kMagic.begin(), morvek_pc::savestate::kMagic.end());
    // Least significant byte first, so 41 becomes 41, 0, 0, 0.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(41 >> (8 * i)));
    // The version's length takes a single byte, so the text can be at most 255 characters.
    out.push_back(uint8_t(version.size()));
    out.insert(out.end(), version.begin(), version.end());
    return out;
}

// A valid payload with one field replaced.
struct Payload {
    std::string format{kFormat};
    std::optional<std::string> settings_text;  // none: the settings' JSON
    // A whole byte rather than a bool, so that a value such as 2, which no bool encodes to, can be
    // written.
    uint8_t edited = 0;
    bool trailing = false;
};

// Writes the state's fields by hand, in the order the decoder reads them: format, campaign,
// settings, camera, edited flag, presentation. A field added to or moved in the state has to be
// changed here too, or even the unaltered payload stops loading.
Bytes payload(const Rig& rig, const Payload& p) {
    auto state = snapshot(rig.playback, rig.drawing, rig.settings, rig.tools);
    EXPECT_TRUE(state.ok()) << state.error();
    codec::Writer w;
    codec::write(w, p.format);
    codec::write(w, state->campaign);
    // Replacement text is written as an ordinary string, in the place where the settings' JSON
    // would stand, so the fields around it still line up and just the JSON itself is at fault.
    if (p.settings_text)
        codec::write(w, *p.settings_text);
    else
        morvek_pc::savestate::json::serialize(w, rig.settings);
    codec::write(w, state->tools_camera);
    w.byte(p.edited);
    codec::write(w, state->presentation);
    if (p.trailing) w.byte(0);
    return std::move(w.bytes);
}

// The container computes length and checksum over the crafted payload, so these files pass its
// checks and are refused later, when the payload is decoded.
Bytes wrapped(const Bytes& bytes) {
    auto file = morvek_pc::savestate::wrap(bytes);
    EXPECT_TRUE(file.ok()) << file.error();
    return std::move(file).value();
}

TEST_F(GlNativeSaveState, CraftedFilesAreRefusedAndChangeNothing) {
    Rig rig(adapter());
    const Bytes good = wrapped(payload(rig, {}));
    // The header ends where the payload's length begins: 8 + 4 + 1 + 6 = 19 for this version.
    const size_t length_at = header("0.35.1").size();
    Bytes inflating = good;  // declares one byte less than the stream holds
    uint64_t declared = 0;
    // Copied with memcpy because offset 19 is not aligned for a 64-bit value. Only the declared
    // length changes; the digest and the stream stay as they were.
    std::memcpy(&declared, inflating.data() + length_at, 8);
    --declared;
    std::memcpy(inflating.data() + length_at, &declared, 8);
    // One byte over the limit, with the magic intact, so it is the size and not the opening bytes
    // that gets the file refused.
    Bytes huge(morvek_pc::savestate::kFileLimit + 1, 0);
    std::memcpy(huge.data(), morvek_pc::savestate::kMagic.data(), 8);
    const std::string not_a_state = "Not a Morvek savestate, or the file is too large";
    const std::string use_that = "; use that game version to load it";
    const struct {
        const char* name;
        Bytes file;
        // Compared as a prefix, since decoding errors append details of their own after the fixed
        // text.
        std::string message;  // the start of the message
    } cases[] = {
        {"seven bytes", Bytes(good.begin(), good.begin() + 7), not_a_state},
        {"128 MiB and one byte", huge, not_a_state},
        {"ends after the format number", Bytes(good.begin(), good.begin() + 12),
         "Incomplete savestate: failed to fill whole buffer"},
        {"another version", header("0.34.2"), "Savestate is from v0.34.2" + use_that},
        {"an empty version", header(""), "Savestate is from v" + use_that},
        {"inflates past its length", inflating, "Savestate checksum failed; the file is incomplete or damaged"},
        {"trailing bytes",
         wrapped(payload(rig, {.format = std::string(kFormat), .settings_text = std::nullopt, .edited = 0, .trailing = true})),
         "Savestate contains unexpected trailing data"},
        {"tools byte 2",
         wrapped(payload(rig, {.format = std::string(kFormat), .settings_text = std::nullopt, .edited = 2, .trailing = false})),
         "Cannot decode this savestate: "},
        {"settings no JSON",
         wrapped(payload(rig, {.format = std::string(kFormat), .settings_text = "{not json", .edited = 0, .trailing = false})),
         "Cannot decode this savestate: "},
        {"another format",
         wrapped(payload(rig, {.format = "native-morvek2-jp-state-2", .settings_text = std::nullopt, .edited = 0, .trailing = false})),
         kNotNative},
        // No opening text of this game's: the main game's state, whose
        // payload opens with its game.
        {"a payload without the text", wrapped(Bytes{0x07, 0x02, 0x09, 0x00}),
         morvek_pc::savestate::kNotSecondGameState},
    };
    const Bytes before = campaign_bytes(rig.playback);
    const uint64_t generation = rig.playback.generation;
    // Changed after the payloads were built, so live values differ from saved ones: the files hold
    // an edited flag of 0 while the live flag is true. A refused restore that had already applied
    // its choices would show up in the comparisons below.
    rig.settings.cutscene_speed = 4;
    rig.tools.debug.actors_edited = true;
    const settings::Settings live = rig.settings;
    const tools::Tools tools = rig.tools;
    for (const auto& c : cases) {
        const auto refused = restore(rig.playback, c.file, rig.settings, rig.tools, rig.frame.renderer);
        ASSERT_FALSE(refused.ok()) << c.name;
        EXPECT_TRUE(refused.error().starts_with(c.message)) << c.name << ": " << refused.error();
        EXPECT_FALSE(refused.rebuild()) << c.name;
        EXPECT_EQ(campaign_bytes(rig.playback), before) << c.name;
        EXPECT_EQ(rig.playback.generation, generation) << c.name;
        EXPECT_EQ(rig.settings, live) << c.name;
        EXPECT_EQ(rig.tools, tools) << c.name;
    }
    // The unaltered payload loads.
    EXPECT_TRUE(restore(rig.playback, good, rig.settings, rig.tools, rig.frame.renderer).ok());
}

TEST_F(GlNativeSaveState, OnlyGameplayAndCutscenesAreSavedWithTheirOwnPresentation) {
    // The playback stays in gameplay for both checks; the drawing passed in is what decides the
    // refusal.
    Rig rig(adapter());
    presentation::ContentDrawing blank;
    EXPECT_EQ(capture(rig.playback, blank, rig.settings, rig.tools).error(), kNothingToSave);
    // A cutscene's presentation (no wounds) over gameplay content.
    presentation::ContentDrawing cutscene{render::story::Drawing{}};
    EXPECT_EQ(capture(rig.playback, cutscene, rig.settings, rig.tools).error(), kOtherScene);
}

TEST_F(GlNativeSaveState, ARewindRestoreReusesTheDrawingOnlyForUnchangedGraphics) {
    Rig rig(adapter());
    rig.play(6);
    morvek_pc::rewind::capture::Recorder recorder;
    // This one frame is restored six times below, each time after the campaign has moved on, so
    // restoring must not use it up.
    const morvek_pc::rewind::Snapshot frame = rig.frame_bytes(recorder);
    const Bytes at_frame = campaign_bytes(rig.playback);
    const Bytes shown = presentation_bytes(rig.drawing);

    // The same graphics: the drawing stays and takes the saved presentation.
    rig.play(6);
    // The address is remembered because equal presentation bytes alone could not tell a reused
    // drawing from a rebuilt one.
    const render::Drawing* kept = rig.drawing.gameplay();
    // The drawing is passed in and updated in place here, unlike the slot restore, which returns
    // one. The final false keeps the live graphics instead of those in the frame.
    auto reused = restore_recorded(rig.playback, frame, rig.settings, rig.tools, rig.frame.renderer, rig.drawing, false);
    ASSERT_TRUE(reused.ok()) << reused.error();
    EXPECT_EQ(rig.drawing.gameplay(), kept);
    EXPECT_EQ(campaign_bytes(rig.playback), at_frame);
    EXPECT_EQ(presentation_bytes(rig.drawing), shown);

    // Any group changed: a new drawing, and the renderer configured for it.
    using Change = void (*)(Graphics&);
    const Change changes[] = {
        [](Graphics& g) { g.exposure = 150; },
        [](Graphics& g) { g.sky.sun = 50; },
        [](Graphics& g) { g.motion.hair = !g.motion.hair; },
        [](Graphics& g) { g.post.bloom = 40; },
    };
    // The changes add up: the last pass runs with exposure 150, sun 50, hair motion flipped and
    // bloom 40. Since the live graphics survive each restore, every pass introduces exactly one
    // new difference.
    for (size_t i = 0; i < std::size(changes); ++i) {
        rig.play(2);
        changes[i](rig.settings.graphics);
        const render::Drawing* before = rig.drawing.gameplay();
        auto rebuilt =
            restore_recorded(rig.playback, frame, rig.settings, rig.tools, rig.frame.renderer, rig.drawing, false);
        ASSERT_TRUE(rebuilt.ok()) << i << ": " << rebuilt.error();
        EXPECT_NE(rig.drawing.gameplay(), before) << i;
        EXPECT_EQ(rig.frame.renderer.graphics, preferences::graphics(rig.settings)) << i;
        EXPECT_EQ(presentation_bytes(rig.drawing), shown) << i;
    }

    // With the saved graphics: they replace the live ones.
    rig.settings.graphics.exposure = 80;
    auto with_saved =
        restore_recorded(rig.playback, frame, rig.settings, rig.tools, rig.frame.renderer, rig.drawing, true);
    ASSERT_TRUE(with_saved.ok()) << with_saved.error();
    // The frame was taken with the quick graphics, so this undoes the exposure of 80 as well as
    // the four changes left over from the loop.
    EXPECT_EQ(rig.settings.graphics, quick_graphics());
}

// The restore plans the run again and compares, so the run starts through
// the planner.
TEST_F(GlNativeSaveState, AStateOfARandomizerRunKeepsTheLiveEnemySetting) {
    campaign::Playback playback = morvek_test::randomizer_playback();
    const auto started = playback.start_randomizer(morvek_test::seed_run());
    ASSERT_TRUE(started.ok()) << started.error();
    // Copied now because the playback is moved into the rig on the next line, and the restored
    // plan is compared with this copy at the end.
    const auto plan = playback.runtime.randomizer->plan;
    Rig rig(adapter(), std::move(playback));
    rig.playback.keep_enemies_active = true;
    const Bytes bytes = rig.file();
    // The file holds true from the playback, while the live setting is now false. In an ordinary
    // campaign the restore copies the playback's value into the settings; in a randomizer run the
    // playback gets true back and the setting must stay false.
    rig.settings.keep_enemies_active = false;
    auto restored = restore(rig.playback, bytes, rig.settings, rig.tools, rig.frame.renderer);
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_TRUE(rig.playback.keep_enemies_active);
    EXPECT_FALSE(rig.settings.keep_enemies_active);
    ASSERT_TRUE(rig.playback.runtime.randomizer);
    EXPECT_EQ(rig.playback.runtime.randomizer->run, morvek_test::seed_run());
    EXPECT_EQ(rig.playback.runtime.randomizer->plan, plan);
}

TEST_F(GlNativeSaveState, RewindFramesShareTheSettingsTextAndStopAtTheFirstFailure) {
    Rig rig(adapter());
    auto state = snapshot(rig.playback, rig.drawing, rig.settings, rig.tools);
    ASSERT_TRUE(state.ok()) << state.error();
    // Where the settings stand: after the format and the campaign's own
    // operations.
    morvek_test::FrameCapture campaign_only;
    ASSERT_TRUE(state->campaign.capture(campaign_only).ok());
    // The capture logs one entry per operation. The 1 is the format text, so with ten campaign
    // operations the settings would be entry 11.
    const size_t settings_at = 1 + campaign_only.log().size();

    morvek_test::FrameCapture frames;
    ASSERT_TRUE(state->capture(frames).ok());
    ASSERT_GT(frames.log().size(), settings_at);
    EXPECT_EQ(frames.log()[settings_at], "shared");
    frames.next_frame();
    // Taken after next_frame(), so an entry logged by that call would not shift the position
    // looked up below.
    const size_t first = frames.log().size();
    ASSERT_TRUE(state->capture(frames).ok());
    EXPECT_EQ(frames.log()[first + settings_at], "reference");

    // A frame rebuilds to the flat bytes of the state and decodes to it.
    morvek_pc::rewind::capture::Recorder recorder;
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(state->capture(flat).ok());
    EXPECT_EQ(rig.frame_bytes(recorder).bytes().value(), flat.bytes());
    // The second frame from the same recorder may refer to settings text stored with the first,
    // and must still decode on its own.
    const auto decoded = rig.frame_bytes(recorder).decode<State>();
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(campaign::state::serialise(decoded->campaign), campaign::state::serialise(state->campaign));
    EXPECT_EQ(decoded->settings, rig.settings);

    // Failing at the presentation: its message, and nothing after the flag.
    recorder.fail_after = settings_at + 3;
    // A default menu matches the rig's untouched tools, so the camera and flag recorded here equal
    // those in the state taken earlier.
    preferences::Menu menu;
    EXPECT_EQ(capture_rewind(rig.playback, rig.drawing, rig.settings, menu, recorder).error(), "Rewind capture failed");
    codec::Writer fields;
    codec::write(fields, std::string(kFormat));
    codec::write(fields, state->campaign);
    // Settings are stored as compact JSON text, written like any other string.
    codec::write(fields, codec::compact(codec::to_json(rig.settings)));
    codec::write(fields, state->tools_camera);
    codec::write(fields, state->tools_edited);
    // Lifted before finishing, so that the partial frame can be closed and its bytes compared.
    recorder.fail_after.reset();
    EXPECT_EQ(recorder.finish().value().bytes().value(), fields.bytes);
}

// Needs no graphics device, so it runs outside the fixture.
TEST(NativeSaveStateSlots, FiveSlotsInTheSecondGamesStateFolder) {
    const morvek_test::TempDir states;
    const morvek_test::ScopedEnv env({{"MORVEK_STATES", states.path().string()},
                                      {"MORVEK_M2_SAVE", (states / "progress.json").string()}});
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        const auto file = path(slot);
        ASSERT_TRUE(file.ok()) << file.error();
        // Indexes run from 0 to 4 while file names run from 1 to 5, so slot 0 is
        // m2-jp-slot-1.mstate.
        EXPECT_EQ(*file, states / ("m2-jp-slot-" + std::to_string(slot + 1) + ".mstate"));
    }
    // The first index past the end is refused with an error instead of naming a sixth file.
    EXPECT_EQ(path(5).error(), kInvalidSlot);

    // A named campaign selected: its own folder.
    ASSERT_TRUE(morvek_test::write_text(
        states / "progress.json.campaigns" / "index.json",
        R"({"version":1,"active":3,"next":4,"slots":[{"id":0,"name":"Campaign 1"},{"id":3,"name":"Second"}]})"));
    const auto named = path(0);
    ASSERT_TRUE(named.ok()) << named.error();
    // The folder takes the active campaign's id, 3, not its position in the list, which is 1. The
    // path is worked out again on each call, so the index written a moment ago already counts.
    EXPECT_EQ(*named, states / "m2-campaign-3" / "m2-jp-slot-1.mstate");
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::savestate
