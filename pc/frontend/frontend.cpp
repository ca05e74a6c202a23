#include "pc/frontend/frontend.h"

#include "assets/audio/bank.h"
#include "pc/frontend/movie.h"

namespace morvek_pc::frontend {

char language_letter(uint8_t language) {
    constexpr char kLetters[] = {'e', 'f', 'i', 'j'};
    return language < 4 ? kLetters[language] : 'e';
}

std::string_view language_code(uint8_t language) {
    constexpr std::string_view kCodes[] = {"eng", "fre", "ita", "jap"};
    return language < 4 ? kCodes[language] : kCodes[0];
}

bool Event::Bank::operator==(const Bank& other) const {
    return bank == other.bank || (bank && other.bank && *bank == *other.bank);
}

bool Event::MovieAudio::operator==(const MovieAudio& other) const {
    return clip == other.clip || (clip && other.clip && *clip == *other.clip);
}

Frontend::Frontend() = default;
Frontend::~Frontend() = default;
Frontend::Frontend(Frontend&&) noexcept = default;
Frontend& Frontend::operator=(Frontend&&) noexcept = default;

Result<Frontend> Frontend::create(const morvek_assets::AssetReader&, const std::filesystem::path&,
                                  const campaign::Campaign&, const Preferences& preferences) {
    Frontend out;
    out.preferences = preferences;
    return out;
}

Status Frontend::advance(double, bool, campaign::Campaign&, const morvek_assets::AssetReader&) { return {}; }
void Frontend::set_page(Page next) { page = next; }
Status Frontend::enter_title(const morvek_assets::AssetReader&) { return {}; }
void Frontend::reset_title() {}
void Frontend::open_option(uint64_t) {}
void Frontend::open_shop() {}
void Frontend::leave() {}
void Frontend::quick_launcher() {
    leave();
    events.push_back(Event{Event::QuickLauncher{}});
}
void Frontend::recorded_results() {}
Status Frontend::prepare(campaign::Campaign&, const morvek_assets::AssetReader&, bool) { return {}; }
Status Frontend::prepare_room(const campaign::Campaign&, const morvek_assets::AssetReader&) { return {}; }
void Frontend::advance_briefing() {}
void Frontend::narration_ready(const audio::Audio*) {}
Status Frontend::menu_bank(const morvek_assets::AssetReader&) { return {}; }
Status Frontend::language(const morvek_assets::AssetReader&, uint8_t) { return {}; }
std::map<std::string, visuals::pixels::Image> Frontend::artwork_images() const { return {}; }
Status Frontend::reload_artwork() { return {}; }
Status Frontend::play_movie(morvek_assets::frontend::Movie, const morvek_assets::AssetReader&) { return {}; }
Status Frontend::movie_finished(const morvek_assets::AssetReader&) { return {}; }
uint32_t Frontend::random() { return 0; }
Status Frontend::tick(campaign::Campaign&, const morvek_assets::AssetReader&) { return {}; }
void Frontend::new_title_reds() {}

}  // namespace morvek_pc::frontend
