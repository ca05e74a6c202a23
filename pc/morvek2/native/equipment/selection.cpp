/*
 * Runs the equipment screen on top of the core menu state. Selection::load gathers rules, pictures
 * and the hero's bank from the disc and starts the menu with the hero's stock. Each
 * Selection::step then turns the pad, or a pending click in its place, into two core steps and
 * returns the sounds they caused.
 */
#include "pc/morvek2/native/equipment/selection.h"

#include <utility>

#include "assets/morvek2/audio.h"
#include "core/morvek2/input.h"
#include "pc/morvek2/native/selection/selection.h"

namespace morvek_pc::morvek2::native::equipment {

namespace {

namespace core = morvek_core::morvek2::equipment;

using morvek_core::morvek2::input::kCircle;
using morvek_core::morvek2::input::kCross;
using morvek_core::morvek2::input::kStart;
constexpr uint16_t kSelectStart = morvek_core::morvek2::input::kSelect | kStart;
// The message of entry i's description.
constexpr size_t kFirstDescription = 3;

}  // namespace

morvek_assets::Result<Selection> Selection::load(const morvek_assets::morvek2::DiscInput& disc, size_t hero,
                                                 uint16_t area, const morvek_core::morvek2::progress::Stock& stock) {
    Selection s;
    s.rules = MORVEK_TRY(morvek_assets::morvek2::equipment::Rules::load(disc));
    s.images = MORVEK_TRY(morvek_assets::morvek2::equipment::Images::load(disc));
    morvek_assets::morvek2::audio::Audio audio =
        MORVEK_TRY(morvek_assets::morvek2::audio::Audio::load(disc, uint32_t(hero), uint32_t(area)));
    // Shared as const, so holders of the bank can keep it without a copy and cannot change it
    // through this pointer.
    s.bank = std::make_shared<const morvek_assets::audio::bank::Bank>(std::move(audio.bank));
    s.area = area;
    s.state = core::Equipment::create(stock.items, false);
    return s;
}

std::vector<morvek_core::morvek2::audio::Sound> Selection::step(uint16_t pad,
                                                                const std::optional<campaign::Action>& action) {
    std::vector<uint8_t> cues;
    uint16_t first = pad;
    uint16_t second = pad;
    // An action counts only while the menu's timer is 0 and the screen is not done. Otherwise this
    // update ignores it and both core steps get the real pad.
    if (action && state.timer == 0 && !state.done) {
        std::optional<uint16_t> synthesised;
        if (std::holds_alternative<campaign::action::Continue>(*action)) {
            synthesised = kStart;
        } else if (std::holds_alternative<campaign::action::Leave>(*action)) {
            synthesised = kSelectStart;
        } else if (const auto* edit = std::get_if<campaign::action::EquipmentEdit>(&*action)) {
            if (std::holds_alternative<edit::Add>(edit->edit)) {
                synthesised = kCircle;
            } else if (std::holds_alternative<edit::Remove>(edit->edit)) {
                synthesised = kCross;
            } else if (const auto* select = std::get_if<edit::Select>(&edit->edit);
                       select && select->index < rules.cells.size()) {
                if (select->index != state.cursor) {
                    state.cursor = select->index;
                    // Descriptions start at message 3, so entry 4 shows message 7.
                    state.panel = select->index + kFirstDescription;
                    cues.push_back(core::sound::kMove);
                }
                // Zero is a set value, unlike an empty optional: both core steps then see no
                // buttons, even if the entry was already under the cursor. An index beyond the
                // grid leaves the optional empty, and the real pad is used.
                synthesised = 0;
            }
        }
        if (synthesised) {
            // The button is up in the first core step and down in the second, so one click makes a
            // complete press within one update whatever the real pad holds.
            first = 0;
            second = *synthesised;
        }
    }
    // A move cue from a click is already in the list and therefore sounds before the cues of both
    // steps.
    for (const uint16_t mask : {first, second})
        for (const uint8_t cue : state.step(mask, rules)) cues.push_back(cue);
    std::vector<morvek_core::morvek2::audio::Sound> sounds;
    sounds.reserve(cues.size());
    for (const uint8_t cue : cues) sounds.push_back(selection::cue_sound(cue));
    return sounds;
}

bool Selection::armour() const { return state.alternate(); }

std::array<uint8_t, core::kItems> Selection::inventory() const { return state.inventory(); }

}  // namespace morvek_pc::morvek2::native::equipment
