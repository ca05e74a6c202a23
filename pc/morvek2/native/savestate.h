// The native campaign's save states: the value a slot file or a rewind
// frame holds, its capture into a rewind frame and its restore into the
// running campaign.
//
// Not built yet: the slot files, the settings, tools and presentation
// members; a state holds its format and the campaign snapshot, and a
// restore builds a drawing that holds nothing of the saved presentation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/morvek2/native/campaign/state.h"

namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::rewind::capture {
class Recorder;
}
namespace morvek_pc::morvek2::native::presentation {
struct ContentDrawing;
}
namespace morvek_pc::morvek2::native::preferences {
struct Menu;
struct Tools;
}  // namespace morvek_pc::morvek2::native::preferences

namespace morvek_pc::morvek2::native::savestate {

inline constexpr std::string_view kFormat = "native-morvek2-jp-state-1";

// A restore's error: its message and whether the content drawing must be
// rebuilt because the restore got far enough to change the content.
struct Failure {
    std::string message;
    bool rebuild = false;

    bool operator==(const Failure&) const = default;
};

// A value or a failure.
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

struct State {
    std::string format{kFormat};
    campaign::state::State campaign;

    MORVEK_FIELDS(format, campaign)
};

// Records the whole campaign into a rewind frame through `recorder`, from
// the start of a frame to its end.
morvek_assets::Status capture_rewind(const campaign::Playback& playback, const presentation::ContentDrawing& drawing,
                                     const settings::Settings& settings, const preferences::Menu& menu,
                                     morvek_pc::rewind::capture::Recorder& recorder);
// Restores a decoded state into the campaign: a new drawing when the content
// had to be rebuilt, none when `current` was kept.
Outcome<std::optional<presentation::ContentDrawing>> restore_snapshot(campaign::Playback& playback, State state,
                                                                      settings::Settings& settings,
                                                                      preferences::Tools& tools,
                                                                      const presentation::ContentDrawing* current,
                                                                      bool saved_graphics);

}  // namespace morvek_pc::morvek2::native::savestate
