// The menu commands on the front end's pages and the clicks on its picture:
// every key, pad button, click and GUI button arrives here as one command.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <variant>

#include "core/progress/inventory.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/frontend.h"

namespace morvek_pc::frontend {

namespace {

using campaign::Command;
using Tag = Page::Tag;

// Menu sounds, numbers of the loaded bank.
constexpr int16_t kConfirmedSound = 2;
// The numbers below are queued through effect() and overlap on purpose of place: 7 and 8 serve
// both the hero choice on the Character page and the two tabs of the Records page.
constexpr int16_t kMoveSound = 3;
constexpr int16_t kChosenSound = 4;
constexpr int16_t kLayoutSound = 5;
constexpr int16_t kHeroSound = 6;
constexpr int16_t kFirstHeroChosenSound = 7;  // + the hero
constexpr int16_t kFirstTabSound = 7;
constexpr int16_t kSecondTabSound = 8;
constexpr int16_t kSlotSound = 11;
constexpr int16_t kRefusedSound = 12;
constexpr int16_t kTakenSound = 13;
constexpr int16_t kReturnedSound = 31;

constexpr uint32_t kVolumeTrack = 15;  // the Volume page's music for music entry 0
// Entry 0 stands for no music; entry e from 1 upwards plays tables.menu_words[e - 1], so an index
// into that table is always one lower than the entry.
constexpr uint64_t kMusicEntries = 20;
constexpr uint64_t kControlSchemes = 4;
// Both ends are clamped, so steps near the top are uneven: 126 goes up to 127, and the next step
// down gives 125.
constexpr int32_t kVolumeStep = 2;
constexpr int32_t kMostVolume = 127;
// Options lie in two columns of five: entries 0 to 4 on the left, 5 to 9 on the right. The row is
// cursor % 5, and changing column adds or subtracts 5.
constexpr uint64_t kOptionColumn = 5;
constexpr uint64_t kOptions = 10;
// The option entries whose values the Choice page applies.
constexpr uint64_t kDifficultyOption = 1;
constexpr uint64_t kSoundOption = 2;
constexpr uint64_t kVibrationOption = 6;
constexpr uint64_t kAutoSaveOption = 8;
// The language list shows Japanese first.
constexpr std::array<uint8_t, 4> kLanguageList = {kJapanese, kEnglish, kFrench, kItalian};
// The shop's start area and how near a click must come to a slot.
constexpr float kShopStartBelow = 83;
constexpr float kSlotReach = 20;

bool direction(Command c) { return c == Command::Up || c == Command::Down || c == Command::Left || c == Command::Right; }
// Anything other than Up or Left yields 1, Confirm and Back included, so the result means
// something only once the command is known to be a direction.
int32_t step_of(Command c) { return c == Command::Up || c == Command::Left ? -1 : 1; }

// Moves a value around a ring of count entries. The sum is signed so that stepping back from 0
// goes negative and is lifted again: value 0, step -1, count 4 gives -1, then 3. count must not be
// 0, because it is the divisor.
uint64_t wrapped(uint64_t value, int32_t step, uint64_t count) {
    const auto n = static_cast<int64_t>(count);
    const int64_t moved = (static_cast<int64_t>(value % count) + step) % n;
    return static_cast<uint64_t>(moved < 0 ? moved + n : moved);
}

// Clamped first, then truncated towards zero.
int64_t cell(float value, int64_t most) {
    // The clamp has to come before the cast, since converting a float that does not fit the
    // integer type is undefined. With most 3, -0.5 gives 0 and 7.9 gives 3.
    return static_cast<int64_t>(std::clamp(value, 0.0f, static_cast<float>(most)));
}

// The Choice page's rows (highest value) and their pitch.
struct Rows {
    // The highest value, not the number of rows: 2 means three rows, 0 to 2.
    uint64_t most;
    float pitch;
};
Rows choice_rows(uint64_t option) {
    if (option == kDifficultyOption) return {2, 28};
    if (option == kLanguageOption) return {3, 20};
    return {1, 40};
}

// Yields an index only when it fits the per-hero arrays, so callers can index mission_progress and
// records with it without another range check.
std::optional<size_t> hero_of(const campaign::Campaign& campaign) {
    const int16_t hero = campaign.options.character;
    if (hero < 0 || size_t(hero) >= morvek_core::progress::kCharacters) return std::nullopt;
    return size_t(hero);
}

// Without a valid hero the progress counts as 0, which mission_cap turns into one open mission.
int16_t hero_progress(const campaign::Campaign& campaign) {
    const auto hero = hero_of(campaign);
    return hero ? campaign.progress.mission_progress[*hero] : 0;
}

Event effect(int16_t number) { return Event{Event::Effect{number}}; }
// A Music event with an empty track asks for silence; a track number in the same event asks for
// that music.
Event no_music() { return Event{Event::Music{std::nullopt}}; }

}  // namespace

// Ticks a page must have been shown before action accepts a command. On Missions a command at tick
// 30 is dropped and one at tick 31 runs; a threshold of 0 accepts from the start.
uint32_t command_threshold(Page::Tag page) {
    switch (page) {
        case Tag::Title:
        case Tag::Movie:
        case Tag::Briefing: return 0;
        case Tag::Missions: return 31;
        case Tag::Results: return 32;
        default: return 16;
    }
}

// Highest mission that can be picked, counted from 1. Progress -1 and 0 both give 1, 3 gives 4, 8
// gives 9, and 9 or more gives 10. It also bounds the lookups in the point tables, which use
// mission - 1.
uint64_t mission_cap(int16_t progress) {
    if (progress == -1) return 1;
    if (progress >= 0 && progress <= 8) return uint64_t(progress) + 1;
    return 10;
}

// Layout 0 is open for any mission. A later one opens when it has a filled record itself or the
// layout before it has: layout 2 needs record 2 or record 1 of the chosen hero on that stage.
bool layout_available(const campaign::Campaign& campaign, uint64_t mission, uint64_t layout) {
    if (layout == 0) return true;
    if (layout >= morvek_core::progress::kLayoutSlots) return false;
    const auto hero = hero_of(campaign);
    // Records are stored by stage index, not by mission number, so the stage entry is looked up
    // first. Negative mission numbers are skipped before the cast, which would turn them into huge
    // values.
    const auto entry = std::find_if(campaign.stages.begin(), campaign.stages.end(), [&](const auto& stage) {
        return stage.mission >= 0 && uint64_t(stage.mission) == mission;
    });
    // No hero, no stage for the mission, or an index beyond the records all count as locked; the
    // test also guards the indexing below.
    if (!hero || entry == campaign.stages.end() || entry->index >= morvek_core::progress::kStages) return false;
    const auto& records = campaign.progress.records[*hero][entry->index];
    return records[layout].filled() || records[layout - 1].filled();
}

// Puts the page's cursor on what was hit and returns the command that action should then run on
// it; nullopt means the click has done all its work. page_ticks is not consulted here, so a cursor
// can move even while action still drops commands.
std::optional<Command> Frontend::click(float x, float y, const campaign::Campaign& campaign) {
    repaint = true;
    switch (page.tag) {
        case Tag::Title:
            // Rows are 16 high from y = 39, so y = 71 picks row 2. The hit box reaches a little
            // beyond the four rows, and cell folds the margins into the first and last row.
            // Outside the box the cursor stays put.
            if (title.menu && x >= -45 && x < 45 && y >= 37 && y < 111)
                title.cursor = static_cast<uint32_t>(cell((y - 39) / 16, 3));
            return Command::Confirm;
        case Tag::Character:
            // A confirmed hero must not change any more; the Confirm returned afterwards is
            // ignored by action for the same reason.
            if (!characters.confirmed) characters.select(x >= 0 ? 1 : 0, tables);
            return Command::Confirm;
        case Tag::Missions: {
            // The strip below y = 30 holds the three layouts, each 120 wide: x under 18 is layout
            // 0, from 18 layout 1, from 138 layout 2. A locked layout leaves layout_cursor as it
            // was.
            if (y > 30) {
                const auto k = static_cast<uint64_t>(cell((x + 102) / 120, 2));
                if (layout_available(campaign, mission, k)) layout_cursor = k;
                return Command::Confirm;
            }
            const int16_t progress = hero_progress(campaign);
            uint64_t chosen = 1;
            // Progress -1 and 0 open mission 1 alone, so there is nothing to search.
            if (progress != -1 && progress != 0) {
                double nearest = 0;
                // Picks the open mission whose marker is nearest. Squared distances are enough for
                // comparing, the first mission seeds the minimum, and a tie keeps the lower
                // number.
                for (uint64_t m = 1; m <= mission_cap(progress); ++m) {
                    const auto& marker = tables.first_points[m - 1];
                    const double dx = double(marker[0]) - x;
                    const double dy = double(marker[1]) - y;
                    const double distance = dx * dx + dy * dy;
                    if (m == 1 || distance < nearest) {
                        chosen = m;
                        nearest = distance;
                    }
                }
            }
            mission = chosen;
            // The new mission may not have the old layout open; layout 0 is open for all of them.
            layout_cursor = 0;
            // Hits are measured against first_points, but the pointer is placed from
            // second_points, as it is after a move with the keys.
            const auto& start = tables.second_points[chosen - 1];
            pointer = {float(start[0]), float(start[1])};
            // Clicking a marker only selects. Starting the mission takes a further command, such
            // as a click on the layout strip.
            return std::nullopt;
        }
        case Tag::Options:
            // Rows are 34 high from y = -85 and the right column adds 5: a click at x = 10, y = 20
            // gives 105 / 34, row 3, and so entry 8, kAutoSaveOption.
            options_cursor = uint64_t(cell((y + 85) / 34, 4)) + (x >= 0 ? kOptionColumn : 0);
            return Command::Confirm;
        case Tag::Choice: {
            const Rows rows = choice_rows(parent_option);
            // Rows are centred on y = 0, so the middle value is most / 2 and each pitch away is
            // one value more or less. For the difficulty, y = -28 gives 1 - 1 = 0; for the
            // language, y = 10 gives 1.5 + 0.5 = 2.
            const float value = std::round(float(rows.most) / 2 + y / rows.pitch);
            value_cursor = uint64_t(cell(value, int64_t(rows.most)));
            return Command::Confirm;
        }
        case Tag::Volume:
            // The row has to be set before the command is returned, because action applies Left
            // and Right to the volume that row_cursor names.
            row_cursor = y >= 0 ? 1 : 0;
            return x < 50 ? Command::Left : Command::Right;
        case Tag::Controls:
            // The click itself changes nothing on this page; action asks for the repaint if it
            // accepts the command.
            repaint = false;
            return x < 0 ? Command::Left : Command::Right;
        case Tag::Records:
            repaint = false;
            return x > 80 ? Command::Right : Command::Left;
        case Tag::MemoryCard:
            value_cursor = y >= 0 ? 1 : 0;
            return Command::Confirm;
        case Tag::Shop: {
            // Tested before the slots, so this corner starts even where a slot's reach would
            // overlap it.
            if (x < 0 && y > kShopStartBelow) {
                repaint = false;
                return Command::Start;
            }
            const auto slots = preparation::slot_positions(campaign.shop);
            // The reach is a square of 20 to each side of the slot's position, edges included.
            // Where two squares overlap, the lower slot number wins.
            for (size_t i = 0; i < slots.size(); ++i) {
                if (std::abs(float(slots[i][0]) - x) <= kSlotReach && std::abs(float(slots[i][1]) - y) <= kSlotReach) {
                    // The campaign is const here, so the hit is parked in clicked_slot and action
                    // moves campaign.cursor to it before it handles the Confirm.
                    clicked_slot = i;
                    return Command::Confirm;
                }
            }
            return std::nullopt;
        }
        default: return Command::Confirm;
    }
}

// Runs one command on the current page. Page state, preferences and campaign are changed directly,
// while sounds, music, loading and leaving are queued in events for the caller to carry out. A
// failed Status comes from the calls that change the language, enter the title or finish a movie.
Status Frontend::action(Command command, campaign::Campaign& campaign, const morvek_assets::AssetReader& assets) {
    // Left and right on the title belong to the second game at once.
    if (page.tag == Tag::Title && (command == Command::Left || command == Command::Right)) {
        events.push_back(Event{Event::SecondGame{}});
        return {};
    }
    // Early commands are dropped, not kept for later, and they leave the notice and the picture
    // alone.
    if (page_ticks < command_threshold(page.tag)) return {};
    // Only the shop tells Start from Confirm: there Start proceeds and Confirm takes an item.
    if (command == Command::Start && page.tag != Tag::Shop) command = Command::Confirm;
    if (page.tag != Tag::Movie) {
        notice.clear();
        repaint = true;
    }
    const int32_t step = step_of(command);

    switch (page.tag) {
        case Tag::Title:
            if (command == Command::Up || command == Command::Down) {
                if (title.navigate(step)) events.push_back(effect(kMoveSound));
            } else if (command == Command::Confirm) {
                // A Confirm during the fade only sounds; resetting the frame here would start the
                // fade over with each press.
                if (title.state == morvek_core::frontend::Title::kFadingOut) {
                    events.push_back(effect(kConfirmedSound));
                } else if (title.menu) {
                    title.frame = 0;
                    title.state = morvek_core::frontend::Title::kFadingOut;
                    events.push_back(effect(kChosenSound));
                } else {
                    // Before the menu is up, the first Confirm only brings it up and chooses
                    // nothing.
                    title = morvek_core::frontend::Title::at_menu();
                    events.push_back(effect(kConfirmedSound));
                }
            } else if (command == Command::Back) {
                events.push_back(Event{Event::Quit{}});
            }
            return {};

        case Tag::Character:
            // After the confirmation nothing is accepted here, not even Back.
            if (characters.confirmed) return {};
            if (command == Command::Left || command == Command::Right) {
                characters.select(command == Command::Right ? 1 : 0, tables);
                events.push_back(effect(kHeroSound));
            } else if (command == Command::Confirm) {
                characters.confirm(tables);
                events.push_back(effect(int16_t(kFirstHeroChosenSound + characters.selected)));
            } else if (command == Command::Back) {
                return enter_title(assets);
            }
            return {};

        case Tag::Missions:
            if (command == Command::Up || command == Command::Down) {
                // Signed arithmetic lets Up from mission 1 reach 0 and be clamped back to 1. The
                // list stops at both ends instead of wrapping; with progress 3 it runs from 1 to
                // 4.
                const auto moved = std::clamp<int64_t>(int64_t(mission) + step, 1,
                                                       int64_t(mission_cap(hero_progress(campaign))));
                // Stored before the loop below, which tests layouts against the new mission. The
                // loop steps down to the nearest open layout and ends at 0 at the latest.
                mission = uint64_t(moved);
                while (layout_cursor > 0 && !layout_available(campaign, mission, layout_cursor)) --layout_cursor;
                const auto& start = tables.second_points[mission - 1];
                pointer = {float(start[0]), float(start[1])};
                events.push_back(effect(kMoveSound));
            } else if (command == Command::Left || command == Command::Right) {
                // Signed so that a step left from 0 becomes -1 and fails the range test. A locked
                // layout refuses the step without a sound.
                const int64_t next = int64_t(layout_cursor) + step;
                if (next >= 0 && next <= 2 && layout_available(campaign, mission, uint64_t(next))) {
                    layout_cursor = uint64_t(next);
                    events.push_back(effect(kLayoutSound));
                }
            } else if (command == Command::Confirm) {
                campaign.options.mission = mission;
                // options.layout counts from 1 and layout_cursor from 0; options.mission and
                // mission both count from 1.
                campaign.options.layout = layout_cursor + 1;
                events.push_back(Event{Event::PrepareMission{}});
            } else if (command == Command::Back) {
                // The Character page ignores commands while a hero is confirmed, so the choice is
                // reset before going back to it.
                characters.reset(tables);
                set_page(Page{Tag::Character});
            }
            return {};

        case Tag::Options:
            // Moves stop at the edges of a column: Up on entry 5 stays there instead of reaching
            // 4, and Down on 4 does not run into 5. The tests are separate, but a command matches
            // at most one of them.
            if (command == Command::Up && options_cursor % kOptionColumn != 0) --options_cursor;
            if (command == Command::Down && options_cursor % kOptionColumn != kOptionColumn - 1 &&
                options_cursor + 1 < kOptions)
                ++options_cursor;
            if (command == Command::Left && options_cursor >= kOptionColumn) options_cursor -= kOptionColumn;
            if (command == Command::Right && options_cursor + kOptionColumn < kOptions) options_cursor += kOptionColumn;
            if (command == Command::Confirm) open_option(uint64_t(campaign.options.difficulty));
            if (command == Command::Back) return enter_title(assets);
            return {};

        case Tag::Choice:
            if (command == Command::Up || command == Command::Down) {
                value_cursor = uint64_t(std::clamp<int64_t>(int64_t(value_cursor) + step, 0,
                                                            int64_t(choice_rows(parent_option).most)));
                events.push_back(effect(kMoveSound));
            } else if (command == Command::Confirm) {
                switch (parent_option) {
                    case kDifficultyOption:
                        campaign.options.difficulty = morvek_core::ai::Difficulty(std::min<uint64_t>(value_cursor, 2));
                        break;
                    // For the three switches row 0 means on and row 1 off.
                    case kSoundOption: preferences.stereo = value_cursor == 0; break;
                    case kVibrationOption: preferences.rumble = value_cursor == 0; break;
                    case kAutoSaveOption: preferences.auto_save = value_cursor == 0; break;
                    case kLanguageOption: {
                        // The rows follow kLanguageList, not the language numbers, so the row has
                        // to be translated before it is used.
                        const uint8_t chosen = kLanguageList[std::min<uint64_t>(value_cursor, 3)];
                        campaign.options.language = morvek_assets::script::Language(chosen);
                        // A failed switch stays on the page, nothing stored.
                        MORVEK_TRY(language(assets, chosen));
                        break;
                    }
                    default: break;
                }
                events.push_back(Event{Event::PreferencesChanged{}});
                set_page(Page{Tag::Options});
            } else if (command == Command::Back) {
                set_page(Page{Tag::Options});
            }
            return {};

        case Tag::Volume:
            if (command == Command::Up || command == Command::Down) {
                row_cursor = command == Command::Down ? 1 : 0;
            } else if (command == Command::Left || command == Command::Right) {
                uint8_t& volume = row_cursor == 0 ? preferences.music : preferences.effects;
                // Widened to a signed type first: one step down from 0 is then -2 and clamps to 0,
                // where a byte would wrap round to 254.
                volume = uint8_t(std::clamp<int32_t>(int32_t(volume) + kVolumeStep * step, 0, kMostVolume));
                events.push_back(Event{Event::PreferencesChanged{}});
                // Lets the player hear the effects level just set. It is queued after
                // PreferencesChanged, so events taken in order apply the new level first.
                if (row_cursor == 1) events.push_back(effect(kMoveSound));
            } else if (command == Command::Confirm || command == Command::Back) {
                // Volumes change while the page is open, so Back has to restore the saved pair and
                // announce it again. Confirm keeps the current values.
                if (command == Command::Back) {
                    preferences.music = saved_volumes[0];
                    preferences.effects = saved_volumes[1];
                }
                events.push_back(Event{Event::PreferencesChanged{}});
                set_page(Page{Tag::Options});
                events.push_back(no_music());
            }
            return {};

        case Tag::Controls:
            if (command == Command::Left || command == Command::Right) {
                // The schemes form a ring, so Left from 0 gives 3. The preference is written only
                // on Confirm, and Back just drops the choice.
                value_cursor = wrapped(value_cursor, step, kControlSchemes);
            } else if (command == Command::Confirm) {
                preferences.control_scheme = value_cursor;
                events.push_back(Event{Event::PreferencesChanged{}});
                set_page(Page{Tag::Options});
            } else if (command == Command::Back) {
                set_page(Page{Tag::Options});
            }
            return {};

        case Tag::MusicTest: {
            const bool effects_row = row_cursor == 1;
            if (command == Command::Up || command == Command::Down) {
                row_cursor = command == Command::Down ? 1 : 0;
            } else if (command == Command::Left || command == Command::Right) {
                // A failed menu bank leaves no effects: nothing to step over.
                const uint64_t count = effects_row ? menu_effects.size() : kMusicEntries;
                // Each row keeps its own position. The test for 0 is required because wrapped
                // divides by count.
                if (count > 0) music_test[row_cursor] = wrapped(music_test[row_cursor], step, count);
            } else if (command == Command::Confirm) {
                if (effects_row) {
                    if (music_test[1] < menu_effects.size()) events.push_back(effect(menu_effects[music_test[1]]));
                } else if (music_test[0] == 0 || music_test[0] > tables.menu_words.size()) {
                    // Entry 0 and entries beyond the table both ask for silence, which keeps the
                    // index below in range.
                    events.push_back(no_music());
                } else {
                    events.push_back(Event{Event::Music{uint32_t(tables.menu_words[music_test[0] - 1])}});
                }
            } else if (command == Command::Back) {
                // The music picked here stays in volume_track after leaving; entry 0 or one beyond
                // the table falls back to kVolumeTrack.
                const uint64_t entry = music_test[0];
                volume_track = entry == 0 || entry > tables.menu_words.size() ? kVolumeTrack
                                                                               : tables.menu_words[entry - 1];
                events.push_back(no_music());
                set_page(Page{Tag::Options});
            }
            return {};
        }

        case Tag::Records:
            if (command == Command::Left || command == Command::Right) {
                const uint64_t tab = command == Command::Right ? 1 : 0;
                // Compared before row_cursor is overwritten, so pressing towards the tab already
                // open is silent.
                if (tab != row_cursor) events.push_back(effect(tab == 1 ? kSecondTabSound : kFirstTabSound));
                row_cursor = tab;
            } else if (command == Command::Confirm || command == Command::Back) {
                set_page(Page{Tag::Options});
                events.push_back(no_music());
            }
            return {};

        case Tag::MemoryCard:
            if (command == Command::Up || command == Command::Down) {
                value_cursor = command == Command::Down ? 1 : 0;
            } else if (command == Command::Confirm) {
                // Only the request is queued, and the page stays open afterwards: row 0 loads, row
                // 1 saves.
                if (value_cursor == 0)
                    events.push_back(Event{Event::Load{}});
                else
                    events.push_back(Event{Event::Save{}});
            } else if (command == Command::Back) {
                set_page(Page{Tag::Options});
            }
            return {};

        case Tag::Blank:
            if (command == Command::Confirm) events.push_back(Event{Event::OpenEditor{}});
            if (command == Command::Back) return enter_title(assets);
            return {};

        case Tag::Movie: {
            // Start counts too, having been turned into Confirm above.
            if (command != Command::Confirm && command != Command::Back) return {};
            // The heroes' endings play to their end.
            const bool ending = page.movie == morvek_assets::frontend::Movie::FirstHeroEnding ||
                                page.movie == morvek_assets::frontend::Movie::SecondHeroEnding;
            // An ending is held only while there is a player for it; without one, the command
            // finishes the movie like any other.
            if (ending && movie_player) return {};
            return movie_finished(assets);
        }

        case Tag::Briefing:
            if ((command == Command::Confirm || command == Command::Back) && briefing) {
                using namespace preparation;
                // A command only moves the phase on to the matching fade, since scrolling text has
                // its own. Phases not named here, the fades out among them, are left alone, so
                // repeated presses do not restart a fade.
                if (briefing->phase == kFadeIn || briefing->phase == kWaitNarration || briefing->phase == kHold)
                    briefing->phase = kFadeOut;
                else if (briefing->phase == kScroll)
                    briefing->phase = kScrollFadeOut;
            }
            return {};

        case Tag::Shop: {
            // The page alone does not prove that the campaign is on its inventory screen, and the
            // loadout used below lives in that screen.
            auto* shopping = std::get_if<campaign::screen::Inventory>(&campaign.screen);
            if (!shopping) return {};
            // Takes the parked click and clears it in one step; left in place, it would pull the
            // cursor back on the next command.
            if (clicked_slot) campaign.cursor = *std::exchange(clicked_slot, std::nullopt);
            if (direction(command)) {
                // Without a neighbour in that direction the cursor stays, but the slot sound is
                // still queued.
                if (const auto next = preparation::navigate(preparation::slot_positions(campaign.shop),
                                                            size_t(campaign.cursor), command))
                    campaign.cursor = *next;
                events.push_back(effect(kSlotSound));
                return {};
            }
            if (command == Command::Start) {
                events.push_back(Event{Event::Proceed{}});
                return {};
            }
            if (command == Command::Back) {
                events.push_back(Event{Event::Withdraw{}});
                return {};
            }
            if (campaign.cursor >= preparation::kSlots) return {};
            // A slot is a place on the screen; order tells which kind of item lies there. Both the
            // slot and the kind are checked before they are used as indexes.
            const size_t kind = campaign.shop.order[campaign.cursor];
            auto& loadout = shopping->loadout;
            if (kind >= loadout.stock.size()) return {};
            if (command == Command::Confirm) {
                namespace inventory = morvek_core::progress::inventory;
                // The shop says why before it refuses: the bag is full, or
                // a new kind would be one too many.
                const uint8_t count = loadout.stock[kind];
                // kUnavailable is a marker kept in the stock field, not a quantity, so it must not
                // pass for items in stock.
                const bool in_stock = count != 0 && count != morvek_core::progress::kUnavailable;
                // Worked out before take, which may change the loadout it reads. One more of a
                // kind already carried is not stopped by the limit on kinds, only by a full bag.
                const bool told = in_stock && (loadout.count >= loadout.capacity ||
                                               (loadout.carried[kind] == 0 && loadout.kinds >= inventory::kMaxKinds));
                if (loadout.take(kind)) {
                    events.push_back(effect(kTakenSound));
                } else {
                    // An item that cannot be taken is previewed instead. The refusal sounds only
                    // for a full bag or too many kinds; an empty or unavailable slot stays silent.
                    item_preview = kind;
                    if (told) events.push_back(effect(kRefusedSound));
                }
            } else if (command == Command::Retry) {
                if (loadout.put_back(kind)) events.push_back(effect(kReturnedSound));
            }
            return {};
        }

        case Tag::Results: return {};
    }
    return {};
}

}  // namespace morvek_pc::frontend
