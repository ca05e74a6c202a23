// The native campaign's save states: the value a slot file or a rewind
// frame holds (the campaign snapshot, the settings, the practice tools'
// camera and edit flag and the presentation drawing's state side by side),
// the slot files and the restore into the running campaign.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/result.h"
#include "pc/morvek2/native/campaign/state.h"
#include "pc/morvek2/native/render/state.h"
#include "pc/navigation/navigation.h"
#include "pc/savestate/container.h"
#include "pc/settings/settings.h"

namespace morvek_pc::rewind::capture {
class Recorder;
}
namespace morvek_pc::rewind {
struct Snapshot;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_assets::codec {
class Reader;
class Writer;
}
namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_pc::morvek2::native::presentation {
struct ContentDrawing;
}
namespace morvek_pc::morvek2::native::preferences {
struct Menu;
}  // namespace morvek_pc::morvek2::native::preferences
namespace morvek_pc::morvek2::native::tools {
struct Tools;
}

namespace morvek_pc::morvek2::native::savestate {

inline constexpr std::string_view kFormat = ::morvek_pc::savestate::kSecondGameFormat;

// A restore's error: its message and whether the content drawing must be
// rebuilt because the restore got far enough to change the content.
struct Failure {
    std::string message;
    bool rebuild = false;

    bool operator==(const Failure&) const = default;
};

// A value or a failure. Kept beside `Result` because a failure carries more
// than its text: whether the content drawing must be rebuilt.
template <class T = std::monostate>
class Outcome {
public:
    Outcome()
        requires std::is_same_v<T, std::monostate>
        : data_(T{}) {}
    Outcome(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure) : data_(std::in_place_index<1>, std::move(failure)) {}
    Outcome(morvek_assets::Error error) : data_(std::in_place_index<1>, Failure{std::move(error.message), false}) {}

    bool ok() const { return data_.index() == 0; }
    const T& value() const { return std::get<0>(data_); }
    T& value() { return std::get<0>(data_); }
    // Empty for a success.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(data_).message;
    }
    bool rebuild() const { return !ok() && std::get<1>(data_).rebuild; }
    const Failure& failure() const { return std::get<1>(data_); }

private:
    std::variant<T, Failure> data_;
};

inline constexpr const char* kNotNative = "This is not a native M2 JP savestate";
inline constexpr const char* kNothingToSave = "Start a mission or 3D cutscene before saving a state";
inline constexpr const char* kOtherScene = "Saved native M2 presentation belongs to another scene";
inline constexpr const char* kInvalidSlot = "Invalid native M2 savestate slot";
inline constexpr uint32_t kSlots = 5;

// The payload; `Campaign` is the borrowed snapshot while writing and the
// owned one after reading. Both forms write the same bytes.
template <class Campaign>
struct BasicState {
    std::string format{kFormat};
    Campaign campaign;
    settings::Settings settings;  // compact JSON inside a length-prefixed text
    ::morvek_pc::navigation::Orbit tools_camera;
    bool tools_edited = false;  // one byte, 0 or 1
    render::state::State presentation;

    // The payload's binary form, no header.
    void write(morvek_assets::codec::Writer& w) const;
    // A rewind frame's fields through the recorder, the settings text
    // shared so that equal settings are stored once across frames.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;
};

using Borrowed = BasicState<campaign::state::Borrowed>;

struct State : BasicState<campaign::state::State> {
    // From the front of a reader; a tools byte above 1 and settings text
    // that is no settings JSON are refused.
    static morvek_assets::Result<State> read(morvek_assets::codec::Reader& r);
};

extern template struct BasicState<campaign::state::Borrowed>;
extern template struct BasicState<campaign::state::State>;

// The state of the running campaign, borrowing its world.
morvek_assets::Result<Borrowed> snapshot(const campaign::Playback& playback, const presentation::ContentDrawing& drawing,
                                         const settings::Settings& settings, const tools::Tools& tools);
// A slot file's bytes.
morvek_assets::Result<std::vector<uint8_t>> capture(const campaign::Playback& playback,
                                                    const presentation::ContentDrawing& drawing,
                                                    const settings::Settings& settings,
                                                    const tools::Tools& tools);
// Loads a slot file's bytes: always a new drawing, the live graphics kept.
Outcome<presentation::ContentDrawing> restore(campaign::Playback& playback, std::span<const uint8_t> bytes,
                                              settings::Settings& settings, tools::Tools& tools,
                                              renderer::Renderer& renderer);

// Records the whole campaign into a rewind frame through `recorder`, from
// the start of a frame to its end.
morvek_assets::Status capture_rewind(const campaign::Playback& playback, const presentation::ContentDrawing& drawing,
                                     const settings::Settings& settings, const preferences::Menu& menu,
                                     morvek_pc::rewind::capture::Recorder& recorder);
// Restores a decoded state into the campaign: a new drawing when the content
// had to be rebuilt, none when `current` was kept. On failure the live
// settings and tools are as they were.
Outcome<std::optional<presentation::ContentDrawing>> restore_snapshot(campaign::Playback& playback, State state,
                                                                      settings::Settings& settings,
                                                                      tools::Tools& tools,
                                                                      renderer::Renderer& renderer,
                                                                      presentation::ContentDrawing* current,
                                                                      bool saved_graphics);
// A rewind frame restored; a new drawing replaces the one in `slot`.
Outcome<> restore_recorded(campaign::Playback& playback, const morvek_pc::rewind::Snapshot& frame,
                           settings::Settings& settings, tools::Tools& tools, renderer::Renderer& renderer,
                           presentation::ContentDrawing& slot, bool saved_graphics);

// The file of slot 0 to 4 in the second game's states folder.
morvek_assets::Result<std::filesystem::path> path(uint32_t slot);

}  // namespace morvek_pc::morvek2::native::savestate
