#include "pc/level_editor/events.h"

#include "assets/codec_json.h"

namespace morvek_pc::level_editor::project {

Event Event::defaults() {
    Event event;
    event.name = "New event";
    event.cues.push_back(Cue{0, actions::Message{"Your mission starts here.", 120}});
    return event;
}

// A newtype variant is written as its one value under the variant's name.
nlohmann::ordered_json triggers::AfterTicks::json_write() const { return morvek_assets::codec::to_json(ticks); }
nlohmann::ordered_json triggers::Defeated::json_write() const { return morvek_assets::codec::to_json(character); }
nlohmann::ordered_json actions::Weather::json_write() const { return morvek_assets::codec::to_json(mode); }
nlohmann::ordered_json actions::TimeOfDay::json_write() const { return morvek_assets::codec::to_json(minute); }

morvek_assets::Status flag_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxFlagName) return morvek_assets::fail("Flags need a name of 1–128 bytes");
    return {};
}

}  // namespace morvek_pc::level_editor::project
